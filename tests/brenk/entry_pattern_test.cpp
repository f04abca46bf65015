// The entry matcher against its table of results, odd ones included.
#include <gtest/gtest.h>

#include "brenk/entry_pattern.h"

namespace {

TEST(EntryPattern, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "FOO", true},       {"*.*", "FOO.TXT", true},   {"*.*", "A.B", true},
        {"*", "FOO", true},         {"*", "FOO.TXT", false},    {"FOO", "FOO", true},
        {"FOO", "FOO.TXT", false},  {"FOO.*", "FOO", true},     {"FOO.?", "FOO", true},
        {"FOO.", "FOO", true},      {"*.", "FOO", true},        {"*.", "FOO.TXT", false},
        {"F??", "FO", true},        {"A?X", "AX", false},       {"A*B", "AXB", false},
        {"A*B", "AB", false},       {"A*", "ABC.D", false},     {"A.*X", "A.B", true},
        {"A.?*", "A", false},       {"*.?", "A", false},        {"*.?", "A.B", true},
        {"", "FOO", false},         {"", "FOO.TXT", false},     {"*.TXT", "READ.TXT", true},
        {"*.TXT", "READ.TX", false}, {"*.T?T", "A.TXT", true},  {"A*.*", "ABC.D", true},
        {"B*.*", "ABC.D", false},   {"FOO.TXT", "FOO.TX", false}, {"FOO.T", "FOO.TXT", false},
        {"FOO.???", "FOO.TX", true}, {"?.*", "AB.C", false},    {"C:*.*", "A.B", false},
        {"DIR/*.*", "A.B", false},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT lets the rows after a mismatch still run, and the message
        // tells which row failed.
        EXPECT_EQ(brenk::matches_entry_pattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

}  // namespace
