// A picture file that cannot be written during a goods download, against the stand-in: a disk without room
// (the kernel's full device standing at the picture's name) stops the run with the file and the disk's
// reason, keeping the goods stored before; a file that cannot be made for another reason (a folder in the
// way) fails the goods it belongs to with the file and the reason, never as a picture that failed to come.

#include "SyncFixture.h"

#include "common/ExceptionReport.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <set>

namespace live {

namespace {

class DownloadPictureFilesTest : public SyncTest {
protected:
    // The shop's goods and, for one of them, a picture name no other goods of the shop has: the goods
    // whose picture file is made unwritable, and the name of that file. The pictures are fetched once
    // here, so their files stand in the folder before the run, as after an earlier download.
    struct SAimedPicture {
        int64_t NumberId = 0;
        QString ServerId;
        QString Name;
    };
    SAimedPicture AimAtOnePicture(int goodsCount) {
        UseShop(goodsCount);
        QString code;
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        EXPECT_EQ(shop.size(), size_t(goodsCount));
        std::vector<std::set<QString>> names;
        for (const ZopItemIdRecord& item : shop) {
            const SDownloaded d = Download(item.iid, item.num_iid);
            std::set<QString> own;
            for (const SPicUnit& picture : d.pictures)
                own.insert(picture.Name);
            for (const SVideoUnit& video : d.videos)
                own.insert(video.VideoPreviewName);
            own.erase(QString());
            names.push_back(own);
        }
        for (size_t goods = 0; goods < names.size(); ++goods) {
            for (const QString& name : names[goods]) {
                bool shared = false;
                for (size_t other = 0; other < names.size(); ++other)
                    shared = shared || (other != goods && names[other].count(name) != 0);
                if (!shared)
                    return {shop[goods].num_iid, shop[goods].iid, name};
            }
        }
        ADD_FAILURE() << "every picture of the shop is shared by several goods";
        return {};
    }
    bool HasRow(const SAimedPicture& aimed) {
        SGoodsDownloadInfo info;
        return Store().GetGoodsDownloadInfo(aimed.ServerId, aimed.NumberId, info);
    }
    int32_t StoredRows() {
        int32_t rows = 0;
        QString code;
        for (const ZopItemIdRecord& item : ListShop(code)) {
            SGoodsDownloadInfo info;
            rows += Store().GetGoodsDownloadInfo(item.iid, item.num_iid, info) ? 1 : 0;
        }
        return rows;
    }
};

TEST_F(DownloadPictureFilesTest, AFullDiskUnderAPictureFileStopsTheRunWithTheFileAndTheDisksReason) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no full device";
    const SAimedPicture aimed = AimAtOnePicture(4);
    ASSERT_FALSE(aimed.Name.isEmpty());
    const QString path = GetGoodsPictureFile(kSeller, aimed.Name);
    ASSERT_TRUE(QFile::remove(path));
    // Every write through this name finds no room, as on a disk that is full.
    ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(path).constData()), 0);

    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    const QString result = run->ResultText();
    EXPECT_TRUE(result.contains(QDir::toNativeSeparators(path))) << result.toStdString();
    EXPECT_TRUE(result.contains(SystemErrorText(ENOSPC))) << result.toStdString();
    EXPECT_TRUE(result.contains(QString::fromUtf16(kStoreDiskFullText))) << result.toStdString();
    EXPECT_EQ(run->StatusText(), result);
    // The goods of the picture is not stored, nor any after it: the run did not go on failing goods after
    // goods. Those stored before keep their rows.
    EXPECT_FALSE(HasRow(aimed));
    EXPECT_LT(run->Processed.load(), run->Total.load());
    EXPECT_EQ(run->Failed.load(), 0);
    EXPECT_EQ(StoredRows(), run->Stored.load());
    // Nothing stands at the picture's name: a file cut short is never taken for the picture.
    EXPECT_FALSE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));

    // With room again, the next run stores every goods with the picture.
    auto again = MakeRun();
    ASSERT_TRUE(RunDownload(*again));
    EXPECT_TRUE(HasRow(aimed));
    EXPECT_EQ(StoredRows(), 4);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(DownloadPictureFilesTest, APictureFileThatCannotBeMadeFailsItsGoodsWithTheFileAndTheReason) {
    const SAimedPicture aimed = AimAtOnePicture(3);
    ASSERT_FALSE(aimed.Name.isEmpty());
    const QString path = GetGoodsPictureFile(kSeller, aimed.Name);
    ASSERT_TRUE(QFile::remove(path));
    // A folder stands where the picture's file goes: no write can make the file.
    ASSERT_TRUE(QDir().mkdir(path));

    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Processed.load(), 3);
    EXPECT_EQ(run->Stored.load(), 2);
    EXPECT_EQ(run->Failed.load(), 1);
    EXPECT_FALSE(HasRow(aimed));
    ASSERT_EQ(run->Results.RowCount(), 1);
    SDownloadResultEntry failure;
    ASSERT_TRUE(run->Results.EntryAtRow(0, failure));
    EXPECT_EQ(failure.NumberId, aimed.NumberId);
    EXPECT_TRUE(failure.Message.contains(QDir::toNativeSeparators(path))) << failure.Message.toStdString();
    EXPECT_TRUE(failure.Message.contains(SystemErrorText(EISDIR))) << failure.Message.toStdString();
    // Not told as a picture the marketplace failed to send.
    EXPECT_FALSE(failure.Message.contains(QStringLiteral("http"))) << failure.Message.toStdString();
    ASSERT_TRUE(QDir().rmdir(path));
}

}  // namespace

}  // namespace live
