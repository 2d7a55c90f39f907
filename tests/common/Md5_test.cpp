/*
 * Checks the MD5 helpers against published digests, both the one-call functions Md5Hex and Md5Raw
 * and the CMd5 object that is fed in pieces. The object tests also fix its life cycle: finishing
 * or resetting leaves it ready for a new message.
 */
#include "common/Md5.h"

#include <gtest/gtest.h>

namespace {

// The digest is kept as lower-case hex; the raw form is derived from it with fromHex.
struct Rfc1321Case {
    const char* message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

TEST(Md5, GivesTheRfc1321DigestsAsLowerCaseHexAndRawBytes) {
    for (const Rfc1321Case& c : kRfc1321) {
        // Names the message in the output when a check in this round of the loop fails.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Md5Hex(QByteArray(c.message)), QString::fromLatin1(c.digest));
        const QByteArray raw = Md5Raw(QByteArray(c.message));
        EXPECT_EQ(raw.size(), 16);
        EXPECT_EQ(raw, QByteArray::fromHex(c.digest));
    }
}

TEST(Md5, DigestsPiecesAsOneMessage) {
    const QByteArray message("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    CMd5 md5;
    // Cuts the 80 bytes into eleven pieces of 7 and a last one of 3. MD5 works on blocks of 64
    // bytes, so the piece starting at 63 crosses a block boundary.
    for (qsizetype at = 0; at < message.size(); at += 7)
        md5.Update(message.mid(at, 7));
    EXPECT_EQ(md5.FinishHex(), QStringLiteral("57edf4a22be3c955ac49da2e2107b67a"));
}

TEST(Md5, FinishingStartsAFreshDigest) {
    CMd5 md5;
    md5.Update(QByteArray("message digest"));
    EXPECT_EQ(md5.FinishHex(), QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
    md5.Update(QByteArray("abc"));
    EXPECT_EQ(md5.FinishRaw(), QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72"));
    // Nothing was fed after FinishRaw, so this is the digest of the empty message, the first row
    // of the table.
    EXPECT_EQ(md5.FinishHex(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(Md5, ResetDropsWhatWasFed) {
    CMd5 md5;
    md5.Update(QByteArray("something else"));
    // Without this the digest would cover both texts joined together.
    md5.Reset();
    md5.Update(QByteArray("a"));
    EXPECT_EQ(md5.FinishHex(), QStringLiteral("0cc175b9c0f1b6a831c399e269772661"));
}
