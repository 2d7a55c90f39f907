#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/PictureFileAccess.h"

#include "common/AppPathes.h"
#include "common/FileUtils.h"
#include "common/Md5.h"
#include "support/TestRoot.h"
#include "tests/app/DescPictureWebKiss.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture map, the image folder and the path checks must be given this same name, or a picture
// of the fixture would not count as the member's own.
const QString kDescPicNick = QStringLiteral("描述seller");

// Gives a test its own service object, an open picture map, the member's image folder and a folder
// outside it. Uploaders are built inside the tests on the raw pointer of the map, so the map has
// to outlive them.
class DescPictureUploadTest : public testing::Test {
protected:
    // The folders are made before the map is opened and the paths are taken. The session's chosen
    // files are cleared here as well as in TearDown, because they live outside the fixture and one
    // left over would let an outside path through.
    void SetUp() override {
        CAppPathes::instance().MakeSureAppFolders();
        pictures = std::make_unique<CPicturesDB>(kDescPicNick);
        images = CAppPathes::instance().GetUserImagesFolder(kDescPicNick);
        images.chop(1);  // without the trailing '/', as the fixtures join it
        outside = test::NewTempFolder();
        // The tests append "/name" themselves, so a trailing slash here would put "//" into the
        // references and break the exact string comparisons.
        if (outside.endsWith(u'/'))
            outside.chop(1);
        InstallWebKiss(&service);
        ClearSessionPictureFiles();
    }
    // The service is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed, or the global hook would point at a dead object.
    void TearDown() override {
        InstallWebKiss(nullptr);
        ClearSessionPictureFiles();
    }

    // A picture file with its own content; gives its path.
    QString Picture(const QString& path, int bytes = 64) {
        // The path's digest first keeps the contents apart however short the file.
        QByteArray content = QByteArrayLiteral("GIF89a") + Md5Hex(path.toUtf8()).toLatin1();
        // The prefix and digest take 6 + 32 = 38 bytes. The default of 64 is filled up with 26
        // 'x', and 40 still keeps the whole digest. Distinct contents matter because the map finds
        // pictures by digest: two equal files would share one row and one upload.
        content.resize(std::max<int>(bytes, int(content.size())), 'x');
        // Some tests place pictures in subfolders or in another member's folder, which need not
        // exist yet.
        QDir().mkpath(QFileInfo(path).path());
        test::WriteBytes(path, content.left(bytes));
        return path;
    }
    // The HTML files carry placeholders since the folders are known only at run time. Both values
    // go in without a trailing slash, so the fixture text has to supply it.
    QString Fixture(const QString& name) const {
        QString html = QString::fromUtf8(test::ReadBytes(test::DataFile(QStringLiteral("descpic/") + name)));
        return html.replace(QStringLiteral("{IMAGES}"), images).replace(QStringLiteral("{OUTSIDE}"), outside);
    }
    QString Local(const QString& path) const { return QStringLiteral("file://") + path; }

    // Looks the row up by the file's present content, not by its path, so the file must still
    // exist and be unchanged. The result of the lookup is dropped; a test that depends on the row
    // checks its fields.
    SPictureRecord Row(const QString& path) {
        SPictureRecord row;
        pictures->GetPicFromMd5(GetFileMD5(path), row);
        return row;
    }

    test::CDescPictureWebKiss service;
    std::unique_ptr<CPicturesDB> pictures;
    QString images;
    QString outside;
};

