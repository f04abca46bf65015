// The wildcard matcher and the savings key, called directly.
#include <gtest/gtest.h>

#include "unkavro/selection.h"
#include "unkavro/sorting.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(MatchPattern, Table) {
    // Base and extension are matched apart, and a missing extension equals an empty one, so "A."
    // matches "A". A "?" at the end of a part may stand for no character ("FO?.TXT" matches
    // "FO.TXT"), yet "A.B?*" does not match "A.B". A "*" in the base runs across "/", while a
    // literal base must include the directory.
    const MatchCase cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.TXT", true},
        {"*.*", "DIR/A.B.C", true},
        {"*", "README", true},
        {"*", "README.", true},
        {"*", "A.TXT", false},
        {"A.B?*", "A.B", false},
        {"A.B*", "A.B", true},
        {"README.?", "README", true},
        {"README.??", "README", true},
        {"README.?", "README.T", true},
        {"README.?", "README.TX", false},
        {"*.?", "README", false},
        {"*.TXT", "DIR/FILE.TXT", true},
        {"FILE.TXT", "DIR/FILE.TXT", false},
        {"DIR/*.TXT", "DIR/FILE.TXT", true},
        {"FILE", "FILE.TXT", false},
        {"FILE.TXT", "FILE", false},
        {"F*X.TXT", "FOO.TXT", false},  // a character after "*" in the base never matches
        {"F*X.TXT", "FOOX.TXT", false},
        {"?OO.TXT", "FOO.TXT", true},
        {"FO?.TXT", "FO.TXT", true},
        {"A.T*", "A.TXT.GZ", true},    // in the extension a further "." is ordinary
        {"A.TXT.GZ", "A.TXT.GZ", true},
        {"A.TXT", "A.TXT.GZ", false},
        {"A.", "A", true},
        {"A.", "A.B", false},
        {"A.*", "A", true},
        {"A?.*", "A", true},
        {"AB", "A", false},
        {"A", "AB", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(unkavro::match_member_pattern(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
    }
}

TEST(SavingsKey, ExactForLargeSizes) {
    unkavro::ZipEntry e{};
    e.compressed_size = 3000000000u;  // the product with 256 does not fit 32 bits
    e.uncompressed_size = 4000000000u;
    // The key is the saving in 256ths: 3/4 of the size remains, 192 of 256, which leaves 64.
    EXPECT_EQ(unkavro::savings_key(e), 64u);
    e.compressed_size = e.uncompressed_size;
    EXPECT_EQ(unkavro::savings_key(e), 0u);
    e.compressed_size = 0;
    // A member packed to nothing gives 256, one more than a byte holds, so the key needs a wider
    // type.
    EXPECT_EQ(unkavro::savings_key(e), 256u);
}

}  // namespace
