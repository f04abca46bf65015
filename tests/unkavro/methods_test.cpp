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
    zipfix::Fixture f = fixtures.front();
    // Only the packed bytes are cut. The CRC and uncompressed size still describe the full
    // original, and the builder records the shortened packed size, so the archive structure stays
    // consistent and the fault appears only when the member is unpacked.
    f.compressed.resize(f.compressed.size() / 2);  // the data ends early
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", archive_of({f}, ""));
    const harness::RunResult r = run(box, {"-t", "T"});
    // Two messages are expected in a row: the warning at the member and the summary for the
    // archive at the end. CRC errors count as warnings, hence exit code 1.
    EXPECT_NE(r.output.find("UNKAVRO: Warning! CRC error\r\n\r\nT.ZIP has members with CRC errors\r\n\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