TEST_F(DescPictureUploadTest, EachPictureIsSentOnceAndTheDescriptionPointsAtTheCopies) {
    for (const char* name : {"table back.jpg", "cell.png", "quoted.gif", "main.jpg", "single.png"})
        Picture(images + u'/' + QString::fromUtf8(name));
    const QString original = Fixture(QStringLiteral("pictures.html"));
    CDescPictureUploader uploader(pictures.get());
    // Category 77 must reappear in each request. Space mode 1 leaves the space uncounted, so the
    // remaining space of 0 does not stop the uploads.
    uploader.SetOptions(77, 1, 0);

    QString description = original;
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("夏季新款"), description);
    EXPECT_EQ(run.uploaded, 5);  // main.jpg stands twice in the description
    EXPECT_EQ(run.reused, 0);
    EXPECT_EQ(run.failed, 0);
    EXPECT_TRUE(run.refused.isEmpty());
    ASSERT_EQ(service.uploads.size(), 5u);
    EXPECT_GT(run.uploadedBytes, 0u);

    // The expected text is built from the original by plain replacement, so the comparison also
    // proves that the markup around the references was not touched.
    QString expected = original;
    for (const char* name : {"table back.jpg", "cell.png", "quoted.gif", "main.jpg", "single.png"}) {
        const QString path = images + u'/' + QString::fromUtf8(name);
        const SPictureRecord row = Row(path);
        // Without a row the new address would be empty and the replacement below would be
        // meaningless, so the test stops here.
        ASSERT_NE(row.picture_id, 0) << name;
        EXPECT_EQ(row.usedtimes, 1);
        EXPECT_EQ(row.newpath, test::CDescPictureWebKiss::AddressOf(row.picture_id));
        EXPECT_EQ(row.modifydate, GetServerDateString());
        // Only "table back.jpg" has a space, which the HTML writes as %20. The replacement covers
        // every occurrence, so both references to main.jpg get the one address.
        expected.replace(Local(path).replace(u' ', QStringLiteral("%20")), row.newpath);
    }
    for (const ZopSpaceUploadRequest& request : service.uploads)
        EXPECT_EQ(request.picture_category_id, 77);
    EXPECT_EQ(description, expected);
    EXPECT_FALSE(description.contains(u"file://"));

    // The same description again: every picture comes from the map, nothing is sent.
    QString second = original;
    const SDescPictureRun again = uploader.UploadDescriptionPictures(QStringLiteral("夏季新款"), second);
    EXPECT_EQ(again.uploaded, 0);
    EXPECT_EQ(again.reused, 5);
    EXPECT_EQ(service.uploads.size(), 5u);
    // One check for each of the five pictures over both runs: the first run found no rows to ask
    // about, the second had to confirm each copy before using it.
    EXPECT_EQ(service.checkedIds.size(), 5u);
    EXPECT_EQ(second, expected);
    // The second run raises each count from 1 to 2.
    for (const char* name : {"table back.jpg", "cell.png", "quoted.gif", "main.jpg", "single.png"})
        EXPECT_EQ(Row(images + u'/' + QString::fromUtf8(name)).usedtimes, 2) << name;
}

TEST_F(DescPictureUploadTest, ADescriptionWithoutLocalPicturesIsLeftAlone) {
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    // The entity and the web address would show a change if the HTML were parsed and written out
    // again: the text must come back character for character.
    const QString original = QStringLiteral("<p>只有文字 &amp; <img src=\"http://img.zanvel.example/a.jpg\"></p>");
    QString description = original;
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(description, original);
    EXPECT_EQ(run.uploaded + run.reused + run.failed, 0);
    EXPECT_TRUE(service.uploads.empty());
}

