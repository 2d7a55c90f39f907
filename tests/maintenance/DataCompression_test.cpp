/*
 * Runs the clean-up of a user's store against a real database and real picture files. Each test
 * sets up rows and files, starts the clean-up through the fixture's Run and then looks at the
 * outcome, the disk and the reported percentages. The work has two parts in a fixed order: unused
 * picture files are deleted first, which fills the bar to 50, then the database is compacted,
 * which takes it to 100. Cancelling beforehand skips both parts, and a failed compaction must
 * leave the goods as they were.
 */
#include "maintenance/DataCompression.h"

#include "tests/maintenance/UserDataFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using test::UserDataStoreTest;

// Picture names of the program's form: 32 characters.
QString DataCompressionName(char c) { return QString(32, QChar(c)); }

class DataCompressionTest : public UserDataStoreTest {
protected:
    void SetUp() override {
        UserDataStoreTest::SetUp();
        QDir().mkpath(pictureFolder);
    }

    // The ids are built from the name, so different names give separate rows. Only Name has to
    // match a file, without its extension.
    void UsePicture(const QString& name) {
        SPicUnit picture;
        picture.GoodsId = QStringLiteral("G-") + name;
        picture.PicClientId = QStringLiteral("P-") + name;
        picture.Name = name;
        store->UpdateOrInsertPicUnit(picture);
    }
    // Puts the name into a video row alone, so a file kept because of it proves that video
    // previews are counted too.
    void UsePreview(const QString& name) {
        SVideoUnit video;
        video.GoodsId = QStringLiteral("G-") + name;
        video.VideoClientId = QStringLiteral("V-") + name;
        video.VideoPreviewName = name;
        store->UpdateOrInsertVideoUnit(video);
    }
    void WriteFile(const QString& fileName) { test::WriteBytes(pictureFolder + fileName, QByteArray("picture")); }
    bool Exists(const QString& fileName) const { return QFileInfo::exists(pictureFolder + fileName); }

    // Both pointers are optional, and the callbacks test them before writing. The call returns
    // only when the clean-up is over, so a test has to set cancel before it.
    SCompressionOutcome Run(std::vector<int32_t>* percents = nullptr, bool* compactionStarted = nullptr) {
        CDataCompression::SReports reports;
        reports.percent = [percents](int32_t percent) {
            if (percents)
                percents->push_back(percent);
        };
        reports.compactionStarted = [compactionStarted] {
            if (compactionStarted)
                *compactionStarted = true;
        };
        CDataCompression compression(*store, pictureFolder, cancel, reports);
        return compression.Run();
    }

    std::atomic<bool> cancel{false};
};

// Needs a file system that tells case apart: otherwise the 'a' and 'A' names would be one file,
// which cannot be both kept and deleted.
TEST_F(DataCompressionTest, DeletesOnlyFilesNoPictureRowAndNoVideoRowUsesComparingNamesExactly) {
    const QString used = DataCompressionName('a');
    const QString videoOnly = DataCompressionName('b');
    const QString unused = DataCompressionName('c');
    const QString upperOfUsed = DataCompressionName('A');  // a picture row names 'a...', not 'A...'
    UsePicture(used);
    UsePreview(videoOnly);
    const QString shortName = QStringLiteral("handmade");  // another length: never looked at
    for (const QString& name : {used, videoOnly, unused, upperOfUsed, shortName})
        WriteFile(name + QStringLiteral(".zvi"));
    WriteFile(unused + QStringLiteral(".jpg"));  // not a picture file of the store

    const SCompressionOutcome outcome = Run();
    EXPECT_TRUE(Exists(used + QStringLiteral(".zvi")));
    EXPECT_TRUE(Exists(videoOnly + QStringLiteral(".zvi"))) << "a video's preview is in use";
    EXPECT_FALSE(Exists(unused + QStringLiteral(".zvi")));
    EXPECT_FALSE(Exists(upperOfUsed + QStringLiteral(".zvi"))) << "names differing in case are other files";
    EXPECT_TRUE(Exists(shortName + QStringLiteral(".zvi")));
    EXPECT_TRUE(Exists(unused + QStringLiteral(".jpg")));
    // The two are the 'c' file and the 'A' file, both with the .zvi extension.
    EXPECT_EQ(outcome.DeletedFiles, 2);
    EXPECT_TRUE(outcome.Compacted);
    EXPECT_TRUE(outcome.CompactionError.isEmpty());
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_EQ(Titles(), test::OldTitles());
}

