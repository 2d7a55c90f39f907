// A multipart upload through the communicator into the stand-in's picture space: the file arrives byte
// for byte (read back from the picture host), with the signed text fields the gateway checks.

#include "Network/NetworkController.h"

#include "platform/AnsiCodec.h"
#include "support/SandboxProcess.h"
#include "support/TestRoot.h"

#include "LiveMarketplace.h"

#include <gtest/gtest.h>

namespace {

using live::LiveTest;
using live::RequestsTo;

// The empty subclass gives these tests a suite name of their own while the sandbox reset, hooks
// and settings of LiveTest still run around each one.
class LiveMultipart : public LiveTest {};

// A picture with bytes of every value after its end, so any change on the way shows.
QByteArray PictureWithEveryByte() {
    QByteArray bytes = test::ReadBytes(QFileInfo(test::SandboxProcess::DemoDataFile()).absolutePath() +
                                       QStringLiteral("/pictures/mug.png"));
    // Appends 40 × 256 = 10240 bytes. Zero, CR and LF are among them, so text conversion, or a cut
    // at the first zero, would change the size or the content.
    for (int round = 0; round < 40; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    return bytes;
}

TEST_F(LiveMultipart, AnUploadArrivesByteForByte) {
    CNetworkController controller;
    ASSERT_EQ(
        controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false, nullptr),
        0);
    const QByteArray content = PictureWithEveryByte();
    // Guards the input itself: had the picture not been read, the appended bytes alone would still
    // make the round trip and the comparison at the end would pass.
    ASSERT_TRUE(content.startsWith("\x89PNG"));
    const QString file = test::NewTempFolder() + QStringLiteral("upload.png");
    test::WriteBytes(file, content);

    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    ZopMultipartParams fields;
    fields[QStringLiteral("v")] = "2.0";
    fields[QStringLiteral("api_key")] = platform::ToAnsi(live::kAppKey);
    fields[QStringLiteral("format")] = "json";
    fields[QStringLiteral("method")] = platform::ToAnsi(cfg->ZOPServer.ZOPPictureUpLoad);
    fields[QStringLiteral("picture_category_id")] = "601";
    fields[QStringLiteral("title")] = "upload";
    // Signing comes after the last text field is set, because a field added or changed later would
    // not be covered by the signature.
    controller.ResignMultipartParams(fields);

    QByteArray response;
    int32_t status = 0;
    controller.GetCommunicator().PostFileByMultiPart(cfg->ZOPServer.ServerUrl, cfg->ZOPServer.ExtraHeader,
                                                     cfg->ZOPServer.ZOPUploadToSpaceImgName, file, fields, response,
                                                     status, nullptr, nullptr);
    // Status 200 shows only that the HTTP exchange worked. Whether the gateway took the picture is
    // told by the code parsed from the body, where "1000" means success.
    ASSERT_EQ(status, 200);
    ZopPictureResult picture;
    QString code, message;
    controller.GetConverter().ParsePictureUpload(QString::fromUtf8(response), picture, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(picture.sizes, content.size());

    // The last gateway request is the upload, since whatever the login sent came before it.
    const auto upload = RequestsTo("/openapi/rest").back();
    ASSERT_EQ(upload["files"].size(), 1u);
    EXPECT_EQ(upload["files"][0]["field"], "img");
    // The form's file name differs from the local one, upload.png, so the name sent does not
    // follow the file on disk.
    EXPECT_EQ(upload["files"][0]["filename"], "upload.jpg");

    const QString downloaded = test::NewTempFolder() + QStringLiteral("back.png");
    controller.DownloadImage(picture.picture_path, downloaded);
    const QByteArray back = test::ReadBytes(downloaded);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of more than ten
    // thousand bytes.
    EXPECT_TRUE(back == content) << back.size() << " bytes came back of " << content.size();
}

}  // namespace