TEST_F(DescPictureUploadTest, FilesOutsideTheMembersFoldersAreNeitherReadNorSent) {
    const QString own = Picture(images + QStringLiteral("/own.jpg"));
    // The outside files really exist, so their refusal comes from the folder check and not from a
    // failed read.
    const QString outsideFile = Picture(outside + QStringLiteral("/outside.jpg"));
    Picture(CAppPathes::instance().RootFolder + QStringLiteral("outside.jpg"));  // where "../../../" leads
    Picture(outside + QStringLiteral("/chosen.jpg"));
    // The link's own path lies in the image folder but its target does not. A check of the path's
    // text alone would let it pass.
    ASSERT_TRUE(QFile::link(outsideFile, images + QStringLiteral("/link.jpg")));
    const QString original = Fixture(QStringLiteral("escapes.html"));

    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    QString description = original;
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);

    ASSERT_EQ(service.uploads.size(), 1u);
    // The request names the resolved path, the one that was checked, rather than the spelling in
    // the description.
    EXPECT_EQ(service.uploads[0].filePath, QFileInfo(own).canonicalFilePath());
    // Refused references are reported as they are written in the description, unresolved and in a
    // fixed order. The one with "../" keeps its dots, and the link appears under its own name.
    EXPECT_EQ(run.refused, (QStringList{Local(outside + QStringLiteral("/outside.jpg")),
                                        Local(images + QStringLiteral("/../../../outside.jpg")),
                                        Local(images + QStringLiteral("/link.jpg")),
                                        Local(outside + QStringLiteral("/chosen.jpg"))}));
    // The refused references stay in the description as they were; a plain path is no local picture.
    QString expected = original;
    // Only the member's own picture was sent, so this is the single replacement.
    expected.replace(Local(own), Row(own).newpath);
    EXPECT_EQ(description, expected);
    EXPECT_TRUE(description.contains(QStringLiteral("<img src=\"") + outside + QStringLiteral("/outside.jpg\">")));
}

TEST_F(DescPictureUploadTest, AFileTheSellerChoseInThisSessionMayBeSentFromAnywhere) {
    const QString chosen = Picture(outside + QStringLiteral("/chosen.jpg"));
    // The path is allowed with "/./" in it while the description uses the plain form, so the two
    // must be compared after normalising.
    AllowSessionPictureFile(outside + QStringLiteral("/./chosen.jpg"));
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    // The reference stands in a background attribute of a div, so references are not looked for in
    // img tags alone.
    QString description = QStringLiteral("<div background=\"file://%1\">x</div>").arg(chosen);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(run.uploaded, 1);
    EXPECT_TRUE(run.refused.isEmpty());
    EXPECT_EQ(description, QStringLiteral("<div background=\"%1\">x</div>").arg(Row(chosen).newpath));

    // Clearing the session withdraws the permission at once: the file still exists, but resolving
    // it now gives an empty path.
    ClearSessionPictureFiles();
    EXPECT_EQ(ResolveAllowedPictureFile(kDescPicNick, chosen), QString());
}

TEST_F(DescPictureUploadTest, TheMembersFoldersAreCheckedAfterResolvingLinksAndDots) {
    const QString own = Picture(images + QStringLiteral("/sub/own.jpg"));
    const QString backup =
        Picture(CAppPathes::instance().GetUserImagesBackupFolder(kDescPicNick) + QStringLiteral("b.jpg"));
    const QString ads = Picture(CAppPathes::instance().GetUserAdsFolder(kDescPicNick) + QStringLiteral("ad.jpg"));
    const QString other =
        Picture(CAppPathes::instance().GetUserImagesFolder(QStringLiteral("other")) + QStringLiteral("o.jpg"));
    // This link runs the other way from the one in the refusal test: its path is outside and its
    // target inside, and the target decides.
    ASSERT_TRUE(QFile::link(images, outside + QStringLiteral("/images-link")));
    // Each path is judged by where it ends up. For example, "/../../other/Images/o.jpg" climbs
    // from the image folder past the member's folder and comes down in another member's, so it is
    // refused although it starts with the right prefix.
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {own, true},
        {images + QStringLiteral("/sub/../sub/own.jpg"), true},
        {backup, true},
        {ads, true},
        {outside + QStringLiteral("/images-link/sub/own.jpg"), true},  // a link into the folder leads inside
        {other, false},                                                // another member's pictures
        {images + QStringLiteral("/../../other/Images/o.jpg"), false},
        {images + QStringLiteral("Extra/x.jpg"), false},  // a sibling whose name only begins alike
        {QStringLiteral("sub/own.jpg"), false},           // relative
        {QString(), false},
    };
    for (const auto& c : cases) {
        const QString resolved = ResolveAllowedPictureFile(kDescPicNick, c.path);
        // An empty result is the only sign of refusal, so the test needs no more than whether a
        // path came back. The path is printed to show which case failed.
        EXPECT_EQ(!resolved.isEmpty(), c.allowed) << c.path.toStdString();
    }
    // A missing file of the folder is handed on, so that reading it reports it missing.
    EXPECT_EQ(ResolveAllowedPictureFile(kDescPicNick, images + QStringLiteral("/gone.jpg")),
              images + QStringLiteral("/gone.jpg"));
    // A member name that is itself a step up the folder tree must not widen the allowed area; even
    // an existing picture gets an empty path.
    EXPECT_EQ(ResolveAllowedPictureFile(QStringLiteral(".."), own), QString());
}

