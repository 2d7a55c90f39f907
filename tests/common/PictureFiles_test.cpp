/*
 * Runs the picture file helpers on real files, with a fake store that holds how many rows name a
 * picture. The deletion tests plant a .zvi file in the member's images folder, set use counts and
 * then check both the returned value and the disk. Order matters in the tested code: an empty or
 * unusable name is turned away before the store is asked, which the fake's query counter shows.
 * The listing and format tests need no member or store and work in temporary folders.
 */
#include "common/PictureFiles.h"

#include "common/AppPathes.h"

#include "FakeServices.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// gtest builds the fixture anew for each test, so a log-out or a use count set in one test does
// not reach the next.
class PictureFiles : public testing::Test {
protected:
    void SetUp() override {
        imagesFolder = CAppPathes::instance().GetUserImagesFolder(services.member.nick);
        ASSERT_TRUE(QDir().mkpath(imagesFolder));
    }

    // The content is no real image: deletion goes by name and use count and does not look at the
    // bytes.
    QString MakePicture(const QString& name) {
        const QString path = imagesFolder + name + QStringLiteral(".zvi");
        test::WriteBytes(path, QByteArray("picture"));
        return path;
    }

    test::FakeServices services;
    QString imagesFolder;
};

TEST_F(PictureFiles, TheFileNameIsTheMembersPictureFolderNameAndExtension) {
    // ABC.zvi is not made first: the path comes back without the picture being there.
    EXPECT_EQ(GetGoodsPictureFile(QStringLiteral("seller"), QStringLiteral("ABC")),
              CAppPathes::instance().UsersFolder + QStringLiteral("seller/Images/ABC.zvi"));
}

TEST_F(PictureFiles, DeletesAPictureNoRowNamesAnyMore) {
    const QString used = MakePicture(QStringLiteral("USED"));
    const QString unused = MakePicture(QStringLiteral("UNUSED"));
    services.store.pictureUses[QStringLiteral("USED")] = 1;

    // A single use is enough to keep the file, and false reports that it was kept.
    EXPECT_FALSE(DeletePictureFileIfUnused(QStringLiteral("USED")));
    EXPECT_TRUE(QFile::exists(used));

    // UNUSED has no entry in the fake's map, which counts as zero uses. True does not prove that a
    // file went away, as the repeated call below shows.
    EXPECT_TRUE(DeletePictureFileIfUnused(QStringLiteral("UNUSED")));
    EXPECT_FALSE(QFile::exists(unused));
    // Already gone: the deletion is attempted all the same.
    EXPECT_TRUE(DeletePictureFileIfUnused(QStringLiteral("UNUSED")));
}

TEST_F(PictureFiles, AnEmptyNameDoesNotAskTheStore) {
    EXPECT_FALSE(DeletePictureFileIfUnused(QString()));
    EXPECT_FALSE(DeleteBackupPictureFileIfUnused(QString()));
    // The counter is what proves the early exit; a false result alone could also come from a store
    // that reported a use.
    EXPECT_EQ(services.store.useQueries, 0);
}

TEST_F(PictureFiles, ThePreviewCleanUpCountsOnlyVideoRows) {
    const QString onlyPictures = MakePicture(QStringLiteral("SHARED"));
    const QString preview = MakePicture(QStringLiteral("PREVIEW"));
    services.store.pictureUses[QStringLiteral("SHARED")] = 3;
    services.store.videoPreviewUses[QStringLiteral("PREVIEW")] = 1;

    // SHARED has three picture uses but no preview use, so this call deletes a file that
    // DeletePictureFileIfUnused would keep. The two functions ask for different counts and cannot
    // stand in for each other.
    EXPECT_TRUE(DeleteBackupPictureFileIfUnused(QStringLiteral("SHARED")));
    EXPECT_FALSE(QFile::exists(onlyPictures));
    EXPECT_FALSE(DeleteBackupPictureFileIfUnused(QStringLiteral("PREVIEW")));
    EXPECT_TRUE(QFile::exists(preview));
}

