// The host-free name rules: code page 437, 8.3 names, wildcards, aliases, paths.
#include <gtest/gtest.h>

#include "dos/names.h"

namespace names = dos::names;

TEST(CodePage437, HighBytesRoundTripThroughUtf8) {
    std::string all;
    for (int c = 0x20; c < 0x100; ++c) all += static_cast<char>(c);
    std::string back;
    ASSERT_TRUE(names::utf8_to_cp437(names::cp437_to_utf8(all), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(names::cp437_to_utf8("\x84" "\xE1" "\xC9"), "\xC3\xA4\xC3\x9F\xE2\x95\x94");  // a-umlaut, sharp s, box corner
}

TEST(CodePage437, HostNamesWithoutAnEquivalentAreRefused) {
    std::string out;
    EXPECT_FALSE(names::utf8_to_cp437("\xE2\x82\xAC", out));  // euro sign
    EXPECT_FALSE(names::utf8_to_cp437("\xC3", out));          // cut sequence
    EXPECT_FALSE(names::utf8_to_cp437("\xC0\xAF", out));      // overlong "/"
    EXPECT_FALSE(names::utf8_to_cp437("\xFF", out));
}

TEST(Names, UpperCaseFoldsAccentedLettersThatHaveCapitals) {
    EXPECT_EQ(names::upper("abc\x84\x81\x82z"), "ABC\x8E\x9A\x90Z");
    EXPECT_EQ(names::upper("\x83"), "\x83");  // a-circumflex has no capital in the code page
}

TEST(Names, Valid83) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"README.TXT", true}, {"A", true},         {"12345678.123", true}, {"$$$.~~~", true},
        {"\x8E.TXT", true},   {"123456789", false}, {"A.1234", false},     {"A.B.C", false},
        {"A.", false},        {".A", false},        {"", false},           {"A B", false},
        {"a.txt", false},     {"A+B", false},       {"A*", false},         {"A?", false},
    };
    for (const Case& c : cases) EXPECT_EQ(names::is_valid_83(c.name), c.valid) << c.name;
}

TEST(Names, WildcardMatchOfTheDirectoryForm) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README.TXT", true},   {"*.*", "MAKEFILE", true},    {"*", "MAKEFILE", true},
        {"*", "README.TXT", false},    {"*.", "MAKEFILE", true},     {"*.TXT", "A.TXT", true},
        {"*.TXT", "A.TX", false},      {"A?.TXT", "A.TXT", true},    {"A?.TXT", "AB.TXT", true},
        {"A?.TXT", "ABC.TXT", false},  {"READ*.*", "README.1", true}, {"R*ME.TXT", "RXYZ.TXT", true},
        {"readme.txt", "README.TXT", true}, {"????????.???", "X.Y", true}, {"*.T*", "A.TXT", true},
        {"*.T*", "A", false},          {"*.*", ".", true},           {"*.*", "..", true},
        {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},  // the name field is cut at 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST(Names, AliasesForLongAndCollidingNames) {
    const std::vector<std::string> host = {
        "readme.txt",          // valid once upper-cased
        "README.TXT",          // sorts first: keeps the name; readme.txt gets an alias
        "Long File Name.text", // spaces dropped, extension cut
        "longfi~1.txt",        // a host name that looks like an alias keeps it
        "longfilename.txt",    // so this one takes the next number
        ".profile",            // leading dot dropped
        "a+b=c",               // characters DOS refuses become "_"
        "caf\xC3\xA9.doc",     // e-acute exists in code page 437: upper-cased
        "\xE2\x82\xAC" "uro",  // no code page 437 form
        "tar.gz.backup",
        "..bashrc",            // every leading dot dropped, not just one
    };
    const std::vector<std::string> dos = names::assign_dos_names(host);
    EXPECT_EQ(dos[0], "README~1.TXT");
    EXPECT_EQ(dos[1], "README.TXT");
    EXPECT_EQ(dos[2], "LONGFI~1.TEX");
    EXPECT_EQ(dos[3], "LONGFI~1.TXT");
    EXPECT_EQ(dos[4], "LONGFI~2.TXT");
    EXPECT_EQ(dos[5], "PROFIL~1");
    EXPECT_EQ(dos[6], "A_B_C~1");
    EXPECT_EQ(dos[7], "CAF\x90.DOC");
    EXPECT_EQ(dos[8], "_URO~1");
    EXPECT_EQ(dos[9], "TARGZ~1.BAC");
    EXPECT_EQ(dos[10], "BASHRC~1");

    // The same set in another order gives the same names.
    std::vector<std::string> reversed(host.rbegin(), host.rend());
    const std::vector<std::string> again = names::assign_dos_names(reversed);
    for (size_t i = 0; i < host.size(); ++i) EXPECT_EQ(again[host.size() - 1 - i], dos[i]);
}

TEST(Names, AliasNumbersPastNineShortenTheName) {
    std::vector<std::string> host;
    for (int i = 0; i < 12; ++i) host.push_back("verylongname" + std::to_string(100 + i));
    const std::vector<std::string> dos = names::assign_dos_names(host);
    EXPECT_EQ(dos[0], "VERYLO~1");
    EXPECT_EQ(dos[9], "VERYL~10");
    EXPECT_EQ(dos[11], "VERYL~12");
}

TEST(Names, SplitPath) {
    const names::PathParts a = names::split_path("c:\\DIR/sub\\\\FILE.TXT");
    EXPECT_EQ(a.drive, 2);
    EXPECT_TRUE(a.absolute);
    EXPECT_EQ(a.components, (std::vector<std::string>{"DIR", "sub", "FILE.TXT"}));
    EXPECT_FALSE(a.trailing_separator);

    const names::PathParts b = names::split_path("A:FILE");
    EXPECT_EQ(b.drive, 0);
    EXPECT_FALSE(b.absolute);
    EXPECT_EQ(b.components, std::vector<std::string>{"FILE"});

    const names::PathParts c = names::split_path("DIR\\");
    EXPECT_EQ(c.drive, -1);
    EXPECT_TRUE(c.trailing_separator);
}
