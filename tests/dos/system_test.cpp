// System services: version, settings, country information and the memory pool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "dos/system.h"

// Settings come from environment variables, and the switch character and date format must follow a
// change between two calls in one process, so neither may be cached. Each variable is unset
// afterwards so that later tests see the defaults.
TEST(System, VersionSwitchCharacterAndCountry) {
    EXPECT_EQ(dos::get_version().major, 6);
    EXPECT_EQ(dos::get_version().minor, 22);
    EXPECT_TRUE(dos::processor_has_32bit_registers());

    ::unsetenv("DOS_SWITCHAR");
    EXPECT_EQ(dos::switch_char(), '/');
    ::setenv("DOS_SWITCHAR", "-", 1);
    EXPECT_EQ(dos::switch_char(), '-');
    ::setenv("DOS_SWITCHAR", "x", 1);
    // An unsupported character falls back to '/' rather than being passed through.
    EXPECT_EQ(dos::switch_char(), '/');
    ::unsetenv("DOS_SWITCHAR");

    // A null setting means the variable is unset. An unknown word such as "bogus" must give the
    // same month-first default.
    struct Case {
        const char* setting;
        dos::DateFormat format;
    } cases[] = {{nullptr, dos::DATE_MDY}, {"DMY", dos::DATE_DMY}, {"YMD", dos::DATE_YMD}, {"bogus", dos::DATE_MDY}};
    for (const Case& c : cases) {
        if (c.setting) {
            ::setenv("DOS_DATE_FORMAT", c.setting, 1);
        } else {
            ::unsetenv("DOS_DATE_FORMAT");
        }
        const dos::CountryInfo info = dos::get_country_info();
        EXPECT_EQ(info.date_format, c.format);
        EXPECT_EQ(info.date_separator, '-');
        EXPECT_EQ(info.time_separator, ':');
    }
    ::unsetenv("DOS_DATE_FORMAT");

    ::setenv("DOS_PROBE_VALUE", "42", 1);
    EXPECT_STREQ(dos::get_environment("DOS_PROBE_VALUE"), "42");
    EXPECT_EQ(dos::get_environment("DOS_PROBE_MISSING"), nullptr);
}

// The pool is sized once per process from DOS_MEMORY_KB (620 KiB by default).
TEST(System, MemoryPoolIsHonest) {
    const uint32_t total = dos::largest_free_paragraphs();
    // 620 KiB is 620 * 64 = 39,680 paragraphs of 16 bytes, so 39,679 can be handed out. This holds
    // only while no other test keeps a block.
    EXPECT_EQ(total, 620u * 64 - 1);  // one paragraph goes to the block's control block

    void* a = dos::allocate_paragraphs(0x1000);
    void* b = dos::allocate_paragraphs(0x800);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    const auto* bytes = static_cast<const uint8_t*>(b);
    EXPECT_TRUE(std::all_of(bytes, bytes + 0x800 * 16, [](uint8_t v) { return v == 0; }));
    // Each block costs its size plus one control paragraph: 39,679 - 4,097 - 2,049 = 33,533.
    EXPECT_EQ(dos::largest_free_paragraphs(), total - 0x1001 - 0x801);

    // A request larger than the largest block fails; the gap of a freed block is reused.
    EXPECT_EQ(dos::allocate_paragraphs(dos::largest_free_paragraphs() + 1), nullptr);
    dos::free_paragraphs(a);
    void* c = dos::allocate_paragraphs(0x1000);
    ASSERT_NE(c, nullptr);
    // An unchanged maximum shows that c went into the gap left by a, not into the large free
    // block.
    EXPECT_EQ(dos::largest_free_paragraphs(), total - 0x1001 - 0x801);

    std::vector<void*> taken;
    while (void* block = dos::allocate_paragraphs(0x600)) taken.push_back(block);
    EXPECT_LT(dos::largest_free_paragraphs(), 0x600u);
    for (void* block : taken) dos::free_paragraphs(block);
    dos::free_paragraphs(b);
    dos::free_paragraphs(c);
    // The full size returns only if freed neighbours are merged into one block again.
    EXPECT_EQ(dos::largest_free_paragraphs(), total);
}
