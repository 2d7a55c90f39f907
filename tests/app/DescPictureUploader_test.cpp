/*
 * Checks how the uploader keeps its picture map: finding a copy by content digest, inserting rows,
 * updating the use count and grouping writes in a transaction. No file is read and no service is
 * installed, since the calls work on digests and rows alone. A last test covers an uploader that
 * has no map.
 */
#include "app/core/dataservice/DescPictureUploader.h"

#include "common/AppPathes.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kUploaderNick = QStringLiteral("图片seller");
const QString kUploaderMd5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");

class DescPictureUploaderTest : public testing::Test {
protected:
    // The earlier members are removed before the folders are made and the map is opened; later,
    // the removal would hit the data this test is using.
    void SetUp() override {
        // A picture map an earlier test of the process filled would already know this test's copies.
        test::RemoveEarlierMembers();
        CAppPathes::instance().MakeSureAppFolders();
        pictures = std::make_unique<CPicturesDB>(kUploaderNick);
    }

    std::unique_ptr<CPicturesDB> pictures;
};

TEST_F(DescPictureUploaderTest, ACopyIsFoundByItsDigestOnlyWhenItHasAnAddressAndItsUsesAreCounted) {
    CDescPictureUploader uploader(pictures.get());
    SPictureRecord copy;
    EXPECT_FALSE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    // An empty digest finds nothing, like an unknown one.
    EXPECT_FALSE(uploader.FindSpaceCopy(QString(), copy));

    SPictureRecord record;
    record.picture_id = 7001;
    record.newpath = QStringLiteral("http://img.zanvel.example/imgextra/i2/1001/space.jpg");
    record.picmd5 = kUploaderMd5;
    record.usedtimes = 3;
    record.modifydate = QStringLiteral("2024-01-02");
    uploader.InsertPic(record);

    ASSERT_TRUE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    EXPECT_EQ(copy.newpath, record.newpath);
    EXPECT_EQ(copy.picmd5, kUploaderMd5);
    EXPECT_EQ(copy.usedtimes, 3);

    // The count is stored as given and not added to the old one: passing 4 turns 3 into 4, and the
    // date is replaced with it.
    uploader.UpdatePicUsedTimes(kUploaderMd5, 4, QStringLiteral("2024-03-04"));
    ASSERT_TRUE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    EXPECT_EQ(copy.usedtimes, 4);
    EXPECT_EQ(copy.modifydate, QStringLiteral("2024-03-04"));

    // A row without an address is no copy; nothing is written for it either.
    SPictureRecord bare;
    bare.picmd5 = QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f");
    uploader.InsertPic(bare);
    EXPECT_FALSE(uploader.FindSpaceCopy(bare.picmd5, copy));
}

TEST_F(DescPictureUploaderTest, AMapTransactionKeepsItsWritesOnlyWhenCommitted) {
    CDescPictureUploader uploader(pictures.get());
    SPictureRecord record;
    record.picture_id = 7002;
    record.newpath = QStringLiteral("http://img.zanvel.example/imgextra/i2/1001/batch.jpg");
    record.picmd5 = kUploaderMd5;
    SPictureRecord copy;
    {
        // The inner scope ends without Commit, so the destructor drops the insert. Until then the
        // uploader sees its own uncommitted row.
        CDescPictureUploader::CMapTransaction transaction(uploader);
        uploader.InsertPic(record);
        EXPECT_TRUE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    }
    EXPECT_FALSE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    {
        // The same row goes in again, which also shows that the dropped insert left nothing
        // behind; this time it survives the scope.
        CDescPictureUploader::CMapTransaction transaction(uploader);
        uploader.InsertPic(record);
        transaction.Commit();
    }
    EXPECT_TRUE(uploader.FindSpaceCopy(kUploaderMd5, copy));

    // Without a map there is nothing to begin or keep.
    CDescPictureUploader withoutMap(nullptr);
    CDescPictureUploader::CMapTransaction nothing(withoutMap);
    nothing.Commit();
}

TEST_F(DescPictureUploaderTest, WithoutAPictureMapNothingIsFoundOrRecorded) {
    CDescPictureUploader uploader(nullptr);
    SPictureRecord copy;
    EXPECT_FALSE(uploader.FindSpaceCopy(kUploaderMd5, copy));
    uploader.UpdatePicUsedTimes(kUploaderMd5, 1, QStringLiteral("2024-01-01"));
    // The writes have no map to go to and must simply return. The record is still the empty one,
    // as the lookup found nothing.
    uploader.InsertPic(copy);
    // Without a logged-in member the default uploader has no map either.
    CDescPictureUploader loggedIn;
    EXPECT_FALSE(loggedIn.FindSpaceCopy(kUploaderMd5, copy));
}

}  // namespace
