// compress_file: the method each kind of file gets, the thresholds and size
// flags, the tie order, the console line, garbling, the temporary file, the
// input buffer reused or reread, and a file that changes between passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/arc_reader.h"
#include "brenk/coders/method_choice.h"
#include "coders_support.h"

namespace {

using namespace coders_test;
using brenk::FileOptions;

const std::string BS10(10, '\b');

FileOptions flags(bool large, bool huge, bool squash_disabled = false) {
    FileOptions o;
    o.large_file = large;
    o.huge_file = huge;
    o.squash_disabled = squash_disabled;
    return o;
}

TEST(MethodChoice, TieOrder) {
    const std::uint32_t NO = brenk::NO_SIZE;
    struct Case {
        const char* what;
        brenk::MethodSizes sizes;
        bool squash;
        std::uint8_t method;
    };
    const Case cases[] = {
        {"storing wins when all tie", {100, 100, 100, 100}, false, brenk::METHOD_STORED},
        {"empty file", {0, 0, 0, NO}, false, brenk::METHOD_STORED},
        {"nothing else computed", {100, NO, 100, NO}, true, brenk::METHOD_STORED},
        {"LZW beats packing on a tie", {100, 50, 50, NO}, false, brenk::METHOD_CRUNCHED},
        {"squashing beats packing on a tie", {100, 50, 50, NO}, true, brenk::METHOD_SQUASHED},
        {"LZW beats squeezing on a tie", {100, 60, 40, 40}, false, brenk::METHOD_CRUNCHED},
        {"packing beats squeezing on a tie", {100, 40, 60, 40}, false, brenk::METHOD_PACKED},
        {"packing smallest", {100, 39, 60, 40}, false, brenk::METHOD_PACKED},
        {"squeezing smallest", {100, 41, 60, 40}, false, brenk::METHOD_SQUEEZED},
        {"one byte over the file stores", {100, 101, 101, NO}, false, brenk::METHOD_STORED},
        {"squashing one byte under the file", {100, NO, 99, NO}, true, brenk::METHOD_SQUASHED},
    };
    for (const Case& c : cases) EXPECT_EQ(brenk::choose_method(c.sizes, c.squash), c.method) << c.what;
}

TEST(CompressFile, MethodForEachKindOfFile) {
    const std::string letters = random_letters(20000, 3);
    struct Case {
        const char* what;
        std::string data;
        FileOptions options;
        std::uint8_t method;
        const char* mode;  // the word printed during the first pass
    };
    const Case cases[] = {
        {"empty", "", {}, brenk::METHOD_STORED, ""},
        {"one byte", "A", {}, brenk::METHOD_STORED, " crunching "},
        {"one marker byte", "\x90", {}, brenk::METHOD_STORED, " crunching "},
        {"text", english(20000), {}, brenk::METHOD_CRUNCHED, " crunching "},
        {"large text squashes", english(20000), flags(true, false), brenk::METHOD_SQUASHED, " squashing "},
        {"large text, squashing disabled", english(20000), flags(true, false, true), brenk::METHOD_CRUNCHED,
         " crunching "},
        {"large non-text stays in crunch mode", random_bytes(20000, 1), flags(true, false), brenk::METHOD_STORED,
         " crunching "},
        {"huge non-text squashes", random_bytes(70000, 1), flags(true, true), brenk::METHOD_STORED, " squashing "},
        {"huge, squashing disabled", english(70000), flags(true, true, true), brenk::METHOD_CRUNCHED,
         " crunching "},
        {"6143 bytes are never squeezed", letters.substr(0, 6143), {}, brenk::METHOD_STORED, " crunching "},
        {"from 6144 bytes squeezing may win", letters.substr(0, 6144), {}, brenk::METHOD_SQUEEZED, " crunching "},
        {"squeezed after a counting pass", letters, flags(true, false), brenk::METHOD_SQUEEZED, " squashing "},
        {"runs pack", random_runs(5000, 2), {}, brenk::METHOD_PACKED, " crunching "},
        {"two long runs crunch", std::string(5000, 'a') + std::string(5000, 'b'), {}, brenk::METHOD_CRUNCHED,
         " crunching "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Compressed r = compress(c.data, c.options);
        EXPECT_EQ(r.result.method, c.method);
        EXPECT_EQ(r.result.length, c.data.size());
        EXPECT_EQ(r.result.crc, arc_test::crc16(c.data));
        // The mode word, then for the LZW methods the ratio right away, for the
        // others ten backspaces and the method's own word.
        const std::string mode = c.mode;
        EXPECT_EQ(r.console.substr(0, mode.size()), mode);
        const std::string rest = r.console.substr(mode.size());
        const bool lzw = c.method == brenk::METHOD_CRUNCHED || c.method == brenk::METHOD_SQUASHED;
        const char* word = c.method == brenk::METHOD_STORED   ? "storing  "
                           : c.method == brenk::METHOD_PACKED ? "packing  "
                                                              : "squeezing";
        const std::string head = lzw ? "(" : (c.data.empty() ? std::string(11, ' ') : "") + BS10 + word + " (";
        EXPECT_EQ(rest.substr(0, head.size()), head);
        EXPECT_EQ(rest.substr(head.size() + 3), "), done.\r\n");
    }
}

TEST(CompressFile, ConsoleLines) {
    EXPECT_EQ(compress("").console, std::string(11, ' ') + BS10 + "storing   ( 0%), done.\r\n");
    EXPECT_EQ(compress("A").console, " crunching " + BS10 + "storing   ( 0%), done.\r\n");
    EXPECT_EQ(compress(std::string(10000, 'a')).console, " crunching (00%), done.\r\n");
    EXPECT_EQ(compress(random_letters(6144, 3)).console, " crunching " + BS10 + "squeezing (21%), done.\r\n");
}

TEST(CompressFile, GarblingWithShortAndLongPasswords) {
    // 63 characters: a short password as the program expands it.
    std::string expanded;
    while (expanded.size() + 9 < 64) expanded += "SECRETKEY";
    const struct {
        const char* what;
        std::string data;
        FileOptions options;
    } files[] = {
        {"stored", random_bytes(3000, 5), {}},
        {"packed", random_runs(5000, 6), {}},
        {"squeezed", random_letters(8000, 7), {}},
        {"crunched", english(9000), {}},
        {"squashed", english(30000), flags(true, false)},
    };
    for (const std::string& password : {std::string("AB"), expanded}) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(f.what) + " under " + password);
            const Compressed plain = compress(f.data, f.options);
            FileOptions options = f.options;
            options.password = password;
            const Compressed garbled = compress(f.data, options);
            EXPECT_EQ(garbled.entry.method, plain.entry.method);
            EXPECT_EQ(garbled.entry.size, plain.entry.size);
            EXPECT_EQ(garbled.entry.crc, plain.entry.crc);
            EXPECT_EQ(garbled.entry.length, plain.entry.length);
            ASSERT_EQ(garbled.entry.data.size(), plain.entry.data.size());
            std::string expected = plain.entry.data;
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] ^= password[i % password.size()];
            EXPECT_TRUE(garbled.entry.data == expected);
        }
    }
}

