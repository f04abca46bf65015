// The comment area's signature search and header record.
#include <gtest/gtest.h>

#include <string>

#include "brenk/comment_area.h"

namespace {

// Gives the offset of the signature found in tail, or -1 when none qualifies.
long find(const std::string& tail) {
    return brenk::find_comment_signature(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
}

TEST(CommentArea, SignatureNeedsFourBytesBehindIt) {
    const std::string sig = "JX\xAA\x55";
    EXPECT_EQ(find(sig + "1234"), 0);
    EXPECT_EQ(find("ab" + sig + "1234"), 2);
    EXPECT_EQ(find(sig + "123"), -1);
    // The last signature that has room for its offset wins.
    EXPECT_EQ(find(sig + "1234" + sig + "123"), 0);
    // Both signatures have four bytes behind them here, since "12JX" follows the first, so the
    // later one wins: 4 + 2 = 6.
    EXPECT_EQ(find(sig + "12" + sig + "1234"), 6);
    EXPECT_EQ(find(""), -1);
    // The literal is split because a hex escape takes in every hex digit after it and would
    // swallow 1234.
    EXPECT_EQ(find("JX\xAA\x54" "1234"), -1);
}

TEST(CommentArea, HeaderRecord) {
    uint8_t r[32];
    brenk::build_comment_header(false, false, 0x100, r);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r), 32), std::string(32, ' '));
    brenk::build_comment_header(false, true, 0x100, r);
    // The explicit length 4 keeps the zero byte, where a plain C string would end.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r), 32), std::string("   \0", 4) + std::string(28, ' '));
    brenk::build_comment_header(true, false, 0x12345678, r);
    EXPECT_EQ(r[0], 0x01);
    // The offset's four bytes XORed together: 0x26, then 0x70, then 0x08.
    EXPECT_EQ(r[1], 0x12 ^ 0x34 ^ 0x56 ^ 0x78);
    EXPECT_EQ(r[3], ' ');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 4), 28), std::string(28, ' '));
    // The second check byte depends on the offset.
    uint8_t other[32];
    brenk::build_comment_header(true, true, 0x12345679, other);
    EXPECT_NE(other[2], r[2]);
    EXPECT_EQ(other[3], 0x00);
}

}  // namespace
