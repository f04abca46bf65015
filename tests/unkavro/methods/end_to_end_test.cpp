// The unkavro program tests and extracts every fixture archive with the right
// bytes, and reports a damaged member.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "fixtures.h"
#include "zip_writer.h"

namespace {

// mkdtemp fills in the X's in place, so the template is a writable array; the name is copied into
// the returned string before the array goes away.
std::string scratch_dir() {
    char tmpl[] = "/tmp/methods_e2e_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d != nullptr ? d : "/tmp";
}

void remove_dir(const std::string& dir) { std::system(("rm -rf '" + dir + "'").c_str()); }

// Gives the exit status, or -1 when the shell did not end by exiting. Because of the &&, a failed
// cd yields its own nonzero status and the program does not run. Both output streams land in
// run.log, which the next call in the same directory overwrites.
int32_t run_in(const std::string& dir, const std::string& args) {
    const std::string cmd = "cd '" + dir + "' && '" UNKAVRO_PATH "' " + args + " >run.log 2>&1";
    const int32_t status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty vector.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

struct Family {
    const char* archive;
    std::vector<zipfix::Fixture> (*fixtures)();
};

class Program : public ::testing::TestWithParam<Family> {};

TEST_P(Program, TestsAndExtractsEveryMember) {
    const Family fam = GetParam();
    const std::string dir = scratch_dir();
    const std::vector<zipfix::Fixture> fixtures = fam.fixtures();
    ASSERT_TRUE(zipfix::save_file(dir + "/" + fam.archive, zipfix::write_zip(zipfix::to_members(fixtures))));

    EXPECT_EQ(run_in(dir, std::string("-t ") + fam.archive), 0) << "see " << dir << "/run.log";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/out'").c_str()), 0);
    ASSERT_EQ(run_in(dir, std::string("-o ") + fam.archive + " out/"), 0) << "see " << dir << "/run.log";
    for (const zipfix::Fixture& f : fixtures)
        EXPECT_EQ(read_file(dir + "/out/" + f.name), f.original) << f.name << " (" << f.what << ")";
    // A failed run keeps its directory, since the messages point to run.log in it.
    if (!HasFailure()) remove_dir(dir);
}

// The names become SHR, RED and IMP: a test name must be unique and may not hold the dot of the
// archive name.
INSTANTIATE_TEST_SUITE_P(Methods, Program,
                         ::testing::Values(Family{"SHRUNK.ZIP", zipfix::shrunk_fixtures},
                                           Family{"REDUCED.ZIP", zipfix::reduced_fixtures},
                                           Family{"IMPLODED.ZIP", zipfix::imploded_fixtures}),
                         [](const auto& info) { return std::string(info.param.archive).substr(0, 3); });

TEST(Program, DamagedMembersGiveAWarning) {
    // One changed byte in the middle of each kind of data: the CRC check fails
    // and the run ends with the warning status, whatever the method made of it.
    const std::string dir = scratch_dir();
    std::vector<zipfix::ZipMember> members;
    for (auto* family : {zipfix::shrunk_fixtures, zipfix::reduced_fixtures, zipfix::imploded_fixtures}) {
        // Takes the fourth fixture, so each family must have at least four.
        const zipfix::Fixture f = family()[3];
        zipfix::ZipMember m = zipfix::make_member(f.name.substr(0, 4) + std::to_string(f.method) + ".BAD", f.method,
                                                  f.flags, f.original, f.compressed);
        // XOR with a nonzero value changes the byte whatever it was, for example 0x00 to 0x5A, and
        // keeps the size. The member was built from the intact data before this.
        m.compressed[m.compressed.size() / 2] ^= 0x5A;
        members.push_back(m);
    }
    ASSERT_TRUE(zipfix::save_file(dir + "/BAD.ZIP", zipfix::write_zip(members)));
    EXPECT_EQ(run_in(dir, "-t BAD.ZIP"), 1) << "see " << dir << "/run.log";
    if (!HasFailure()) remove_dir(dir);
}

}  // namespace