TEST_F(PictureFiles, RefusesNamesThatReachOutsideThePictureFolder) {
    // Files a crafted name would reach: one in the member folder, one beside the images folder.
    const QString memberFile =
        CAppPathes::instance().GetUserFolder(services.member.nick) + QStringLiteral("victim.zvi");
    // "../victim" joined to the images folder gives Images/../victim.zvi, which is this very file,
    // so a missing check would show as a real loss.
    test::WriteBytes(memberFile, QByteArray("keep"));
    const QString sub = imagesFolder + QStringLiteral("sub/");
    ASSERT_TRUE(QDir().mkpath(sub));
    test::WriteBytes(sub + QStringLiteral("x.zvi"), QByteArray("keep"));

    // Covers parent steps, both separators, a control character and an absolute path. "a..b" would
    // stay inside the folder, yet it is refused too: two dots in a row are enough.
    for (const QString& name :
         {QStringLiteral("../victim"), QStringLiteral(".."), QStringLiteral("sub/x"), QStringLiteral("sub\\x"),
          QStringLiteral("a..b"), QString::fromUtf16(u"x\u0001y"), QStringLiteral("/tmp/victim")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsUsablePictureName(name));
        EXPECT_FALSE(DeletePictureFileIfUnused(name));
        EXPECT_FALSE(DeleteBackupPictureFileIfUnused(name));
    }
    EXPECT_TRUE(QFile::exists(memberFile));
    EXPECT_TRUE(QFile::exists(sub + QStringLiteral("x.zvi")));
    // Seven names through two functions make fourteen calls, none of which got as far as the
    // store.
    EXPECT_EQ(services.store.useQueries, 0);

    // The counterpart: a check that refused every name would pass all of the above. 32 hex digits
    // must be accepted in either case.
    EXPECT_TRUE(IsUsablePictureName(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")));
    EXPECT_TRUE(IsUsablePictureName(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")));
}

TEST_F(PictureFiles, NothingIsDeletedWithoutALoggedInMember) {
    const QString path = MakePicture(QStringLiteral("UNUSED"));
    // The picture has no uses, so the missing member is the one thing that keeps it.
    services.LogOut();
    EXPECT_FALSE(DeletePictureFileIfUnused(QStringLiteral("UNUSED")));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(CollectPictureFiles, AppendsTheNamesOfTheFolder) {
    const QString folder = test::NewTempFolder() + QStringLiteral("pics");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/album.zvi")));  // a folder entry is listed too
    test::WriteBytes(folder + QStringLiteral("/a.zvi"), QByteArray("a"));
    test::WriteBytes(folder + QStringLiteral("/b.zvi"), QByteArray("b"));
    test::WriteBytes(folder + QStringLiteral("/notes.txt"), QByteArray("n"));
    test::WriteBytes(folder + QStringLiteral("/c.zvi.bak"), QByteArray("c"));

    // Filled beforehand to show that names are appended and the caller's list is not cleared: one
    // old entry and three found make the four below.
    QStringList withoutSeparator{QStringLiteral("kept")};
    CollectPictureFiles(folder, withoutSeparator);
    QStringList withSeparator;
    CollectPictureFiles(folder + u'/', withSeparator);

    ASSERT_EQ(withoutSeparator.size(), 4);
    EXPECT_EQ(withoutSeparator.first(), QStringLiteral("kept"));
    // Sorted before comparing, so the test does not depend on the order in which the folder is
    // listed.
    QStringList found = withoutSeparator.mid(1);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("a.zvi"), QStringLiteral("album.zvi"), QStringLiteral("b.zvi")}));
    withSeparator.sort();
    EXPECT_EQ(withSeparator, found);
}

TEST(CollectPictureFiles, AMissingFolderAddsNothing) {
    QStringList names{QStringLiteral("kept")};
    CollectPictureFiles(test::NewTempFolder() + QStringLiteral("missing"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
}

// Only the leading bytes decide, so the samples carry misleading names and some signatures are cut
// short or altered.
TEST(PictureFormatOfFile, TellsTheFormatByTheFirstBytesWhateverTheName) {
    const QString folder = test::NewTempFolder() + QStringLiteral("formats/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("folder.jpg")));
    struct SCase {
        const char* name;
        // Samples with an explicit length keep their zero bytes; without one, QByteArray stops at
        // the first zero. The GIF samples thus hold 7 bytes and the BMP sample 3, still enough to
        // be recognised.
        QByteArray bytes;
        EPictureFormat format;
        // Kept apart from the format because a recognised picture may still be turned down, as BMP
        // is.
        bool forTheMarketplace;
    };
    const SCase cases[] = {
        {"photo.zvi", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), EPictureFormat::Jpeg, true},
        {"notes.txt", QByteArray("\x89PNG\r\n\x1A\n\x00\x00", 10), EPictureFormat::Png, true},  // a PNG all the same
        {"old.gif", QByteArray("GIF87a\x01\x00"), EPictureFormat::Gif, true},
        {"new.gif", QByteArray("GIF89a\x01\x00"), EPictureFormat::Gif, true},
        {"scan.bmp", QByteArray("BM\x36\x00\x00\x00"), EPictureFormat::Bmp, false},
        {"notes.jpg", QByteArray("shopping list: tea"), EPictureFormat::None, false},  // a text named as a picture
        {"short.jpg", QByteArray("\xFF\xD8", 2), EPictureFormat::None, false},
        {"png-cut.png", QByteArray("\x89PNG\r\n", 6), EPictureFormat::None, false},
        {"gif-other.gif", QByteArray("GIF90a"), EPictureFormat::None, false},
        {"empty.png", QByteArray(), EPictureFormat::None, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QString::fromLatin1(c.name);
        test::WriteBytes(path, c.bytes);
        EXPECT_EQ(PictureFormatOfFile(path), c.format);
        EXPECT_EQ(IsMarketplacePictureFormat(PictureFormatOfFile(path)), c.forTheMarketplace);
    }
    // Unreadable is for a path that gives no bytes to judge, such as a missing file or a folder;
    // an empty file can be read and gives None.
    EXPECT_EQ(PictureFormatOfFile(folder + QStringLiteral("missing.jpg")), EPictureFormat::Unreadable);
    EXPECT_EQ(PictureFormatOfFile(folder + QStringLiteral("folder.jpg")), EPictureFormat::Unreadable);
    EXPECT_FALSE(IsMarketplacePictureFormat(EPictureFormat::Unreadable));
}

}  // namespace
