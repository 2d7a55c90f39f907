// The BLOB buffer: borrowing, owning, copying and assigning.

#include "dbcommon/Sqlite3Blob.h"

#include <gtest/gtest.h>

using sqlite3xx::SQLite3Blob;

namespace {

// Follows a blob's pointer, size and ownership flag through copying, assigning, attaching and
// MakeOwned. Comparing data pointers shows whether bytes were duplicated or merely borrowed. The
// zero in the middle means a length taken from a C string would stop after one byte, so the size 3
// is passed each time.
const char kBytes[] = "\x01\x00\x02";

TEST(SQLite3BlobTest, ACopyOwnsItsBytesAndAnEmptyCopyOwnsNothing) {
    const SQLite3Blob borrowed(kBytes, 3);
    EXPECT_FALSE(borrowed.Owns());
    const SQLite3Blob copy(borrowed);
    EXPECT_TRUE(copy.Owns());
    EXPECT_NE(copy.Data(), borrowed.Data());
    EXPECT_EQ(copy.ToByteArray(), QByteArray(kBytes, 3));

    const SQLite3Blob empty;
    const SQLite3Blob emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Data(), nullptr);
    EXPECT_EQ(emptyCopy.Size(), 0);
    EXPECT_FALSE(emptyCopy.Owns());
}

TEST(SQLite3BlobTest, AssigningCopiesIntoAnOwnBuffer) {
    // The true hands the new[] buffer over to the blob, so nothing here deletes it.
    SQLite3Blob target(new uint8_t[2]{7, 8}, 2, true);
    const SQLite3Blob source(kBytes, 3);
    target = source;
    EXPECT_TRUE(target.Owns());
    EXPECT_NE(target.Data(), source.Data());
    EXPECT_EQ(target.ToByteArray(), QByteArray(kBytes, 3));

    // Assignment differs from copy construction here: the empty copy above does not own.
    target = SQLite3Blob();  // an empty blob: no data, but owns
    EXPECT_EQ(target.Data(), nullptr);
    EXPECT_EQ(target.Size(), 0);
    EXPECT_TRUE(target.Owns());
}

TEST(SQLite3BlobTest, AssigningTheSameBytesChangesNothing) {
    SQLite3Blob blob(kBytes, 3);
    // Both blobs borrow the same address and size, so the assignment leaves the target borrowing;
    // it does not guarantee an own buffer.
    const SQLite3Blob sameBytes(kBytes, 3);
    blob = sameBytes;
    EXPECT_EQ(blob.Data(), reinterpret_cast<const uint8_t*>(kBytes));
    EXPECT_FALSE(blob.Owns());
    SQLite3Blob& self = blob;
    blob = self;
    EXPECT_EQ(blob.Data(), reinterpret_cast<const uint8_t*>(kBytes));
}

TEST(SQLite3BlobTest, AttachAndMakeOwned) {
    SQLite3Blob blob(new uint8_t[1]{5}, 1, true);
    blob.Attach(kBytes, 3, false);  // frees the owned byte, borrows the new ones
    EXPECT_EQ(blob.Data(), reinterpret_cast<const uint8_t*>(kBytes));
    EXPECT_FALSE(blob.Owns());
    blob.MakeOwned();
    EXPECT_TRUE(blob.Owns());
    EXPECT_NE(blob.Data(), reinterpret_cast<const uint8_t*>(kBytes));
    EXPECT_EQ(blob.ToByteArray(), QByteArray(kBytes, 3));

    SQLite3Blob empty;
    // Owns() can therefore be true while Data() is null, so ownership does not prove there are
    // bytes.
    empty.MakeOwned();
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_TRUE(empty.Owns());
}

}  // namespace