// A refused file is listed in the run and the work goes on, but a file that may be read and cannot
// be ends the whole call with an exception. The resolver lets gone.jpg through for this reason, as
// the previous test shows.
TEST_F(DescPictureUploadTest, AMissingPictureOfTheMembersFolderRaisesTheFileError) {
    CDescPictureUploader uploader(pictures.get());
    QString description = QStringLiteral("<img src=\"file://%1/gone.jpg\">").arg(images);
    EXPECT_THROW(uploader.UploadDescriptionPictures(QStringLiteral("t"), description), CXException);
}

TEST_F(DescPictureUploadTest, OnlyAConfirmedPictureCountsAsAvailable) {
    CDescPictureUploader uploader(pictures.get());
    using C = test::CDescPictureWebKiss::ECheck;
    // The answers are set by picture id. An id that is not listed counts as present, which the
    // reuse test relies on when it erases an entry.
    service.checks = {{11, C::Present}, {12, C::Deleted}, {13, C::Failed}, {14, C::Throws}};
    EXPECT_TRUE(uploader.IsSpacePictureAvailable(11));
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(12));
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(13));  // the service did not answer: unknown
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(14));
    // Zero means that no picture id is known, so there is nothing the space could confirm.
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(0));
    // Through a stand-in service the checks of a batch are made in line, with the same outcomes in order.
    uploader.StartSpaceChecks({11, 12, 13, 14, 0});
    // Five ids give five results at the same positions, the zero id included, so a caller can
    // match them by index. An answer that fails or throws takes its place as false and does not
    // cut the batch short.
    EXPECT_EQ(uploader.TakeSpaceChecks(), (std::vector<bool>{true, false, false, false, false}));
    // Taking the results empties the batch; a second call gets nothing rather than the old
    // answers.
    EXPECT_TRUE(uploader.TakeSpaceChecks().empty());
    // With no test service installed the picture is not confirmed, and a batch still returns one
    // entry for its one id.
    InstallWebKiss(nullptr);
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(11));
    uploader.StartSpaceChecks({11});
    EXPECT_EQ(uploader.TakeSpaceChecks(), std::vector<bool>{false});
}

