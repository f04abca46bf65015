// Shrunk, reduced and imploded members through the whole program: the methods
// read through the archive stream (decrypting on the way) and write through the
// output area to files, with the CRC-32 checked at the end.
#include "common.h"
#include "fixtures.h"

namespace {

using unkavro_test::run;

std::vector<zipfix::Fixture> all_fixtures() {
    std::vector<zipfix::Fixture> all = zipfix::shrunk_fixtures();
    for (auto& f : zipfix::reduced_fixtures()) all.push_back(f);
    for (auto& f : zipfix::imploded_fixtures()) all.push_back(f);
    return all;
}

// Turns each fixture into a member with its ready-made compressed bytes, since the builder does
// not compress. The original goes into data, from which the builder takes the CRC and the
// uncompressed size. Names are M0.DAT, M1.DAT and so on, so member i belongs to fixture i. An
// empty password leaves the members unencrypted.
zipbuild::Archive archive_of(const std::vector<zipfix::Fixture>& fixtures, const std::string& password) {
    zipbuild::Archive a;
    int n = 0;
    for (const zipfix::Fixture& f : fixtures) {
        zipbuild::Member m;
        m.name = std::to_string(n++);
        m.name.insert(0, 1, 'M');
        m.name.append(".DAT");
        m.method = f.method;
        m.flags = f.flags;
        m.data.assign(f.original.begin(), f.original.end());
        m.packed = std::string(f.compressed.begin(), f.compressed.end());
        m.password = password;
        a.members.push_back(m);
    }
    return a;
}

TEST(Methods, EveryFixtureExtractsWithAndWithoutEncryption) {
    const std::vector<zipfix::Fixture> fixtures = all_fixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const std::string password : {"", "pw"}) {
        harness::Sandbox box;
        const zipbuild::Archive a = archive_of(fixtures, password);
        unkavro_test::write_zip(box, "T.ZIP", a);
        // The directory must exist before the run: a plain word such as OUT counts as a
        // destination only if it names a directory, and is a member pattern otherwise.
        box.make_dir("OUT");
        // The password is given in both rounds, so the round with the plain archive also shows
        // that -s does no harm to unencrypted members.
        const harness::RunResult r = run(box, {"-spw", "T", "OUT"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        // A CRC error prints a line with "Warning", as the test of damaged data below expects, so
        // its absence means that every checksum agreed.
        EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
        // The 16-bit forms of the CRC-32 give the same verdicts.
        const harness::RunResult r16 = run(box, {"-3", "-t", "-spw", "T"});
        EXPECT_EQ(r16.exit_code, 0);
        EXPECT_EQ(r16.output.find("Warning"), std::string::npos) << r16.output;
        for (size_t i = 0; i < fixtures.size(); ++i) {
            // Compares the files of the first run; the -t run in between only tests and writes no
            // members.
            EXPECT_EQ(box.read_file("OUT/" + a.members[i].name), a.members[i].data)
                << fixtures[i].what << " (password '" << password << "')";
        }
    }
}

TEST(Methods, DamagedDataGivesTheCrcError) {
    std::vector<zipfix::Fixture> fixtures = zipfix::imploded_fixtures();
    ASSERT_FALSE(fixtures.empty());
    zipbuild::Archive a = archive_of({fixtures.front()}, "");
    a.members[0].crc = zipbuild::crc32(a.members[0].data) ^ 1;  // the data do not match it
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", a);
    const harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_NE(r.output.find("UNKAVRO: Warning! CRC error\r\n\r\nT.ZIP has members with CRC errors\r\n\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.exit_code, 1);
}

// Data that end before the stated size or go on past it: whatever their CRC-32
// says, the member is bad data, nothing past the size is written and no file is
// left. The CRC-32 given is that of what the stated size takes of the output, so
// only the size check can find the damage.
TEST(Methods, DataThatEndEarlyOrGoOnAreBadData) {
    std::vector<zipfix::Fixture> fixtures;
    for (const auto& family : {zipfix::shrunk_fixtures(), zipfix::reduced_fixtures(), zipfix::imploded_fixtures()}) {
        for (const zipfix::Fixture& f : family) {
            if (f.original.size() > 100) {
                fixtures.push_back(f);
                break;
            }
        }
    }
    ASSERT_EQ(fixtures.size(), 3u);
    zipfix::Fixture stored_one = fixtures.front();
    stored_one.method = 0;
    stored_one.flags = 0;
    stored_one.compressed = stored_one.original;
    fixtures.push_back(stored_one);

    for (const zipfix::Fixture& f : fixtures) {
        const uint32_t size = static_cast<uint32_t>(f.original.size());
        struct Case {
            const char* what;
            uint32_t stated;
        };
        for (const Case& c : {Case{"goes on", 10}, Case{"goes on for half", size / 2}, Case{"ends early", size + 1000}}) {
            const std::string label = std::string(f.name) + " method " + std::to_string(f.method) + ": " + c.what;
            zipbuild::Archive a = archive_of({f}, "");
            zipbuild::Member& m = a.members[0];
            m.uncompressed_size = c.stated;
            m.crc = zipbuild::crc32(m.data.substr(0, c.stated));
            harness::Sandbox box;
            unkavro_test::write_zip(box, "T.ZIP", a);
            box.make_dir("OUT");
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"-t", "T"}, std::vector<std::string>{"-o", "T", "OUT/"},
                  std::vector<std::string>{"-c", "T"}}) {
                const harness::RunResult r = run(box, args);
                EXPECT_NE(r.output.find("UNKAVRO: Warning! Bad compressed data\r\n"), std::string::npos)
                    << label << " " << args[0] << "\n" << r.output;
                EXPECT_EQ(r.output.find("OK"), std::string::npos) << label;
                EXPECT_EQ(r.output.find("CRC error"), std::string::npos) << label;
                EXPECT_EQ(r.exit_code, 1) << label << " " << args[0];
            }
            EXPECT_FALSE(box.exists("OUT/" + m.name)) << label;
            // On the console nothing past the stated size is shown.
            const harness::RunResult shown = run(box, {"-c", "T"});
            if (c.stated < size) {
                EXPECT_NE(shown.output.find(m.data.substr(0, c.stated)), std::string::npos) << label;
                EXPECT_EQ(shown.output.find(m.data.substr(0, c.stated + 1)), std::string::npos) << label;
            }
        }
    }
}

}  // namespace
