// Traditional encryption: the fixtures are checked with unzip as an independent
// reader, then tested and extracted with the right, a wrong and no password.
#include "common.h"

namespace {

using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

const std::string SECRET_TEXT = "the secret text\r\nof a stored member\r\n";

// The CRC-32 that the header check is made from is the same for each of these members, since they
// share one text and differ only in name and password.
zipbuild::Member secret(const std::string& name, const std::string& password) {
    zipbuild::Member m = stored(name, SECRET_TEXT);
    m.password = password;
    return m;
}

// Pads the name to 12 columns before the two fixed blanks. The subtraction is unsigned, so a name
// here may have at most 12 characters; SECRET.TXT has 10 and gets two more blanks.
std::string tested(const std::string& name) {
    return " Testing: " + name + "  " + std::string(12 - name.size(), ' ') + "OK\r\n";
}

TEST(Encryption, FixtureReadsWithUnzip) {
    REQUIRE_TOOL("unzip");
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {secret("SECRET.TXT", "Secret"), stored("PLAIN.TXT", "plain")};
    unkavro_test::write_zip(box, "T.ZIP", a);
    // The output is thrown away, so the exit status alone tells whether unzip could decrypt the
    // one member and read the plain one beside it.
    const std::string command = "cd '" + box.root().string() + "' && unzip -tq -P Secret T.ZIP >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Encryption, Passwords) {
    harness::Sandbox box;
    zipbuild::Member bad_check = secret("CHECK.TXT", "Secret");
    // A reader that compares byte 11 alone would accept this member, so its being skipped under
    // the right password shows that byte 10 is compared too.
    bad_check.check_byte_10 = 0x00;  // byte 11 still matches the CRC-32
    zipbuild::Archive a;
    a.members = {secret("SECRET.TXT", "Secret"), stored("PLAIN.TXT", "plain"), secret("OTHER.TXT", "Other"),
                 bad_check};
    // Byte 10 normally holds bits 16 to 23 of the CRC-32. Should they be zero, 0x00 would be the
    // right value and the member would pass, so 0x01 is used. The change goes to members[3]
    // because the vector holds a copy of bad_check.
    if (static_cast<uint8_t>(zipbuild::crc32(SECRET_TEXT) >> 16) == 0) a.members[3].check_byte_10 = 0x01;
    unkavro_test::write_zip(box, "T.ZIP", a);

    const std::string wrong_other = "UNKAVRO: Warning! Wrong password, skipping OTHER.TXT\r\n";
    const std::string wrong_check = "UNKAVRO: Warning! Wrong password, skipping CHECK.TXT\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string after_opening;
    };
    // The second run differs from the first only in the case of one letter, which is enough to
    // lose SECRET.TXT.
    const Case cases[] = {
        {{"-t", "-sSecret", "T"}, tested("SECRET.TXT") + tested("PLAIN.TXT") + wrong_other + wrong_check},
        {{"-t", "-ssecret", "T"}, "UNKAVRO: Warning! Wrong password, skipping SECRET.TXT\r\n" + tested("PLAIN.TXT") +
                                      wrong_other + wrong_check},
        {{"-t", "T"}, "UNKAVRO: Warning! Encrypted, no password given, skipping SECRET.TXT\r\n" + tested("PLAIN.TXT") +
                          "UNKAVRO: Warning! Encrypted, no password given, skipping OTHER.TXT\r\n" +
                          "UNKAVRO: Warning! Encrypted, no password given, skipping CHECK.TXT\r\n"},
    };
    for (const Case& c : cases) {
        const harness::RunResult r = run(box, c.args);
        EXPECT_EQ(r.output, opening("T.ZIP") + c.after_opening) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, 1);
    }
}

TEST(Encryption, ExtractsTheDecryptedData) {
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {secret("SECRET.TXT", "pass word")};
    unkavro_test::write_zip(box, "ONE.ZIP", a);
    // Both archives write the same OUT/SECRET.TXT, so the second would stop at the overwrite
    // prompt without -o.
    unkavro_test::write_zip(box, "TWO.ZIP", a);
    box.make_dir("OUT");
    // One password for every archive of the run; the 12-byte header is not output.
    const harness::RunResult r = run(box, {"-o", "-spass word", "*", "OUT"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, opening("ONE.ZIP") + " Extracting: OUT/SECRET.TXT  \r\n\r\nSearching ZIP archive TWO.ZIP\r\n" +
                            " Extracting: OUT/SECRET.TXT  \r\n");
    EXPECT_EQ(box.read_file("OUT/SECRET.TXT"), SECRET_TEXT);
}

}  // namespace