TEST(CompressFile, LzwOutputSpillsIntoTheTemporaryFile) {
    for (const auto& [data, method] : {std::pair{english(200000), brenk::METHOD_CRUNCHED},
                                       std::pair{random_bytes(30000, 8), brenk::METHOD_STORED}}) {
        MemoryHost roomy, small;
        brenk::CoderWorkAreas big_run(63488), small_run(4096);
        const Compressed a = compress(roomy, big_run, data);
        const Compressed b = compress(small, small_run, data);
        EXPECT_EQ(a.result.method, method);
        EXPECT_EQ(b.result.method, method);
        EXPECT_EQ(roomy.spills, 0);
        EXPECT_GT(small.spills, 0);
        EXPECT_TRUE(a.entry.data == b.entry.data);
    }
}

TEST(CompressFile, SecondPassRereadsAFileLargerThanTheInputBuffer) {
    const struct {
        std::string data;
        std::uint8_t method;
    } files[] = {
        {random_letters(40000, 9), brenk::METHOD_SQUEEZED},
        {random_runs(6000, 10), brenk::METHOD_PACKED},
        {random_bytes(100000, 11), brenk::METHOD_STORED},
    };
    for (const auto& f : files) {
        MemoryHost reuse(1 << 20), reread(4096);
        brenk::CoderWorkAreas run1(63488), run2(63488);
        const Compressed a = compress(reuse, run1, f.data);
        const Compressed b = compress(reread, run2, f.data);
        EXPECT_EQ(a.result.method, f.method);
        EXPECT_EQ(b.result.method, f.method);
        EXPECT_TRUE(a.entry.data == b.entry.data);
        EXPECT_EQ(reread.reuses, 0);
        EXPECT_EQ(reuse.reuses, f.method == brenk::METHOD_STORED ? 0 : 1);
    }
}

