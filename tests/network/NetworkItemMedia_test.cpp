// Item pictures, item videos and the picture space: which parameters each call sends (is_major, the
// picture id "0", the ids sent even when 0), the two multipart uploads without session_uid and lang, the
// item-picture upload's single renewal of an expired session, and the picture space's UTF-8 titles.

#include "ZopOperationsFixture.h"

#include "common/AppPathes.h"
#include "common/XException.h"
#include "support/TestRoot.h"

#include <QDir>

namespace {

using zoptest::Has;
using zoptest::Param;
using zoptest::Params;

// The replies here are canned, so they prove little by themselves. What counts is the request the
// marketplace recorded, which the tests read back through Calls() or, where the multipart body
// matters, through market.Requests().
class ItemMediaTest : public zoptest::ZopOperationsTest {
protected:
    void SetUp() override {
        ZopOperationsTest::SetUp();
        // The reply is picked by the method name alone and the parameters are ignored, so a wrong
        // or missing parameter does not change what this callback answers. Each test has to check
        // the recorded parameters itself.
        Answer([](const QString& method, const Params&) -> QByteArray {
            // One picture object serves the two link and the two upload replies, wrapped as
            // item_img or prop_img, so a test can expect id 9001 or the same url for either kind
            // of picture.
            const QByteArray image =
                "{\"id\":9001,\"url\":\"http://img.zanvel.example/i1/p.jpg\","
                "\"created\":\"2011-03-01 10:00:00\"}";
            if (method == u"zanvel.item.joint.img")
                return "{\"item_joint_img_response\":{\"item_img\":" + image + "}}";
            if (method == u"zanvel.item.joint.propimg")
                return "{\"item_joint_propimg_response\":{\"prop_img\":" + image + "}}";
            if (method == u"zanvel.item.img.upload")
                return "{\"item_img_upload_response\":{\"item_img\":" + image + "}}";
            if (method == u"zanvel.item.propimg.upload")
                return "{\"item_propimg_upload_response\":{\"prop_img\":" + image + "}}";
            if (method == u"zanvel.item.img.delete")
                return "{\"item_img_delete_response\":{\"item_img\":{\"id\":0}}}";
            if (method == u"zanvel.item.propimg.delete")
                return "{\"item_propimg_delete_response\":{\"prop_img\":{\"id\":0}}}";
            if (method == u"zanvel.item.video.upload")
                return "{\"item_video_upload_response\":{\"video\":{\"iid\":\"zv1\",\"num_iid\":1,\"id\":4}}}";
            if (method == u"zanvel.item.video.delete")
                return "{\"item_video_delete_response\":{\"video\":{\"iid\":\"zv1\",\"num_iid\":1}}}";
            if (method == u"zanvel.picture.upload")
                return "{\"picture_upload_response\":{\"picture\":{\"picture_id\":31,\"picture_path\":"
                       "\"http://img.zanvel.example/i2/s.jpg\",\"title\":\"t\"}}}";
            // A method without a branch above gets an empty object. A test for a further call
            // needs its own reply here before it can check any result fields.
            return "{}";
        });
        // Upload requests name this file as their path, so it has to be on disk before a test body
        // runs.
        picture = QDir(test::ProcessDataRoot()).filePath(QStringLiteral("media-picture.jpg"));
        // The explicit length is the 4 escaped bytes plus the 16 characters of the text, 20 in
        // all, and must change with the text. The space after the last escape also ends it: the
        // letter "a" directly behind it would be read as one more hex digit.
        test::WriteBytes(picture, QByteArray("\xFF\xD8\xFF\xE0 a small picture", 20));
    }

    // Names the item by iid alone, with num_iid 0 standing for "not given". The property flag also
    // decides whether a properties pair is filled in, so a main-picture request has none. Tests
    // overwrite single fields afterwards.
    ZopItemImageRequest Request(int32_t property, int32_t position, const char* id) const {
        ZopItemImageRequest request;
        request.iid = QStringLiteral("zv1");
        request.num_iid = 0;
        request.id = QString::fromUtf8(id);
        request.propertyPicture = property;
        request.position = position;
        request.path = picture;
        request.properties = property ? QStringLiteral("1627207:28320") : QString();
        return request;
    }

