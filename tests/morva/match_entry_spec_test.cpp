// The wildcard matcher of archive entries, case by case.
#include <gtest/gtest.h>

#include "morva/selection.h"

namespace {

TEST(MatchName, Table) {
    struct Case {
        const char* pattern;
        const char* candidate;
        int result;
    };
    // Some rows differ from common globbing, and a change to the matcher must keep them: "A?B"
    // takes "A" and "A." takes "A", while "A*.TXT" refuses "A.TXT". A star does not cross a
    // backslash, so "*" refuses "SUB\X".
    const Case cases[] = {
        {"*.*", "README", 1},       {"*.*", "READ.ME", 1},        {"A?", "A", 1},
        {"A?B", "A", 1},            {"A*.TXT", "A.TXT", 0},       {"\\*.TXT", "SUB\\X.TXT", 0},
        {"SUB\\*.*", "SUB\\X.TXT", 1}, {"\\SUB\\*.*", "\\SUB\\X.TXT", 1}, {"*", "SUB\\X", 0},
        {"A.TXT", "A.TXT", 1},      {"A.TXT", "A.TX", 0},         {"A.", "A", 1},
        {"A.", "A.B", 0},           {"*.TXT", "ABC.TXT", 1},      {"*.TXT", "ABC.DOC", 0},
        {"??", "ABC", 0},           {"*", "", 1},                 {"", "", 1},
        {"", "A", 0},               {"A", "", 0},                 {"B*", "BA.C", 1},
        {"*.", "NAME", 1},          {"*C", "ABC", 1},             {"*.?", "A.B", 1},
    };
    // The table lists the pattern first, but the call takes the candidate first.
    for (const Case& c : cases)
        EXPECT_EQ(morva::match_entry_spec(c.candidate, c.pattern), c.result) << c.pattern << " vs " << c.candidate;
}

TEST(SafeEntryName, Table) {
    for (const char* name : {"A", "README", "A.TXT", "12345678.123", "$X~1.#", "\x80\xE9.\xFF"})
        EXPECT_TRUE(morva::is_safe_entry_name(name)) << name;
    // Among the refusals, "123456789" is one character over the eight of a base name, "A.1234" one
    // over the three of an extension, and a device name fails even with an extension, as AUX.TXT
    // does.
    for (const char* name : {"", ".", "..", "A\\B", "A/B", "C:X", "CON", "AUX.TXT", "lower", "A B",
                             "123456789", "A.1234", "A.", ".TXT", "A.B.C", "A*", "A?", "A\x1F"})
        EXPECT_FALSE(morva::is_safe_entry_name(name)) << name;
}

}  // namespace
