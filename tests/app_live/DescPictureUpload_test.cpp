#include "DataServiceFixture.h"

#include "Network/HttpOp.h"
#include "app/core/WebKissPictures.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace live {

namespace {

const char* const kDescPicLiveNames[] = {"table back.jpg", "cell.png", "quoted.gif", "main.jpg", "single.png"};

class DescPictureLiveTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        images = CAppPathes::instance().GetUserImagesFolder(kSeller);
        images.chop(1);
        int n = 0;
        for (const char* name : kDescPicLiveNames) {
            // Small pictures of their own content each: 206, 216, 226, 236 and 246 bytes.
            test::WriteBytes(Path(name), QByteArrayLiteral("GIF89a") + QByteArray(200 + 10 * n, char('a' + n)));
            ++n;
        }
        QString html = QString::fromUtf8(test::ReadBytes(test::DataFile(QStringLiteral("descpic/pictures.html"))));
        original = html.replace(QStringLiteral("{IMAGES}"), images);
    }

    QString Path(const char* name) const { return images + u'/' + QString::fromUtf8(name); }
    SPictureRecord Row(const char* name) const {
        SPictureRecord row;
        user->GetPicturesDB()->GetPicFromMd5(GetFileMD5(Path(name)), row);
        return row;
    }
    // The description with each local reference replaced by its map row's address.
    QString Expected() const {
        QString expected = original;
        for (const char* name : kDescPicLiveNames)
            expected.replace(QString(QStringLiteral("file://") + Path(name)).replace(u' ', QStringLiteral("%20")),
                             Row(name).newpath);
        return expected;
    }

    QString images;
    QString original;
};

TEST_F(DescPictureLiveTest, PicturesGoToTheSpaceOnceAndAreReusedByTheirDigest) {
    CDescPictureUploader uploader;
    uploader.SetOptions(0, 1, 0);

    QString description = original;
    const SDescPictureRun first = uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), description);
    EXPECT_EQ(first.uploaded, 5);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 5u);
    EXPECT_GT(first.uploadedBytes, 1000u);

    // The description points at the stand-in's copies, each of which answers.
    EXPECT_EQ(description, Expected());
    EXPECT_FALSE(description.contains(u"file://"));
    CHttpOp http;
    for (const char* name : kDescPicLiveNames) {
        const SPictureRecord row = Row(name);
        EXPECT_GT(row.picture_id, 0) << name;
        EXPECT_EQ(row.usedtimes, 1) << name;
        EXPECT_EQ(row.oldpath, QFileInfo(Path(name)).canonicalFilePath());
        EXPECT_TRUE(row.newpath.startsWith(QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/imgextra/")))
            << row.newpath.toStdString();
        QByteArray body;
        int32_t status = 0;
        http.Get(row.newpath, QString(), body, status);
        EXPECT_EQ(status, 200) << name;
        EXPECT_EQ(body, test::ReadBytes(Path(name))) << name;
    }

    // The second run takes every copy again: checked, not sent, one use more.
    Sandbox().ClearRequests();
    QString second = original;
    const SDescPictureRun again = uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), second);
    EXPECT_EQ(again.uploaded, 0);
    EXPECT_EQ(again.reused, 5);
    EXPECT_TRUE(MethodRequests("zanvel.picture.upload").empty());
    EXPECT_EQ(MethodRequests("zanvel.picture.get").size(), 5u);
    EXPECT_EQ(second, description);
    for (const char* name : kDescPicLiveNames)
        EXPECT_EQ(Row(name).usedtimes, 2) << name;
}

TEST_F(DescPictureLiveTest, APictureTheSpaceNoLongerHasIsSentAgain) {
    CDescPictureUploader uploader;
    uploader.SetOptions(0, 1, 0);
    QString description = original;
    uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), description);
    const SPictureRecord gone = Row("main.jpg");
    ASSERT_GT(gone.picture_id, 0);

    QString code, message;
    WebKiss().DeleteSpacePictures(QString::number(gone.picture_id), code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_FALSE(uploader.IsSpacePictureAvailable(gone.picture_id));
    EXPECT_TRUE(uploader.IsSpacePictureAvailable(Row("cell.png").picture_id));

    // The same checks made beside the caller's own requests: the same answers in the order asked, in line
    // through the product server's transport and on the data service's second connection over plain
    // HTTP, there on the session the service holds when they start; a start before the last checks were
    // taken drops those.
    const int64_t kept = Row("cell.png").picture_id;
    for (const char* transport : {"3", "2"}) {
        UseNetworkType(transport);
        CDescPictureUploader checker;
        checker.StartSpaceChecks({kept});
        checker.StartSpaceChecks({gone.picture_id, kept, 0, gone.picture_id + 100000});
        EXPECT_EQ(checker.TakeSpaceChecks(), (std::vector<bool>{false, true, false, false})) << transport;
        EXPECT_TRUE(checker.TakeSpaceChecks().empty());
    }
    const std::vector<nlohmann::json> checks = MethodRequests("zanvel.picture.get");
    ASSERT_EQ(checks.size(), 4u);  // over plain HTTP; id 0 is never asked
    const std::string session = WebKiss().Controller().GetSessionId().toStdString();
    for (const nlohmann::json& check : checks)
        EXPECT_EQ(check["params"].value("session", std::string()), session);

    Sandbox().ClearRequests();
    QString again = original;
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), again);
    EXPECT_EQ(run.uploaded, 1);
    EXPECT_EQ(run.reused, 4);
    ASSERT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
    const SPictureRecord fresh = Row("main.jpg");
    EXPECT_NE(fresh.picture_id, gone.picture_id);
    EXPECT_EQ(fresh.usedtimes, 1);
    EXPECT_EQ(again, Expected());
    EXPECT_FALSE(again.contains(gone.newpath));
}