TEST(CompressFile, FileChangedBetweenPassesKeepsTheArchiveReadable) {
    const struct {
        const char* what;
        std::string data;
        std::function<void(std::string&)> change;
        std::uint8_t method;
        bool patched;
    } cases[] = {
        {"stored file shrinks", random_bytes(20000, 12), [](std::string& f) { f.resize(15000); },
         brenk::METHOD_STORED, true},
        {"stored file grows", random_bytes(20000, 12), [](std::string& f) { f += "more"; }, brenk::METHOD_STORED,
         false},
        {"packed file changes", random_runs(5000, 13), [](std::string& f) { f.replace(100, 50, random_bytes(50, 1)); },
         brenk::METHOD_PACKED, true},
        {"squeezed file changes", random_letters(20000, 14),
         [](std::string& f) { std::reverse(f.begin(), f.begin() + 5000); }, brenk::METHOD_SQUEEZED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A small input buffer: the second pass reads the file again.
        MemoryHost host(4096);
        brenk::CoderWorkAreas run(63488);
        host.open(c.data);
        host.on_rewind = c.change;
        const brenk::EntryResult r = brenk::compress_file(host, {}, run);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(host.patches > 0, c.patched);
        std::vector<arc_test::Entry> entries;
        std::string error;
        ASSERT_TRUE(arc_test::read_archive(host.archive + arc_test::END_MARKER, entries, error)) << error;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].size, r.size);
        // The entry holds what the second pass read (no more than the first
        // pass found), and its length and check are of those bytes.
        std::string second = c.data;
        c.change(second);
        second.resize(std::min(second.size(), c.data.size()));
        std::string out;
        ASSERT_TRUE(arc_test::expand(entries[0], "", out, error)) << error;
        EXPECT_TRUE(out == second);
        EXPECT_EQ(entries[0].length, second.size());
        EXPECT_EQ(entries[0].crc, arc_test::crc16(second));
        EXPECT_EQ(r.crc, entries[0].crc);
        EXPECT_EQ(r.length, entries[0].length);
        EXPECT_EQ(r.file_changed, second != c.data);
    }
}

TEST(CompressFile, SwitchRatioLivesInTheWorkAreas) {
    MemoryHost host;
    brenk::CoderWorkAreas run(63488);
    compress(host, run, random_bytes(20000, 15));
    const std::uint32_t after_binary = run.switch_ratio;
    EXPECT_NE(after_binary, 0u);
    compress(host, run, english(20000));
    EXPECT_EQ(run.switch_ratio, after_binary);
    EXPECT_EQ(brenk::CoderWorkAreas(63488).switch_ratio, 0u);
}

}  // namespace
