// The member's picture map on a real Pictures.db: its rows, their ageing and compaction, and the spare
// connection shared by the threads other than the owner.

#include "database/PicturesDB.h"

#include "StoreFixture.h"
#include "common/AppPathes.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "support/RaisedCode.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace test;
using sqlite3xx::SQLite3Database;

namespace {

// The nick mixes Chinese and Latin letters, so the paths built from it must cope with characters
// outside ASCII.
const QString kPicturesNick = QStringLiteral("卖家Pictures");

// Derives both paths from the md5, so records with different md5s never share a source path. The
// test for a default address is isNull, not isEmpty: an omitted newPath gives the generated
// address, while an empty but non-null string passes through and yields a record without an
// address.
SPictureRecord Picture(const QString& md5, int64_t id, const QString& date, const QString& newPath = QString()) {
    SPictureRecord record;
    record.picture_id = id;
    record.oldpath = QStringLiteral("/home/seller/图片/") + md5 + QStringLiteral(".jpg");
    record.newpath =
        newPath.isNull() ? QStringLiteral("https://img.zanvel.example/i2/") + md5 + QStringLiteral(".jpg") : newPath;
    record.picmd5 = md5;
    record.usedtimes = 1;
    record.modifydate = date;
    return record;
}

// Gives each test a store constructed on the test's own thread, which the threading tests below
// treat as the owner thread. Threads started inside a test therefore work through the spare
// connection.
class PicturesDBTest : public testing::Test {
protected:
    void SetUp() override { store = std::make_unique<CPicturesDB>(kPicturesNick); }

    SQLite3Database& Main() { return store->Connections().Main(); }
    // Reads through the main connection, so it sees rows written by other threads only once they
    // are committed. The sorting makes the result independent of the order of insertion.
    QStringList Md5s() {
        QStringList md5s;
        SQLite3Statement query = Main().Query(QStringLiteral("SELECT picmd5 FROM pictures ORDER BY picmd5"));
        for (; !query.IsEof(); query.NextRow())
            md5s << query.FieldAt(0).AsString();
        return md5s;
    }