// The second connection exists only in the HTTP-only transport: through the product server the
// member's one login there stays the only one, and the checks go in line.
TEST_F(DescPictureLiveTest, TheChecksConnectionIsOfferedOnlyOverHttp) {
    UseNetworkType("2");
    CDescPictureUploader uploader;
    uploader.SetOptions(0, 1, 0);
    QString description = original;
    uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), description);
    const int64_t kept = Row("cell.png").picture_id;

    std::unique_ptr<IPictureCheckConnection> connection = WebKiss().OpenPictureCheckConnection();
    ASSERT_TRUE(connection);
    QString code, message;
    EXPECT_FALSE(connection->IsPictureDeleted(QString::number(kept), code, message));
    EXPECT_TRUE(WebKiss().IsSuccessCode(code)) << code.toStdString();
    // A session the service took later is the connection's once it takes it.
    const QString session = WebKiss().Controller().GetSessionId();
    WebKiss().Controller().SetSessionId(QStringLiteral("expired-session"));
    connection->TakeSession();
    connection->IsPictureDeleted(QString::number(kept), code, message);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    WebKiss().Controller().SetSessionId(session);
    connection->TakeSession();
    EXPECT_FALSE(connection->IsPictureDeleted(QString::number(kept), code, message));
    EXPECT_TRUE(WebKiss().IsSuccessCode(code));

    UseNetworkType("3");
    EXPECT_FALSE(WebKiss().OpenPictureCheckConnection());
}

TEST_F(DescPictureLiveTest, PicturesThatDoNotFitTheRemainingSpaceAreNotSent) {
    CDescPictureUploader uploader;
    // Room for the first picture in key order ("cell.png", 216 bytes) but not for the next ("main.jpg").
    uploader.SetOptions(0, 0, 300);
    QString description = original;
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), description);
    EXPECT_TRUE(run.spaceFull);
    EXPECT_EQ(run.uploaded, 1);
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
    EXPECT_EQ(uploader.GetRemainingSpace(), 300u - run.uploadedBytes);
    EXPECT_FALSE(Row("cell.png").newpath.isEmpty());
    EXPECT_TRUE(Row("main.jpg").newpath.isEmpty());
    // What was sent is in the description; the rest stays local.
    EXPECT_TRUE(description.contains(Row("cell.png").newpath));
    EXPECT_TRUE(description.contains(QStringLiteral("file://") + Path("main.jpg")));
}

TEST_F(DescPictureLiveTest, OnlyJpegPngAndGifFilesOfThePictureFoldersAreReadAndSent) {
    // Files of the member's own picture folder, told apart by their first bytes, not by their names.
    test::WriteBytes(Path("notes.txt"), QByteArrayLiteral("收货地址：杭州市 …"));
    test::WriteBytes(Path("fake.jpg"), QByteArrayLiteral("<html>not a picture</html>"));
    test::WriteBytes(Path("scan.bmp"), QByteArrayLiteral("BM") + QByteArray(60, 'b'));
    test::WriteBytes(Path("photo.txt"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p'));
    const auto local = [&](const char* name) { return QStringLiteral("file://") + Path(name); };
    QString description =
        QStringLiteral(
            "<p><img src=\"%1\"><img src=\"%2\"><img src=\"%3\"><img src=\"%4\">"
            "<img src=\"%5\"></p>")
            .arg(local("notes.txt"), local("cell.png"), local("fake.jpg"), local("scan.bmp"), local("photo.txt"));
    CDescPictureUploader uploader;
    uploader.SetOptions(0, 1, 0);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("描述图片"), description);

    EXPECT_EQ(run.uploaded, 2);
    EXPECT_EQ(run.failed, 0);
    const auto uploads = MethodRequests("zanvel.picture.upload");
    EXPECT_EQ(uploads.size(), 2u);
    const QStringList notPictures{local("notes.txt"), local("fake.jpg"), local("scan.bmp")};
    EXPECT_EQ(run.notPictures, notPictures);
    EXPECT_TRUE(run.refused.isEmpty());
    ASSERT_EQ(run.errors.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run.errors[i],
                  FormatStringText(&SStringTexts::PicMovePicFormatError, {QStringLiteral("描述图片"), notPictures[i]}));
        EXPECT_TRUE(run.errors[i].contains(u"JPG")) << run.errors[i].toStdString();
    }
    // The files that are no picture stay where the description had them, and nothing of them is mapped.
    for (const char* name : {"notes.txt", "fake.jpg", "scan.bmp"}) {
        EXPECT_TRUE(description.contains(local(name))) << name;
        EXPECT_TRUE(Row(name).newpath.isEmpty()) << name;
    }
    EXPECT_FALSE(description.contains(local("cell.png")));
    EXPECT_FALSE(description.contains(local("photo.txt")));
    EXPECT_FALSE(Row("photo.txt").newpath.isEmpty());
}

}  // namespace

}  // namespace live
