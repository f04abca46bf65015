// Unit tables: the keyword search of the configuration file, the number
// columns of the console, and the buffer sizes chosen from the free memory.
#include <gtest/gtest.h>

#include <string>

#include "brenk/buffers.h"
#include "brenk/config.h"
#include "brenk/console_out.h"
#include "common/console.h"

namespace brenk {
namespace {

// The expected result is the index just past the keyword: "XSQUASHX" gives 1 + 6 = 7. A character
// that breaks a partial match is used up and not tried as a new start. In "SSQUASH" the second S
// breaks the match, so the rest no longer begins with S, while in "SQUXSQUASH" the X takes the
// break and the search ends at 10.
TEST(FindText, ScansOnceWithoutSteppingBack) {
    struct Case {
        const char* line;
        const char* keyword;
        size_t result;
    };
    const Case cases[] = {
        {"SQUASH=DISABLE", "SQUASH", 6},  {"XSQUASHX", "SQUASH", 7},  {"SQUAS", "SQUASH", NOT_FOUND},
        {"SSQUASH", "SQUASH", NOT_FOUND}, {"SQSQUASH", "SQUASH", NOT_FOUND}, {"SQUSQUASH", "SQUASH", NOT_FOUND}, {"SQUXSQUASH", "SQUASH", 10},
        {"ARCTIME", "ARCTIME", 7},        {"", "CASE", NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(find_text(c.line, c.keyword), c.result) << c.line;
}

std::string g_caught;
// Appends, so output that arrives in several pieces is joined. The text collects in a global
// because the sink receives no context argument.
void catch_output(const char* bytes, size_t count) { g_caught.append(bytes, count); }

template <typename F>
std::string printed(F print) {
    g_caught.clear();
    common::console_set_sink(catch_output);
    print();
    common::console_set_sink(nullptr);
    return g_caught;
}

TEST(NumberColumns, Long8) {
    // Nine digits and more are shown whole, the column one or two wider (totals
    // of a whole archive go past 32 bits).
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "        0  "},          {7, "        7  "},          {12345678, " 12345678  "},
        {99999999, " 99999999  "},   {100000000, " 100000000  "}, {152354930, " 152354930  "},
        {4294967295u, " 4294967295  "}, {17179869180ull, " 17179869180  "},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(printed([&] { put_long8(value); }), text) << value;
}

TEST(NumberColumns, Ratio) {
    struct Case {
        uint64_t length, size;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, " 0%"},     {0, 5, " 0%"},       {100, 100, " 0%"},  {100, 95, " 5%"},  {100, 46, "54%"},
        {100, 0, "00%"},   {1000, 1, "00%"},    {3, 2, "34%"},       {100, 101, "35%"}, {100, 150, "86%"},
        // size x 100 needs more than 32 bits from 42,949,673 on
        {50000000, 50000000, " 0%"},   {258888897, 72461667, "73%"},   {4294967295u, 4294967295u, " 0%"},
        {4294967295u, 1234567890, "72%"}, {17179869180ull, 8589934590ull, "50%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed([&] { put_ratio(c.length, c.size); }), c.text) << c.length << " " << c.size;
    }
}

// In the rows up to the largest, the three sizes add up to the rounded paragraphs x 16 bytes: 896
// x 16 = 14336 = 4096 + 6144 + 4096. Sizes move in steps of 2048 bytes, which is 128 paragraphs.
TEST(BufferSizes, FollowTheFreeMemory) {
    struct Case {
        uint32_t free_paragraphs;
        uint32_t output, temporary, input;
    };
    const Case cases[] = {
        {642, 0, 0, 0},                 // below 640 paragraphs after the rounding
        {643, 2048, 4096, 4096},        // 640: the smallest buffers
        {771, 4096, 4096, 4096},        // 768 = 2 x 384
        {899, 4096, 6144, 4096},        // 896: 128 over a multiple of 384
        {1155, 6144, 6144, 6144},       // 1152 = 3 x 384
        {11907, 63488, 63488, 63488},   // 11904: the largest
        {40000, 63488, 63488, 63488},
    };
    for (const Case& c : cases) {
        const BufferSizes s = buffer_sizes_for(c.free_paragraphs);
        EXPECT_EQ(s.output, c.output) << c.free_paragraphs;
        EXPECT_EQ(s.temporary, c.temporary) << c.free_paragraphs;
        EXPECT_EQ(s.input, c.input) << c.free_paragraphs;
    }
}

}  // namespace
}  // namespace brenk