TEST_F(DescPictureUploadTest, ACopyIsReusedOnlyWhileTheSpaceConfirmsIt) {
    const QString path = Picture(images + QStringLiteral("/reuse.jpg"));
    const QString md5 = GetFileMD5(path);
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    // The row is written by hand as if the file had been sent before, with 4 uses and an old date,
    // so later changes to it are easy to see.
    SPictureRecord row;
    row.picture_id = 900;
    row.oldpath = path;
    row.newpath = test::CDescPictureWebKiss::AddressOf(900);
    row.picmd5 = md5;
    row.usedtimes = 4;
    row.modifydate = QStringLiteral("2020-01-01");
    pictures->InsertPic(row);

    using C = test::CDescPictureWebKiss::ECheck;
    SPictureRecord found;
    EXPECT_EQ(uploader.FindReusablePicture(md5, found), ESpaceCopy::Reusable);
    EXPECT_EQ(found.newpath, row.newpath);
    // Finding a copy does not count as a use. The count rises only when a description takes the
    // copy.
    EXPECT_EQ(found.usedtimes, 4);

    // An unanswered check neither reuses the copy nor forgets it, and the space may still hold it: in a
    // description it is not sent again either, and the description keeps the file.
    for (const C check : {C::Failed, C::Throws}) {
        service.checks[900] = check;
        EXPECT_EQ(uploader.FindReusablePicture(md5, found), ESpaceCopy::Unchecked);
        // The record still held the copy from the successful call above, so it must be emptied: a
        // caller that overlooked the result would otherwise use an unconfirmed address.
        EXPECT_EQ(found.picture_id, 0);
        EXPECT_EQ(found.newpath, QString());
        EXPECT_EQ(Row(path).picture_id, 900);
        QString description = QStringLiteral("<img src=\"file://%1\">").arg(path);
        const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
        EXPECT_EQ(run.uploaded, 0);
        // The picture is counted as unchecked, neither uploaded nor failed, so the caller can tell
        // that a later run may still settle it.
        EXPECT_EQ(run.unchecked, 1);
        EXPECT_TRUE(service.uploads.empty());
        EXPECT_EQ(description, QStringLiteral("<img src=\"file://%1\">").arg(path));
        EXPECT_EQ(Row(path).picture_id, 900);
        EXPECT_EQ(Row(path).usedtimes, 4);
    }

    // Answered again, the copy is taken.
    service.checks.erase(900);
    QString description = QStringLiteral("<img src=\"file://%1\">").arg(path);
    SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(run.reused, 1);
    EXPECT_EQ(run.uploaded, 0);
    EXPECT_EQ(description, QStringLiteral("<img src=\"%1\">").arg(row.newpath));
    // The two unanswered rounds left the count at 4, so this first real use makes it 5.
    EXPECT_EQ(Row(path).usedtimes, 5);

    // A copy the space reports deleted is removed from the map, and the file is sent again.
    service.checks[900] = C::Deleted;
    description = QStringLiteral("<img src=\"file://%1\">").arg(path);
    run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(run.uploaded, 1);
    EXPECT_EQ(run.unchecked, 0);
    // The service numbers its uploads from 5001, and this is the first one in the test.
    EXPECT_EQ(description, QStringLiteral("<img src=\"%1\">").arg(test::CDescPictureWebKiss::AddressOf(5001)));
    EXPECT_EQ(Row(path).picture_id, 5001);
    // The new copy starts its own count at 1; the 5 uses of the deleted copy are not carried over.
    EXPECT_EQ(Row(path).usedtimes, 1);
}

// No answer from the address is no word that the copy is gone: the row stays and nothing is sent.
TEST_F(DescPictureUploadTest, AMapRowKnownOnlyByItsAddressIsKeptWhenTheAddressGivesNoAnswer) {
    const QString path = Picture(images + QStringLiteral("/addressonly.jpg"));
    // The picture id is left unset, so the space cannot be asked by id and only the address can be
    // tried.
    SPictureRecord row;
    row.oldpath = path;
    row.newpath = QStringLiteral("http://127.0.0.1:9/imgextra/gone.jpg");  // the discard port: nothing answers
    row.picmd5 = GetFileMD5(path);
    row.usedtimes = 2;
    pictures->InsertPic(row);
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    SPictureRecord found;
    EXPECT_EQ(uploader.FindReusablePicture(row.picmd5, found), ESpaceCopy::Unchecked);
    EXPECT_TRUE(found.newpath.isEmpty());
    QString description = QStringLiteral("<img src=\"file://%1\">").arg(path);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(run.unchecked, 1);
    EXPECT_TRUE(service.uploads.empty());
    SPictureRecord after;
    // The row is read directly from the map, because the uploader would not hand out a copy it
    // could not confirm.
    ASSERT_TRUE(pictures->GetPicFromMd5(row.picmd5, after));
    EXPECT_EQ(after.newpath, row.newpath);
    EXPECT_EQ(after.usedtimes, 2);
    // No id means no check through the service, which shows that the result came from trying the
    // address.
    EXPECT_TRUE(service.checkedIds.empty());
}

