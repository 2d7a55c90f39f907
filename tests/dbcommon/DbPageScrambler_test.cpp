// The page scrambler: its key depends only on the file position, so it undoes itself, and its table is
// fixed for good (every scrambled file depends on it).

#include "dbcommon/DbPageScrambler.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray Scrambled(const QByteArray& bytes, uint32_t offset) {
    QByteArray out(bytes.size(), '\0');
    ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(bytes.constData()), reinterpret_cast<uint8_t*>(out.data()),
                   int32_t(bytes.size()), offset);
    return out;
}

QByteArray Keystream(uint32_t offset, int size) { return Scrambled(QByteArray(size, '\0'), offset); }

QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(17);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

TEST(DbPageScramblerTest, ScramblingTwiceAtTheSameOffsetGivesTheBytesBack) {
    struct {
        uint32_t offset;
        int size;
    } const cases[] = {{1, 1}, {0, 4096}, {4096, 4096}, {100, 255}, {1000003, 70000}, {0xFFFFFF00u, 1024}};
    for (const auto& c : cases) {
        const QByteArray page = RandomBytes(c.size);
        const QByteArray once = Scrambled(page, c.offset);
        EXPECT_NE(once, page) << c.offset;
        EXPECT_EQ(Scrambled(once, c.offset), page) << c.offset;
    }
}

TEST(DbPageScramblerTest, TheSameBytesAtAnotherOffsetScrambleDifferently) {
    const QByteArray page = RandomBytes(4096);
    EXPECT_NE(Scrambled(page, 4096), Scrambled(page, 8192));
    EXPECT_NE(Scrambled(page, 4096), Scrambled(page, 4097));
}

TEST(DbPageScramblerTest, InPlaceAndPiecewiseGiveTheWholeBufferResult) {
    const QByteArray page = RandomBytes(5000);
    const QByteArray whole = Scrambled(page, 12345);
    QByteArray inPlace = page;
    auto* data = reinterpret_cast<uint8_t*>(inPlace.data());
    // Pieces of odd sizes, each at its own file offset.
    int done = 0;
    for (const int piece : {1, 300, 999, 3700}) {
        ScrambleDbPage(7, 9, data + done, data + done, piece, uint32_t(12345 + done));
        done += piece;
    }
    EXPECT_EQ(inPlace, whole);
}

TEST(DbPageScramblerTest, TheKeyFollowsTheFormulaOverTheFixedTable) {
    const auto& table = DbPageScramblerTable();
    EXPECT_EQ(std::set<uint8_t>(table.begin(), table.end()).size(), 256u);  // a permutation
    auto key = [&](uint32_t x) {
        return uint8_t(uint8_t(table[(x >> 16) & 0xFF] - table[x >> 24] + table[(x >> 8) & 0xFF]) ^ table[x & 0xFF]);
    };
    for (const uint32_t start : {0u, 0x01020304u, 0x7FFFFF80u, 0xFFFFFF00u}) {
        const QByteArray stream = Keystream(start, 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(uint8_t(stream[i]), key(start + uint32_t(i))) << start << "+" << i;
    }
    // Fixed values: a changed table would make every scrambled file unreadable.
    EXPECT_EQ(Keystream(0, 8), QByteArray::fromHex("00cce804b409e288"));
    EXPECT_EQ(Keystream(0x01020304u, 8), QByteArray::fromHex("9429c2a82a8e8b40"));
    // The offset is 32 bits: past 4 GiB it starts over.
    EXPECT_EQ(Keystream(0xFFFFFFFCu, 8), QByteArray::fromHex("aa4cb00000cce804"));
}

}  // namespace