TEST_F(DataCompressionTest, IsPicNameUsedTellsCaseApart) {
    UsePicture(QStringLiteral("Mixed"));
    CDataCompression compression(*store, pictureFolder, cancel, {});
    // The lookup works on names loaded beforehand. Run is not called here, so the test has to load
    // them itself.
    compression.LoadUsedNames();
    EXPECT_TRUE(compression.IsPicNameUsed(QStringLiteral("Mixed")));
    EXPECT_FALSE(compression.IsPicNameUsed(QStringLiteral("mixed")));
    EXPECT_FALSE(compression.IsPicNameUsed(QStringLiteral("MIXED")));
}

TEST_F(DataCompressionTest, WithoutPictureRowsTheBarJumpsToHalfThenEndsAtTheFull) {
    WriteFile(DataCompressionName('d') + QStringLiteral(".zvi"));
    std::vector<int32_t> percents;
    bool started = false;
    const SCompressionOutcome outcome = Run(&percents, &started);
    // With no used names there is nothing to measure progress against, so the deleted file adds no
    // step of its own.
    EXPECT_EQ(percents, (std::vector<int32_t>{50, 100}));
    EXPECT_TRUE(started);
    EXPECT_EQ(outcome.DeletedFiles, 1);
}

TEST_F(DataCompressionTest, UsedFilesMoveTheBarTowardsHalf) {
    for (char c : {'e', 'f', 'g', 'h'}) {
        UsePicture(DataCompressionName(c));
        WriteFile(DataCompressionName(c) + QStringLiteral(".zvi"));
    }
    std::vector<int32_t> percents;
    Run(&percents);
    // Four used names share the first half, 12.5 each, so the last of them reaches 50. Stopping
    // here on a short list keeps front() and the size() - 2 index below within bounds.
    ASSERT_GE(percents.size(), 4u);
    EXPECT_EQ(percents.front(), 12);  // one of four used names: 12.5 shown as 12
    EXPECT_EQ(percents[percents.size() - 2], 50);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(DataCompressionTest, CancelledBeforeTheFilesNothingIsDeletedAndTheStoreIsNotCompacted) {
    // No row uses this file, so an uncancelled run would delete it; its survival shows that the
    // cancel was obeyed.
    WriteFile(DataCompressionName('i') + QStringLiteral(".zvi"));
    cancel = true;
    bool started = false;
    const SCompressionOutcome outcome = Run(nullptr, &started);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_FALSE(outcome.Compacted);
    EXPECT_FALSE(started);
    EXPECT_TRUE(Exists(DataCompressionName('i') + QStringLiteral(".zvi")));
}

TEST_F(DataCompressionTest, AFailedCompactionIsReportedNotHidden) {
    // Another connection reading: the compaction cannot take the store.
    sqlite3xx::SQLite3Database reader = test::OpenStoreFile();
    reader.BeginTransaction();
    // The statement must stay alive during Run: the open read is what keeps SQLite from rebuilding
    // the file.
    sqlite3xx::SQLite3Statement rows = reader.Query(QStringLiteral("SELECT Title FROM Goods"));
    const SCompressionOutcome outcome = Run();
    // The statement is released before the rollback and the close, since SQLite does not fully
    // close a connection that still has open statements.
    rows = sqlite3xx::SQLite3Statement();
    reader.RollbackTransaction();
    reader.Close();
    EXPECT_FALSE(outcome.Compacted);
    EXPECT_FALSE(outcome.CompactionError.isEmpty());
    EXPECT_EQ(Titles(), test::OldTitles());
}

TEST_F(DataCompressionTest, CompactionGivesBackTheFreePages) {
    std::vector<int64_t> rowIds;
    for (int i = 0; i < 200; ++i) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("bulk");
        // 200 goods of 2000 characters add about 400,000 characters, enough to fill many pages.
        goods.Description = QString(2000, QChar(u'x'));
        rowIds.push_back(store->InsertGoods(stockId, goods));
    }
    store->DeleteGoods(rowIds);
    // Measured after the delete, because SQLite normally keeps freed pages in the file. The drop
    // in size therefore comes from the compaction.
    const qint64 before = QFileInfo(test::StoreFilePath()).size();
    EXPECT_TRUE(Run().Compacted);
    EXPECT_LT(QFileInfo(test::StoreFilePath()).size(), before);
    EXPECT_EQ(Titles(), test::OldTitles());
}

}  // namespace
