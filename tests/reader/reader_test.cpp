// Every entry of archives made by our programs and by peers reads through the
// library byte for byte as the programs extract it (or as the files were, for
// ARC, which BRENK does not extract), with the listing fields the archive holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "reader/dosarchivers.h"
#include "tests/harness/harness.h"
#include "zip_writer.h"

namespace {

using dosarchivers::Archive;
using dosarchivers::Error;
using dosarchivers::Format;

// Runs the command in the sandbox root and returns the raw std::system status, so callers compare
// it with 0 and nothing else. The redirection binds to the last command of a list or pipeline; in
// a pipeline the earlier command's output still reaches the next one. The root stands in single
// quotes, so its path must not contain one.
int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

// Returns whatever bytes read() left in the buffer even when it fails, so a test can also check
// that a failed read delivered nothing.
std::string read_entry(const Archive& archive, size_t index, Error& error) {
    std::vector<uint8_t> out;
    error = archive.read(index, out);
    return std::string(out.begin(), out.end());
}

// Files that give every method something to do: text, runs with the run marker
// 0x90, bytes that do not compress, and an empty file.
std::map<std::string, std::string> sample_files() {
    std::string text;
    // 10007 is prime, so the 3000 numbers are all different (7919, then 15838 - 10007 = 5831, and
    // so on) while the rest of the line repeats.
    for (int i = 1; i <= 3000; ++i) text += std::to_string(i * 7919 % 10007) + " line\r\n";
    // Runs of 300 and 700 exceed 255, the most a one-byte count can hold, so a run coder has to
    // split them. The last 0x90 ends the data with a bare marker.
    std::string runs = std::string(300, 'a') + std::string(5, '\x90') + "xyz" + std::string(700, 'b') + "\x90";
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The state wraps modulo 2^32 and the top byte is taken, since the low bits of such a
        // generator repeat after short periods. The first byte is 0xD3.
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    std::string ab;
    // i * i has the parity of i, and i / 7 flips it at each multiple of seven, so the text is
    // "abababa" over and over, with a doubled "a" at each joint.
    for (int i = 0; i < 4000; ++i) ab += "ab"[(i * i + i / 7) % 2];
    return {{"TEXT.TXT", text}, {"RUNS.TXT", runs}, {"NOISE.BIN", noise}, {"AB.TXT", ab}, {"EMPTY.TXT", ""}};
}

struct Maker {
    const char* what;
    const char* tool;        // a peer that must be there, or "" for our programs
    std::string command;     // makes X.<ext> from the sample files
    std::string archive;
    Format format;
    // Given to open_file as it stands; when it is not empty, the entries are also expected to be
    // marked encrypted.
    std::string password;
    std::string extract;     // our program's extraction into OUT/, or "" (ARC)
};

std::vector<Maker> makers() {
    // These names must match the keys of sample_files(), because the test looks up each archive
    // entry there.
    const std::string files = "TEXT.TXT RUNS.TXT NOISE.BIN AB.TXT EMPTY.TXT";
    // Options are appended after the file names. The row labelled -c300 adds none, so it covers
    // what morva does without a -c option.
    const std::string morva = std::string(MORVA_EXE) + " a X " + files;
    const std::string brenk = BRENK_EXE;
    const std::string unkavro = std::string(UNKAVRO_EXE) + " -d";
    const std::string morva_out = std::string(MORVA_EXE) + " e X -dOUT";
    return {
        {"zip stored", "zip", "zip -q -0 X.ZIP " + files, "X.ZIP", Format::zip, "", unkavro + " X.ZIP OUT/"},
        {"7zz stored", "7zz", "7zz a -tzip -mm=Copy X.ZIP " + files, "X.ZIP", Format::zip, "", unkavro + " X.ZIP OUT/"},
        {"zip encrypted", "zip", "zip -q -0 -P Sesame X.ZIP " + files, "X.ZIP", Format::zip, "Sesame",
         unkavro + " -sSesame X.ZIP OUT/"},
        {"morva -c1", "", morva + " -c1", "X.MRV", Format::mrv, "", morva_out},
        {"morva -c300", "", morva, "X.MRV", Format::mrv, "", morva_out},
        {"morva -c9999", "", morva + " -c9999", "X.MRV", Format::mrv, "", morva_out},
        {"morva -m0", "", morva + " -m0", "X.MRV", Format::mrv, "", morva_out},
        {"brenk", "", brenk + " a X " + files, "X.ARC", Format::arc, "", ""},
        // DOS command lines are upper-cased, the password with them.
        {"brenk garbled", "", brenk + " agSesame X " + files, "X.ARC", Format::arc, "SESAME", ""},
        {"arc", "arc", "arc a X.ARC " + files, "X.ARC", Format::arc, "", ""},
        {"arc squashed", "arc", "arc aq X.ARC " + files, "X.ARC", Format::arc, "", ""},
        {"arc garbled", "arc", "arc agSesame X.ARC " + files, "X.ARC", Format::arc, "SESAME", ""},
    };
}

TEST(Reader, EveryEntryReadsAsTheProgramsExtractIt) {
    const std::map<std::string, std::string> files = sample_files();
    for (const Maker& m : makers()) {
        SCOPED_TRACE(m.what);
        if (*m.tool != '\0' && !harness::tool_available(m.tool)) {
            // A missing peer is a failure in CI and a silent skip elsewhere; the failure is not
            // fatal, so the remaining makers still run.
            if (harness::in_ci()) ADD_FAILURE() << "peer tool missing in CI: " << m.tool;
            continue;
        }
        // A fresh sandbox for each maker, because several rows write the same X.ZIP, X.MRV or
        // X.ARC and would otherwise add to an earlier archive.
        harness::Sandbox box;
        for (const auto& [name, bytes] : files) box.write_file(name, bytes);
        ASSERT_EQ(shell(box, m.command), 0) << m.command;
        std::map<std::string, std::string> expected = files;
        if (!m.extract.empty()) {
            box.make_dir("OUT");
            ASSERT_EQ(shell(box, m.extract), 0) << m.extract;
            // The reference bytes become what our program extracted; for rows without an
            // extraction they stay the original files.
            for (auto& [name, bytes] : expected) bytes = box.read_file("OUT/" + name);
            // Compared inside EXPECT_TRUE so that a mismatch does not print the whole file
            // contents.
            EXPECT_TRUE(expected == files);
        }
        // Starts as a failure, so the check for none below also proves that open_file sets it on
        // success.
        Error error = Error::io_error;
        const Archive archive = Archive::open_file(box.path(m.archive).string(), m.password, &error);
        ASSERT_EQ(error, Error::none);
        EXPECT_EQ(archive.format(), m.format);
        // Some writers leave the empty file out; every other file is there once.
        std::map<std::string, int> seen;
        for (size_t i = 0; i < archive.entries().size(); ++i) {
            const dosarchivers::Entry& e = archive.entries()[i];
            SCOPED_TRACE(e.name);
            // Must come before expected[e.name] is used: operator[] would insert an empty string
            // for an unknown name and hide the stray entry.
            ASSERT_EQ(expected.count(e.name), 1u);
            ++seen[e.name];
            EXPECT_EQ(e.name_utf8, e.name);
            EXPECT_EQ(e.size, expected[e.name].size());
            EXPECT_NE(e.method, "Unknown");
            EXPECT_EQ(e.encrypted, !m.password.empty());
            // A valid DOS date has a month and a day of at least 1, so 0 means that the field was
            // not filled in.
            EXPECT_NE(e.dos_date, 0);
            EXPECT_TRUE(read_entry(archive, i, error) == expected[e.name]);
            EXPECT_EQ(error, Error::none);
        }
        for (const auto& [name, bytes] : files) {
            if (!bytes.empty()) {
                // A file that was left out counts as 0 here and a duplicate as 2, so both fail.
                EXPECT_EQ(seen[name], 1) << name;
            }
        }
    }
}

// The shrunk, reduced and imploded members of the test-side writer, against
// their original bytes and what unkavro extracts.
TEST(Reader, OldZipMethodsReadAsUnkavroExtracts) {
    const std::vector<std::pair<const char*, std::vector<zipfix::Fixture>>> sets = {
        {"SHRUNK.ZIP", zipfix::shrunk_fixtures()},
        {"REDUCED.ZIP", zipfix::reduced_fixtures()},
        {"IMPLODED.ZIP", zipfix::imploded_fixtures()},
    };
    for (const auto& [archive_name, fixtures] : sets) {
        SCOPED_TRACE(archive_name);
        harness::Sandbox box;
        // The same bytes go to disk for unkavro and straight from memory to the library, so both
        // read an identical archive.
        const std::vector<uint8_t> zip = zipfix::write_zip(zipfix::to_members(fixtures));
        box.write_file(archive_name, std::string(zip.begin(), zip.end()));
        box.make_dir("OUT");
        ASSERT_EQ(shell(box, std::string(UNKAVRO_EXE) + " -d " + archive_name + " OUT/"), 0);
        const Archive archive = Archive::open_memory(zip);
        ASSERT_TRUE(archive.ok());
        // Fatal on a mismatch, because the loop indexes the entries by fixture number and relies
        // on both having the same order.
        ASSERT_EQ(archive.entries().size(), fixtures.size());
        for (size_t i = 0; i < fixtures.size(); ++i) {
            const dosarchivers::Entry& e = archive.entries()[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(e.name, fixtures[i].name);
            EXPECT_EQ(e.method_code, fixtures[i].method);
            EXPECT_EQ(e.packed_size, fixtures[i].compressed.size());
            Error error;
            const std::string got = read_entry(archive, i, error);
            EXPECT_EQ(error, Error::none);
            EXPECT_TRUE(got == std::string(fixtures[i].original.begin(), fixtures[i].original.end()));
            EXPECT_TRUE(got == box.read_file("OUT/" + e.name));
        }
    }
}

TEST(Reader, ListingFieldsOfEachFormat) {
    harness::Sandbox box;
    box.write_file("A.TXT", "alpha\r\n");
    box.write_file("B.TXT", std::string(2000, 'b'));
    // 0x1A65 is 5 March 1993 (year 13 from 1980, month 3, day 5) and 0x6000 is 12:00:00. Date and
    // attributes have to be set before the archivers run, since they are looked for in the
    // listings.
    box.set_dos_time("A.TXT", 0x1A65, 0x6000);
    box.set_dos_attributes("A.TXT", 0x21);
    box.make_dir("S");
    box.write_file("S/C.TXT", "gamma");
    ASSERT_EQ(shell(box, std::string(MORVA_EXE) + " a X A.TXT B.TXT"), 0);
    // The four backslashes are two in the command, and the shell turns those into one, so morva
    // receives -dSUB\DEEP.
    ASSERT_EQ(shell(box, std::string(MORVA_EXE) + " a X S/C.TXT -dSUB\\\\DEEP"), 0);
    // brenk reads one comment line per file from its input, in the order of the files added.
    ASSERT_EQ(shell(box, "printf 'first file\\r\\nsecond\\r\\n' | " + std::string(BRENK_EXE) + " ac X A.TXT B.TXT"), 0);
    ASSERT_EQ(shell(box, "printf 'whole archive\\r\\n' | " + std::string(BRENK_EXE) + " x X"), 0);

    const Archive mrv = Archive::open_file(box.path("X.MRV").string());
    ASSERT_TRUE(mrv.ok());
    std::vector<std::string> where;
    for (const dosarchivers::Entry& e : mrv.entries()) where.push_back(e.directory + "|" + e.name);
    // Directories are entries of their own. SUB comes first although A.TXT and B.TXT were added
    // before it, which fixes the indexes used below: 0 is SUB, 1 is A.TXT, 2 is B.TXT.
    EXPECT_EQ(where, (std::vector<std::string>{"|SUB", "|A.TXT", "|B.TXT", "SUB|DEEP", "SUB\\DEEP|C.TXT"}));
    const dosarchivers::Entry& a = mrv.entries()[1];
    EXPECT_EQ(a.dos_date, 0x1A65);
    EXPECT_EQ(a.dos_time, 0x6000);
    // Masked to the read-only (0x01) and archive (0x20) bits that were set above; other bits may
    // be present.
    EXPECT_EQ(a.attributes & 0x21, 0x21);
    EXPECT_EQ(a.crc, 0xD4B55E69u);  // CRC-32 of "alpha\r\n"
    EXPECT_EQ(mrv.entries()[2].method, "Compressed");
    EXPECT_EQ(mrv.entries()[0].attributes & 0x10, 0x10);

    const Archive arc = Archive::open_file(box.path("X.ARC").string());
    ASSERT_TRUE(arc.ok());
    EXPECT_EQ(arc.comment(), "whole archive");
    ASSERT_EQ(arc.entries().size(), 2u);
    EXPECT_EQ(arc.entries()[0].comment, "first file");
    EXPECT_EQ(arc.entries()[1].comment, "second");
    EXPECT_EQ(arc.entries()[0].dos_date, 0x1A65);
    EXPECT_EQ(arc.entries()[0].crc, 0x48F1u);  // CRC-16 of "alpha\r\n"
}

TEST(Reader, ZipPasswordsAndNamesInUtf8) {
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    box.write_file("Grüße.txt", "hello\n");
    box.write_file("b.txt", std::string(500, 'x'));
    ASSERT_EQ(shell(box, "zip -q -P Sesame X.ZIP Grüße.txt b.txt && printf 'note\\n' | zip -q -z X.ZIP"), 0);
    struct Case {
        std::string password;
        Error error;
    };
    // Opening succeeds in all three cases and the listing is complete; the password matters first
    // when an entry is read, and its case counts.
    for (const Case& c : {Case{"", Error::needs_password}, Case{"sesame", Error::wrong_password},
                          Case{"Sesame", Error::none}}) {
        SCOPED_TRACE(c.password);
        const Archive archive = Archive::open_file(box.path("X.ZIP").string(), c.password);
        ASSERT_TRUE(archive.ok());
        EXPECT_EQ(archive.comment(), "note");
        ASSERT_EQ(archive.entries().size(), 2u);
        EXPECT_EQ(archive.entries()[0].name_utf8, "Grüße.txt");
        // The literal is split because a hex escape takes all hex digits that follow, and the "e"
        // would become part of \xE1.
        EXPECT_EQ(archive.entries()[0].name, "Gr\x81\xE1" "e.txt");  // code page 437
        Error error;
        EXPECT_EQ(read_entry(archive, 0, error), c.error == Error::none ? "hello\n" : "");
        EXPECT_EQ(error, c.error);
    }
}

// A sink that declines ends the read with io_error, and many threads read one
// archive at once (each thread its own entry order).
TEST(Reader, SinkStopsAndThreadsShareAnArchive) {
    const std::vector<zipfix::Fixture> fixtures = zipfix::imploded_fixtures();
    const Archive archive = Archive::open_memory(zipfix::write_zip(zipfix::to_members(fixtures)));
    ASSERT_TRUE(archive.ok());
    size_t calls = 0;
    // ++calls < 1 is already false on the first call, so the sink declines at once; a count of 1
    // then shows that it was not called again.
    EXPECT_EQ(archive.read(0, [&calls](const uint8_t*, size_t) { return ++calls < 1; }), Error::io_error);
    EXPECT_EQ(calls, 1u);

    // One counter per thread: each thread writes its own element, so no lock is needed, and the
    // vector keeps its size while they run.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < fixtures.size(); ++k) {
                // Thread t starts t * 5 entries further on and wraps round, so it still reads each
                // entry once while the threads work on different ones.
                const size_t i = (k + t * 5) % fixtures.size();
                std::vector<uint8_t> out;
                if (archive.read(i, out) != Error::none || out != fixtures[i].original) ++failures[t];
            }
        });
    }
    // Joining comes before the counters are compared, so the main thread sees their final values.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