TEST_F(DescPictureUploadTest, APictureLargerThanTheRemainingSpaceIsNotSent) {
    const QString path = Picture(images + QStringLiteral("/big.jpg"), 150);
    CDescPictureUploader uploader(pictures.get());
    SPictureRecord record;
    record.oldpath = path;
    uint32_t size = 0;

    // Mode 0 counts the space: 150 bytes do not fit into 100, so the picture is turned away before
    // any request is made and the remaining space stays at 100.
    uploader.SetOptions(0, 0, 100);
    EXPECT_EQ(uploader.UploadPicture(QStringLiteral("t"), record, size, 0), PictureSpaceFull);
    EXPECT_TRUE(service.uploads.empty());
    EXPECT_EQ(record.newpath, QString());
    EXPECT_EQ(uploader.GetRemainingSpace(), 100u);

    // Space mode 1 does not count the space.
    uploader.SetOptions(0, 1, 100);
    EXPECT_EQ(uploader.UploadPicture(QStringLiteral("t"), record, size, 0), PictureUploaded);
    EXPECT_EQ(size, 150u);
    EXPECT_EQ(uploader.GetRemainingSpace(), 100u);

    // Room enough: sent and counted down.
    uploader.SetOptions(0, 2, 1000);
    // The successful upload filled in the record, so a fresh one is used; only the source path has
    // to be set.
    record = SPictureRecord();
    record.oldpath = path;
    EXPECT_EQ(uploader.UploadPicture(QStringLiteral("t"), record, size, 0), PictureUploaded);
    // Mode 2 counts the space too: 1000 - 150 = 850.
    EXPECT_EQ(uploader.GetRemainingSpace(), 850u);
    EXPECT_EQ(service.uploads.size(), 2u);

    // In a description the cycle stops at the first picture that does not fit.
    const QString small = Picture(images + QStringLiteral("/small.jpg"), 40);
    const QString big2 = Picture(images + QStringLiteral("/big2.jpg"), 150);
    uploader.SetOptions(0, 0, 100);
    // The large picture comes first. The small one has 40 bytes and would fit into the 100 left,
    // but it is not tried once the run has stopped.
    QString description =
        QStringLiteral("<img src=\"file://%1\"><img src=\"file://%2\"><img src=\"file://%3\">").arg(big2, small, path);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_TRUE(run.spaceFull);
    // Still the two single uploads from above; the description added none.
    EXPECT_EQ(service.uploads.size(), 2u);
    EXPECT_TRUE(description.contains(QStringLiteral("file://") + big2));
}