    using SQLite3Statement = sqlite3xx::SQLite3Statement;
    // Held by pointer so that a test can close the file with reset() and open it again within the
    // same test.
    std::unique_ptr<CPicturesDB> store;
};

// ---- the file ----

TEST_F(PicturesDBTest, ANewMapIsOneScrambledTableInTheMembersFolder) {
    const QString path = GetPicturesDBPath(kPicturesNick);
    EXPECT_EQ(path, CAppPathes::instance().GetUserFolder(kPicturesNick) + QStringLiteral("Pictures.db"));
    EXPECT_TRUE(QFileInfo(CAppPathes::instance().GetUserImagesFolder(kPicturesNick)).isDir());
    EXPECT_EQ(TableNames(Main()), QStringList{QStringLiteral("pictures")});
    // Its commit, the journal's delete, is on the disk once the folder is synced: EXTRA.
    EXPECT_EQ(Main().Query(QStringLiteral("PRAGMA synchronous")).FieldAt(0).AsInt(), 3);
    // A positive cache_size counts pages; a negative one would be a size in KiB.
    EXPECT_EQ(Main().Query(QStringLiteral("PRAGMA cache_size")).FieldAt(0).AsInt(), 65536);
    // The store is closed first, so that the raw bytes are read from a file that no connection of
    // it still holds.
    store.reset();
    // A plain SQLite file begins with this text. The scrambled pages must not show it.
    EXPECT_FALSE(ReadBytes(path).startsWith("SQLite format 3"));

    store = std::make_unique<CPicturesDB>(kPicturesNick);  // an existing file is opened as it is
    EXPECT_EQ(CountRows(Main(), QStringLiteral("pictures")), 0);
}

// Uses TEST and not the fixture, whose SetUp would open a store for a real nick. Constructing with
// an empty nick does not throw; the error comes with the first operation.
TEST(PicturesDB, AMapWithoutAMemberOpensNothingAndRefusesToWork) {
    // The braces matter: with parentheses this line would declare a function instead of a store.
    CPicturesDB store{QString()};
    EXPECT_FALSE(store.Connections().Main().IsOpen());
    EXPECT_EQ(test::RaisedCode([&] { store.InsertPic(Picture(QStringLiteral("A"), 1, QStringLiteral("2010-05-01"))); }),
              QStringLiteral("DBERR_DATABASE_OPEN"));
    EXPECT_FALSE(QDir(CAppPathes::instance().UsersFolder).exists());
}

// ---- rows ----

TEST_F(PicturesDBTest, AnInsertNeedsAnAddressAndReplacesTheRowOfTheSameMd5) {
    // The explicit empty address reaches the record as it is, and the insert answers 0 rows and
    // writes nothing.
    EXPECT_EQ(store->InsertPic(Picture(QStringLiteral("A"), 1, QStringLiteral("2010-05-01"), QStringLiteral(""))), 0);
    EXPECT_EQ(CountRows(Main(), QStringLiteral("pictures")), 0);

    EXPECT_EQ(store->InsertPic(Picture(QStringLiteral("A"), 1, QStringLiteral("2010-05-01"))), 1);
    // The same md5 with another id and address. The row is replaced, not joined by a second one:
    // the lookup then gives id 2 and the count stays at 1.
    SPictureRecord second = Picture(QStringLiteral("A"), 2, QStringLiteral("2010-06-01"));
    second.newpath = QStringLiteral("https://img.zanvel.example/i3/second.jpg");
    store->InsertPic(second);
    SPictureRecord read;
    EXPECT_TRUE(store->GetPicFromMd5(QStringLiteral("A"), read));
    EXPECT_EQ(read.picture_id, 2);
    EXPECT_EQ(read.newpath, second.newpath);
    EXPECT_EQ(CountRows(Main(), QStringLiteral("pictures")), 1);
}

TEST_F(PicturesDBTest, LookupsByPathAndByMd5) {
    SPictureRecord stored = Picture(QStringLiteral("B"), 7, QStringLiteral("2010-05-01"));
    stored.usedtimes = 3;
    store->InsertPic(stored);
    // An insert without an address is refused, so the row goes in with "x" and the UPDATE below
    // blanks it afterwards.
    store->InsertPic(Picture(QStringLiteral("NOADDR"), 8, QStringLiteral("2010-05-01"), QStringLiteral("x")));
    store->Connections().Main().Exec(QStringLiteral("UPDATE pictures SET newpath = '' WHERE picmd5 = 'NOADDR'"));

    // A failed lookup by path leaves the caller's record as it was, so the 99 must survive. The
    // lookup by md5 further down behaves differently.
    SPictureRecord untouched;
    untouched.picture_id = 99;
    EXPECT_FALSE(store->GetPicFromOldpath(QStringLiteral("/nowhere.jpg"), untouched));
    EXPECT_EQ(untouched.picture_id, 99);
    EXPECT_FALSE(store->GetPicFromOldpath(QString(), untouched));

    SPictureRecord byPath;
    EXPECT_TRUE(store->GetPicFromOldpath(stored.oldpath, byPath));
    EXPECT_EQ(byPath.picture_id, 7);
    EXPECT_EQ(byPath.oldpath, stored.oldpath);
    EXPECT_EQ(byPath.newpath, stored.newpath);
    EXPECT_EQ(byPath.usedtimes, 3);
    EXPECT_EQ(byPath.modifydate, QStringLiteral("2010-05-01"));

    // Starts as a filled record, so the zeros and empty text after the failed lookup show that
    // GetPicFromMd5 clears its output on a miss.
    SPictureRecord byMd5 = stored;
    EXPECT_FALSE(store->GetPicFromMd5(QStringLiteral("unknown"), byMd5));
    EXPECT_EQ(byMd5.picture_id, 0);
    EXPECT_TRUE(byMd5.oldpath.isEmpty());
    EXPECT_EQ(byMd5.usedtimes, 0);
    // The row exists but has no address: the answer is false, yet the record is filled, here with
    // id 8. A caller must go by the return value, not by a non-zero id.
    EXPECT_FALSE(store->GetPicFromMd5(QStringLiteral("NOADDR"), byMd5));
    EXPECT_EQ(byMd5.picture_id, 8);
    EXPECT_TRUE(store->GetPicFromMd5(QStringLiteral("B"), byMd5));
    EXPECT_EQ(byMd5.picmd5, QStringLiteral("B"));
}

TEST_F(PicturesDBTest, DeletionsByIdMd5AndDate) {
    store->InsertPic(Picture(QStringLiteral("A"), 5, QStringLiteral("2010-04-30")));
    store->InsertPic(Picture(QStringLiteral("B"), 5, QStringLiteral("2010-05-01")));
    store->InsertPic(Picture(QStringLiteral("C"), 0, QStringLiteral("2010-05-02")));
    store->InsertPic(Picture(QStringLiteral("D"), -1, QStringLiteral("2010-05-03")));
    store->InsertPic(Picture(QStringLiteral("E"), 9, QStringLiteral("2010-05-04")));

    // Rows C and D do carry the ids 0 and -1, and all five rows must remain: ids that are not
    // positive delete nothing.
    store->DeletePicFromId(0);
    store->DeletePicFromId(-1);
    EXPECT_EQ(Md5s().size(), 5);
    // Ids are not unique in the table, so one call removes both A and B.
    store->DeletePicFromId(5);
    EXPECT_EQ(Md5s(), (QStringList{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")}));

    // An empty md5 matches nothing and is no error. The empty date below is treated the same way.
    store->DeletePicFromMd5(QString());
    store->DeletePicFromMd5(QStringLiteral("E"));
    EXPECT_EQ(Md5s(), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));

    store->DeletePicSinceDate(QString());
    // Deletes what is older than the date, in spite of the method's name. C of 05-02 goes, while D
    // of 05-03 stays because the date itself is not included.
    store->DeletePicSinceDate(QStringLiteral("2010-05-03"));
    EXPECT_EQ(Md5s(), QStringList{QStringLiteral("D")});
}

TEST_F(PicturesDBTest, UsesAreCountedByMd5OrBySourcePath) {
    const SPictureRecord a = Picture(QStringLiteral("A"), 1, QStringLiteral("2010-05-01"));
    store->InsertPic(a);
    // The result is the number of rows changed. The count is set and not added: the row starts at
    // 1 and reads 4 afterwards, not 5.
    EXPECT_EQ(store->UpdatePicUsedTimesFromMd5(QStringLiteral("A"), 4, QStringLiteral("2010-06-01")), 1);
    EXPECT_EQ(store->UpdatePicUsedTimesFromMd5(QString(), 4, QStringLiteral("2010-06-01")), 0);
    EXPECT_EQ(store->UpdatePicUsedTimesFromMd5(QStringLiteral("none"), 4, QStringLiteral("2010-06-01")), 0);
    SPictureRecord read;
    store->GetPicFromMd5(QStringLiteral("A"), read);
    EXPECT_EQ(read.usedtimes, 4);
    EXPECT_EQ(read.modifydate, QStringLiteral("2010-06-01"));

    // The source path finds the same row, and the 6 replaces the 4 along with the date.
    EXPECT_EQ(store->UpdatePicUsedTimesFromOldpath(a.oldpath, 6, QStringLiteral("2010-07-01")), 1);
    EXPECT_EQ(store->UpdatePicUsedTimesFromOldpath(QString(), 6, QStringLiteral("2010-07-01")), 0);
    store->GetPicFromMd5(QStringLiteral("A"), read);
    EXPECT_EQ(read.usedtimes, 6);
    EXPECT_EQ(read.modifydate, QStringLiteral("2010-07-01"));
}

// ---- ageing and compaction ----

TEST_F(PicturesDBTest, TheCleanUpDropsRowsUnusedSinceTheDateAndCompactsTheFile) {
    // One transaction around all 2000 inserts makes a single synced commit instead of one for each
    // row.
    store->BeginTransaction();
    for (int i = 0; i < 2000; ++i) {
        // The index as 32 zero-padded hexadecimal digits has the length of a real md5 and is
        // different for each row; 255 ends in "0ff". The first 1900 rows are dated in January, the
        // last 100 in May.
        SPictureRecord record = Picture(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')), i + 1,
                                        i < 1900 ? QStringLiteral("2010-01-15") : QStringLiteral("2010-05-01"));
        // The padding makes the rows large, so the file's size is governed by them and not by its
        // fixed pages.
        record.oldpath += QString(200, u'x');
        store->InsertPic(record);
    }
    store->CommitTransaction();
    const QString path = GetPicturesDBPath(kPicturesNick);
    // Taken after the commit, when the file holds all 2000 rows.
    const qint64 before = QFileInfo(path).size();

    store->DeletePicSinceDate(QStringLiteral("2010-02-01"));
    // Deleting alone leaves the freed pages inside the file, so the compaction has to follow it
    // for the size to drop.
    store->Compact();

    EXPECT_EQ(CountRows(Main(), QStringLiteral("pictures")), 100);
    // 100 of 2000 rows remain, a twentieth. The limit of a quarter leaves room for pages that do
    // not shrink with the rows.
    EXPECT_LT(QFileInfo(path).size(), before / 4);
    EXPECT_TRUE(Main().IsOpen());
    // The reopened connection has the map's settings again.
    EXPECT_EQ(Main().Query(QStringLiteral("PRAGMA synchronous")).FieldAt(0).AsInt(), 3);
    EXPECT_EQ(Main().Query(QStringLiteral("PRAGMA cache_size")).FieldAt(0).AsInt(), 65536);
    // Writing must work on the reopened connection too, without building a new store.
    EXPECT_EQ(store->InsertPic(Picture(QStringLiteral("new"), 1, QStringLiteral("2010-06-01"))), 1);
}

// ---- the spare connection ----

TEST_F(PicturesDBTest, EachNewNonOwnerThreadReopensTheSpareConnection) {
    COwnerSpareConnections& connections = store->Connections();
    // The owner's own insert goes through the main connection, so the spare one has not been
    // opened yet.
    store->InsertPic(Picture(QStringLiteral("owner"), 1, QStringLiteral("2010-05-01")));
    EXPECT_EQ(connections.SpareOpenings(), 0);

    uint32_t first = 0;
    // Joins before it returns, so the two threads run one after the other and the captured
    // references stay valid.
    const auto onThread = [&](const QString& md5, uint32_t* id) {
        std::thread([&] {
            store->InsertPic(Picture(md5, 2, QStringLiteral("2010-05-01")));
            // A second insert on the same thread must reuse the open connection: the count below
            // rises by one for each thread, not for each call.
            store->InsertPic(Picture(md5 + QStringLiteral("-again"), 2, QStringLiteral("2010-05-01")));
            if (id)
                *id = connections.SpareThreadId();
            // The spare connection has the main one's settings.
            const COwnerSpareConnections::CUse use = connections.Use();
            EXPECT_EQ(use.Database().Query(QStringLiteral("PRAGMA synchronous")).FieldAt(0).AsInt(), 3);
        }).join();
    };
    onThread(QStringLiteral("one"), &first);
    EXPECT_EQ(connections.SpareOpenings(), 1);
    EXPECT_NE(first, connections.OwnerThreadId());
    onThread(QStringLiteral("two"), nullptr);
    EXPECT_EQ(connections.SpareOpenings(), 2);
    EXPECT_NE(connections.SpareThreadId(), first);
    // One row from the owner and two from each of the two threads, all visible through the main
    // connection.
    EXPECT_EQ(Md5s().size(), 5);
}

TEST_F(PicturesDBTest, ASecondThreadWaitsForTheFirstThreadsTransactionInsteadOfEndingIt) {
    COwnerSpareConnections& connections = store->Connections();
    // Holds the second thread back until the first has an open transaction, so the order of the
    // two does not depend on scheduling.
    std::latch firstInTransaction(1);
    std::atomic<bool> secondDone{false};

    std::thread first([&] {
        store->BeginTransaction();
        store->InsertPic(Picture(QStringLiteral("first"), 1, QStringLiteral("2010-05-01")));
        firstInTransaction.count_down();
        // The commit may come only after the second thread is really waiting. Committing earlier
        // could let it through without ever meeting the open transaction.
        while (connections.SpareWaiters() == 0)
            std::this_thread::yield();
        EXPECT_FALSE(secondDone.load()) << "the second thread must not take the connection mid-transaction";
        store->CommitTransaction();
    });
    std::thread second([&] {
        firstInTransaction.wait();
        store->InsertPic(Picture(QStringLiteral("second"), 2, QStringLiteral("2010-05-01")));
        secondDone = true;
    });
    first.join();
    second.join();

    EXPECT_EQ(Md5s(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// The first thread ends without a commit. Its row must vanish, and the next thread must get the
// connection instead of waiting for a commit that can no longer come.
TEST_F(PicturesDBTest, AThreadThatEndedInsideATransactionBlocksNobody) {
    std::thread([&] {
        store->BeginTransaction();
        store->InsertPic(Picture(QStringLiteral("abandoned"), 1, QStringLiteral("2010-05-01")));
    }).join();
    std::thread([&] { store->InsertPic(Picture(QStringLiteral("next"), 2, QStringLiteral("2010-05-01"))); }).join();
    EXPECT_EQ(Md5s(), QStringList{QStringLiteral("next")});
}

TEST_F(PicturesDBTest, TheOwnerNeverWaitsForTheSpareConnection) {
    std::latch inTransaction(1);
    std::latch ownerDone(1);
    std::thread worker([&] {
        store->BeginTransaction();
        store->InsertPic(Picture(QStringLiteral("worker"), 1, QStringLiteral("2010-05-01")));
        inTransaction.count_down();
        // Keeps the transaction open until the owner has finished its lookup. If that lookup
        // waited for the spare connection, both threads would wait for each other and the test
        // would hang.
        ownerDone.wait();
        store->CommitTransaction();
    });
    inTransaction.wait();
    SPictureRecord read;
    // The owner reads on its own connection and sees the last committed state, in which the row
    // does not exist.
    EXPECT_FALSE(store->GetPicFromMd5(QStringLiteral("worker"), read)) << "not committed yet";
    ownerDone.count_down();
    // The join guarantees that the commit is done before the second lookup.
    worker.join();
    EXPECT_TRUE(store->GetPicFromMd5(QStringLiteral("worker"), read));
}

}  // namespace