    QString picture;
};

TEST_F(ItemMediaTest, LinkingSendsIsMajorOnlyForMainPicturesAndNoIdZero) {
    // For a main picture, position 0 gives is_major "true" and positions 1 and 2 give "false"; a
    // property picture has no is_major even at position 0. The ids "" and "0" both count as no id,
    // while "552" and "77" are sent as they are.
    const struct {
        int32_t property;
        int32_t position;
        const char* id;
        const char* method;
        const char* isMajor;
        const char* sentId;
        const char* properties;
    } cases[] = {
        {0, 0, "", "zanvel.item.joint.img", "true", "<absent>", "<absent>"},
        {0, 2, "0", "zanvel.item.joint.img", "false", "<absent>", "<absent>"},
        {0, 1, "552", "zanvel.item.joint.img", "false", "552", "<absent>"},
        {1, 0, "0", "zanvel.item.joint.propimg", "<absent>", "<absent>", "1627207:28320"},
        {1, 3, "77", "zanvel.item.joint.propimg", "<absent>", "77", "1627207:28320"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.position << " " << c.id);
        ZopItemImageRequest request = Request(c.property, c.position, c.id);
        // Linking takes the address of a picture that is already on the server, so the local file
        // set by Request() is replaced. The address must come out unchanged as pic_path.
        request.path = QStringLiteral("http://img.zanvel.example/i1/linked.jpg");
        ZopItemImageResult result;
        QString code, message;
        controller->JointItemImage(request, result, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(result.id, QStringLiteral("9001"));
        // The newest recorded call is the one this row has just made, because the loop makes a
        // single call per row.
        const Params call = Calls().back();
        EXPECT_EQ(Param(call, "method"), QString::fromUtf8(c.method));
        EXPECT_EQ(Param(call, "is_major"), QString::fromUtf8(c.isMajor));
        EXPECT_EQ(Param(call, "id"), QString::fromUtf8(c.sentId));
        EXPECT_EQ(Param(call, "properties"), QString::fromUtf8(c.properties));
        EXPECT_EQ(Param(call, "position"), QString::number(c.position));
        EXPECT_EQ(Param(call, "pic_path"), QStringLiteral("http://img.zanvel.example/i1/linked.jpg"));
        EXPECT_EQ(Param(call, "iid"), QStringLiteral("zv1"));
        // Request() leaves num_iid at 0, which must drop the parameter rather than send "0".
        EXPECT_FALSE(Has(call, "num_iid"));
    }
}

TEST_F(ItemMediaTest, DeletingSendsTheIdAlwaysAndChoosesTheMethodByTheFlag) {
    for (const int32_t property : {0, 1}) {
        ZopItemImageRequest request = Request(property, 0, "0");
        // Turns round the defaults of Request(): the item is now named by num_iid alone, so the
        // checks below also show that an empty iid is left out.
        request.iid.clear();
        request.num_iid = 4455;
        ZopItemImageResult result;
        QString code, message;
        controller->DeleteItemImage(request, result, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        const Params call = Calls().back();
        EXPECT_EQ(Param(call, "method"),
                  property ? QStringLiteral("zanvel.item.propimg.delete") : QStringLiteral("zanvel.item.img.delete"));
        // Unlike linking, where "0" means no id, a delete passes the id on even when it is "0".
        EXPECT_EQ(Param(call, "id"), QStringLiteral("0"));
        EXPECT_FALSE(Has(call, "iid"));
        EXPECT_EQ(Param(call, "num_iid"), QStringLiteral("4455"));
        // For the property picture Request() did fill in a pair, so this shows that the delete
        // leaves it out on purpose and not because it was empty.
        EXPECT_FALSE(Has(call, "properties"));
    }
}

// The multipart uploads carry neither session_uid nor lang, even for a member with a user name; the
// signature covers exactly the text fields sent.
TEST_F(ItemMediaTest, UploadingAPictureSendsOnlyItsOwnFields) {
    LogIn();
    // The names are compared as a whole sequence, so each list must stand in the order in which
    // Params yields its entries, here alphabetical. Uploading differs from linking in two ways: at
    // position 2 is_major is missing instead of "false", and the id "0" is sent, while an empty id
    // is not.
    const struct {
        int32_t property;
        int32_t position;
        const char* id;
        std::vector<QString> names;
    } cases[] = {
        {0, 0, "", {"api_key", "format", "iid", "is_major", "method", "position", "session", "sign", "timestamp", "v"}},
        {0, 2, "0", {"api_key", "format", "id", "iid", "method", "position", "session", "sign", "timestamp", "v"}},
        {1,
         0,
         "",
         {"api_key", "format", "iid", "method", "position", "properties", "session", "sign", "timestamp", "v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.position << " " << c.id);
        ZopItemImageResult result;
        QString code, message;
        controller->UploadItemImage(Request(c.property, c.position, c.id), result, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        EXPECT_EQ(result.url, QStringLiteral("http://img.zanvel.example/i1/p.jpg"));
        // The raw request is taken instead of the parsed call because the test also needs the
        // names of the file parts, which DecodeMultipartFields returns separately from the text
        // fields.
        const test::SRecordedRequest request = market.Requests("/openapi/rest").back();
        std::vector<QString> files;
        const Params fields = test::DecodeMultipartFields(request, &files);
        std::vector<QString> names;
        for (const auto& [name, value] : fields)
            names.push_back(name);
        // Comparing the complete list catches an extra field as well as a missing one. This is
        // what proves that session_uid and lang stay out.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(files, std::vector<QString>{QStringLiteral("image")});
        EXPECT_EQ(Param(fields, "method"),
                  c.property ? QStringLiteral("zanvel.item.propimg.upload") : QStringLiteral("zanvel.item.img.upload"));
        EXPECT_EQ(Param(fields, "position"), QString::number(c.position));
        EXPECT_EQ(Param(fields, "session"), market.ValidSession());
        EXPECT_EQ(Param(fields, "v"), QStringLiteral("2.0"));
        // Whether the field may be there at all was settled by the name list above; these two
        // conditions only check the value where a row has the field.
        if (Has(fields, "is_major")) {
            EXPECT_EQ(Param(fields, "is_major"), QStringLiteral("true"));
        }
        if (Has(fields, "id")) {
            EXPECT_EQ(Param(fields, "id"), QStringLiteral("0"));
        }
    }
}

// An expired session during an item-picture upload is renewed once with the stored password hash and the
// upload resent once, re-signed with the new session; the hash reaches no log.
TEST_F(ItemMediaTest, AnExpiredSessionDuringAnUploadIsRenewedOnce) {
    LogIn();
    // Kept before the expiry so that the first upload can be shown to have gone out with the old
    // session and the second with a new one.
    const QString firstSession = controller->GetSessionId();
    market.ExpireSession();
    // The checks below use differences from these counts, since logging in above may already have
    // added requests of its own.
    const size_t loginsBefore = market.Count("/member/login.htm");
    const size_t uploadsBefore = Calls("zanvel.item.img.upload").size();

    ZopItemImageResult result;
    QString code, message;
    controller->UploadItemImage(Request(0, 0, ""), result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(market.Count("/member/login.htm") - loginsBefore, 1u);
    const std::vector<Params> uploads = Calls("zanvel.item.img.upload");
    // This must be an assertion that stops the test: the lines below index the list at
    // uploadsBefore, which would be out of range if no upload had been recorded. With none before,
    // index 0 is the refused upload and back() is index 1, the resent one.
    ASSERT_EQ(uploads.size() - uploadsBefore, 2u);
    EXPECT_EQ(Param(uploads[uploadsBefore], "session"), firstSession);
    EXPECT_EQ(Param(uploads.back(), "session"), market.ValidSession());
    // The session is among the signed fields, so a new session needs a new signature; an equal one
    // would mean that the old signature had been reused.
    EXPECT_NE(Param(uploads.back(), "sign"), Param(uploads[uploadsBefore], "sign"));

    // Each log is searched twice because its encoding is not assumed. In UTF-16 every character of
    // the hash takes two bytes, so a search of the plain bytes would miss it, and the other way
    // round.
    for (const QFileInfo& log : QDir(CAppPathes::instance().RootFolder).entryInfoList({QStringLiteral("*.log")})) {
        const QByteArray bytes = test::ReadBytes(log.absoluteFilePath());
        // The length argument counts 16-bit units, hence half the byte count; an odd last byte is
        // ignored.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        EXPECT_FALSE(text.contains(member.passwordHash)) << log.fileName().toStdString();
        EXPECT_FALSE(QString::fromLatin1(bytes).contains(member.passwordHash)) << log.fileName().toStdString();
    }

    // Expired again and the renewal fails: one login attempt, one resend, and the error reaches the caller.
    market.ExpireSession();
    // Scripts the login page to refuse, so the renewal itself fails while the session is still
    // expired.
    market.GetScript().loginAnswer = "fail|3501-密码错误";
    // New starting counts, because the first half of the test has already added a login and two
    // uploads.
    const size_t loginsThen = market.Count("/member/login.htm");
    const size_t uploadsThen = Calls("zanvel.item.img.upload").size();
    controller->UploadItemImage(Request(0, 0, ""), result, code, message);
    EXPECT_EQ(code, QStringLiteral("code:27,subcode:session-expired"));
    EXPECT_EQ(market.Count("/member/login.htm") - loginsThen, 1u);
    // The upload is resent even though the login failed, so there are two uploads, and no third
    // follows.
    EXPECT_EQ(Calls("zanvel.item.img.upload").size() - uploadsThen, 2u);
}

// A picture-space title goes out as UTF-8 and is signed as that same text, so that a character the ANSI
// code page lacks still passes the signature check; an expired session is not renewed here.
TEST_F(ItemMediaTest, PictureSpaceTitlesAreSentAndSignedAsUtf8) {
    LogIn();
    // The emoji lies outside the 16-bit range and takes two QChars, while "&" and "=" would be
    // escaped in a form-encoded body. In a multipart body they must arrive as they are.
    const QString title = QStringLiteral("春装新款 😀 ① &=");
    // The two titles differ by a suffix, so the checks below would notice if image_input_title and
    // title were swapped.
    ZopSpaceUploadRequest request{12, title, title + QStringLiteral(" 标题"), picture};
    ZopPictureResult result;
    QString code, message;
    controller->UploadPictureToSpace(request, result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(result.picture_id, 31);
    const test::SRecordedRequest sent = market.Requests("/openapi/rest").back();
    // Looks for the raw UTF-8 bytes in the body, which rules out both percent-encoding and a
    // conversion through a code page.
    EXPECT_TRUE(sent.body.contains(title.toUtf8()));
    std::vector<QString> files;
    const Params fields = test::DecodeMultipartFields(sent, &files);
    // The file part is called "img" here, whereas the item-picture upload calls it "image".
    EXPECT_EQ(files, std::vector<QString>{QStringLiteral("img")});
    EXPECT_EQ(Param(fields, "image_input_title"), title);
    EXPECT_EQ(Param(fields, "title"), title + QStringLiteral(" 标题"));
    EXPECT_EQ(Param(fields, "picture_category_id"), QStringLiteral("12"));
    EXPECT_EQ(Param(fields, "method"), QStringLiteral("zanvel.picture.upload"));
    EXPECT_FALSE(Has(fields, "session_uid"));
    EXPECT_FALSE(Has(fields, "lang"));

    market.ExpireSession();
    // Counted after the expiry and compared for equality below: the expired-session code must
    // reach the caller without a single login request.
    const size_t logins = market.Count("/member/login.htm");
    controller->UploadPictureToSpace(request, result, code, message);
    EXPECT_EQ(code, QStringLiteral("code:27,subcode:session-expired"));
    EXPECT_EQ(market.Count("/member/login.htm"), logins);
}

TEST_F(ItemMediaTest, VideoIdsAreSentEvenWhenZero) {
    ZopVideoResult result;
    QString code, message;
    // The initialiser sets iid, num_iid, video_id and id in that order. With all of them empty or
    // 0, only video_id is still sent when adding.
    controller->AddItemVideo(ZopItemVideoRequest{QString(), 0, 0, 0}, result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    Params call = Calls("zanvel.item.video.upload").back();
    EXPECT_EQ(Param(call, "video_id"), QStringLiteral("0"));
    EXPECT_FALSE(Has(call, "id"));
    EXPECT_FALSE(Has(call, "iid"));
    EXPECT_FALSE(Has(call, "num_iid"));

    // Four different values show that each field lands in its own parameter: 8 as num_iid, 66 as
    // video_id, 4 as id.
    controller->AddItemVideo(ZopItemVideoRequest{QStringLiteral("zv1"), 8, 66, 4}, result, code, message);
    call = Calls("zanvel.item.video.upload").back();
    EXPECT_EQ(Param(call, "video_id"), QStringLiteral("66"));
    EXPECT_EQ(Param(call, "id"), QStringLiteral("4"));
    EXPECT_EQ(Param(call, "iid"), QStringLiteral("zv1"));
    EXPECT_EQ(Param(call, "num_iid"), QStringLiteral("8"));

    // Deleting goes by id and not by video_id: the 66 set here must not be sent, while the id goes
    // out even as 0.
    controller->DeleteItemVideo(ZopItemVideoRequest{QString(), 0, 66, 0}, result, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    call = Calls("zanvel.item.video.delete").back();
    EXPECT_EQ(Param(call, "id"), QStringLiteral("0"));
    EXPECT_FALSE(Has(call, "video_id"));
    EXPECT_FALSE(Has(call, "iid"));
}

TEST_F(ItemMediaTest, AFailedUploadRaisesItsOwnTransportError) {
    // The status holds for every later gateway call in this test, so both uploads below meet it.
    market.GetScript().gatewayStatus = 500;
    ZopItemImageResult image;
    ZopPictureResult space;
    QString code, message;
    try {
        controller->UploadItemImage(Request(0, 0, ""), image, code, message);
        // Reached only when the upload returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_Update_Image"));
        EXPECT_EQ(e.Desc, QStringLiteral("Updating image failed becouse of wrong statua code 500"));
    }
    try {
        controller->UploadPictureToSpace(ZopSpaceUploadRequest{0, QString(), QString(), picture}, space, code, message);
        ADD_FAILURE() << "no exception";
    } catch (const CXException& e) {
        // Both uploads share the description text and differ in the code alone, so the code is
        // what tells a caller which upload failed. The texts are compared letter for letter.
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_UploadSpace_Image"));
        EXPECT_EQ(e.Desc, QStringLiteral("Updating image failed becouse of wrong statua code 500"));
    }
}

}  // namespace