TEST_F(DescPictureUploadTest, UploadFailuresAreToldApartByTheirMessage) {
    const QString path = Picture(images + QStringLiteral("/fail.jpg"));
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    // The whole message decides, ignoring case. The second row differs from the first in case only
    // and still means a full space, while the third has one trailing blank and is an ordinary
    // failure. The last row throws, which must come back as a result and not reach the caller.
    const struct {
        const char* code;
        const char* message;
        bool throws;
        int32_t result;
    } cases[] = {
        {"code:15,subcode:isp.remote-service-error", "Remote service error:PICTURE_OVER_AVAILSPACE:null", false,
         PictureSpaceFull},
        {"code:15,subcode:isp.remote-service-error", "remote service error:picture_over_availspace:NULL", false,
         PictureSpaceFull},
        {"code:15,subcode:isp.remote-service-error", "Remote service error:PICTURE_OVER_AVAILSPACE:null ", false,
         PictureUploadFailed},
        {"code:41,subcode:isv.invalid-parameter:img", "上传的文件不是图片", false, PictureUploadFailed},
        {"1000", "", true, PictureUploadFailed},
    };
    for (const auto& c : cases) {
        service.uploadCode = QString::fromUtf8(c.code);
        service.uploadMessage = QString::fromUtf8(c.message);
        service.uploadThrows = c.throws;
        // A new record for each case, so that an empty address proves this upload wrote none.
        SPictureRecord record;
        record.oldpath = path;
        uint32_t size = 0;
        EXPECT_EQ(uploader.UploadPicture(QStringLiteral("t"), record, size, 0), c.result) << c.message;
        EXPECT_EQ(record.newpath, QString());
        // A call that threw brought no answer, so there is no message to compare in that case.
        if (!c.throws) {
            EXPECT_EQ(uploader.GetLastServiceError(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(DescPictureUploadTest, TheRequestCarriesTheTitleWithItsIndexAndTheDecodedFileName) {
    const QString path = Picture(images + QStringLiteral("/春 装.jpg"));
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(31, 1, 0);
    SPictureRecord record;
    record.oldpath = path;
    uint32_t size = 0;
    // Index 0 leaves the title bare, and a higher index is appended after an underscore, as with
    // "_3" for the second request.
    ASSERT_EQ(uploader.UploadPicture(QStringLiteral("夏季新款"), record, size, 0), PictureUploaded);
    ASSERT_EQ(uploader.UploadPicture(QStringLiteral("夏季新款"), record, size, 3), PictureUploaded);
    ASSERT_EQ(service.uploads.size(), 2u);
    EXPECT_EQ(service.uploads[0].title, QStringLiteral("夏季新款"));
    EXPECT_EQ(service.uploads[1].title, QStringLiteral("夏季新款_3"));
    EXPECT_EQ(service.uploads[0].image_input_title, QStringLiteral("春 装.jpg"));
    EXPECT_EQ(service.uploads[0].picture_category_id, 31);

    // An escaped reference is read from the decoded path.
    EXPECT_EQ(LocalPathOfFileUrl(QStringLiteral("FILE:///srv/%E6%98%A5%20%E8%A3%85.jpg")),
              QStringLiteral("/srv/春 装.jpg"));
    // Unescaped characters are taken as they are, and an address with another scheme gives an
    // empty path.
    EXPECT_EQ(LocalPathOfFileUrl(QStringLiteral("file:///srv/春装.jpg")), QStringLiteral("/srv/春装.jpg"));
    EXPECT_EQ(LocalPathOfFileUrl(QStringLiteral("http://srv/a.jpg")), QString());
    EXPECT_TRUE(IsLocalFileUrl(QStringLiteral("File:///x")));
    // Two slashes make "x" a host name with no path after it. Only a third slash makes the
    // reference a local file, whatever the case of the scheme.
    EXPECT_FALSE(IsLocalFileUrl(QStringLiteral("file://x")));
    EXPECT_EQ(GetFileSize64(path), 64u);
    // A missing file has size 0, the same as an empty one, so the size alone does not tell whether
    // a file exists.
    EXPECT_EQ(GetFileSize64(images + QStringLiteral("/none.jpg")), 0u);
}

TEST_F(DescPictureUploadTest, TwoReferencesToOneFileContentShareOneUpload) {
    const QString first = Picture(images + QStringLiteral("/same.jpg"));
    const QString copy = images + QStringLiteral("/copy.jpg");
    // A byte-for-byte copy has the same digest under another name, so the second reference must
    // find what the first one sent.
    ASSERT_TRUE(QFile::copy(first, copy));
    CDescPictureUploader uploader(pictures.get());
    uploader.SetOptions(0, 1, 0);
    QString description = QStringLiteral("<img src=\"file://%1\"><img src=\"file://%2\">").arg(first, copy);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("t"), description);
    EXPECT_EQ(service.uploads.size(), 1u);
    EXPECT_EQ(run.uploaded, 1);
    const QString address = test::CDescPictureWebKiss::AddressOf(5001);
    // The single argument fills both places, so the two different references have to end at the
    // same address.
    EXPECT_EQ(description, QStringLiteral("<img src=\"%1\"><img src=\"%1\">").arg(address));
}

}  // namespace
