// Pictures: uploads through the gateway (multipart, signed over the text parts) and the picture host
// that serves them.

#include "SandboxTest.h"

using sandboxtest::CommonParams;
using sandboxtest::Params;
using sandboxtest::Sign;

namespace {

// Sends pictures through the gateway's upload methods and fetches them back from the picture host.
// Upload builds and signs the multipart request and returns the parsed answer; HostPath turns the
// address in that answer into a path the same client can get. The quota tests add the control
// interface, which sets a member's picture space, and the usage question, which reads back what is
// left after an upload or a deletion. The picture they share is just the 8-byte PNG signature and
// 40 filler bytes, 48 in all, so the tests can reckon with its size.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'p');

}  // namespace

class PictureHost : public SandboxTest {
protected:
    // A multipart upload laid out byte for byte as the client sends it: its boundary, a text part per
    // field (no session_uid or lang) and the file part, named .jpg whatever it holds.
    nlohmann::json Upload(const std::string& method, Params own, const std::string& fileField, const std::string& bytes,
                          const std::string& session, const std::string& spoiledField = std::string()) {
        Params params = CommonParams(method, session);
        // Has to go before signing, because the signature must cover exactly the text fields that
        // are sent.
        params.erase("lang");
        // The caller's own fields come second and so replace a common one of the same name.
        for (const auto& [name, value] : own)
            params[name] = value;
        params["sign"] = Sign(params);
        // Changing a field after the signature was made leaves the two out of step, which is how a
        // test gets a wrongly signed upload. The picture's bytes are not among the signed fields.
        if (!spoiledField.empty())
            params[spoiledField] += "1";
        // The boundary itself starts with two dashes and each delimiter line puts two more in
        // front, so the parts begin with "----11e867f7b2b". The closing line has another two at
        // its end.
        const std::string boundary = "--11e867f7b2b";
        std::string body;
        for (const auto& [name, value] : params)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                    "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + value + "\r\n";
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField +
                "\"; filename=\"picture.jpg\"\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        body += bytes + "\r\n--" + boundary + "--\r\n";
        const httplib::Result result =
            client.Http().Post("/openapi/rest?", body, ("multipart/form-data; boundary=" + boundary).c_str());
        EXPECT_TRUE(result && result->status == 200);
        // Without an answer the test has already failed above; the null value keeps the caller
        // from parsing a body that is not there.
        return result ? nlohmann::json::parse(result->body) : nlohmann::json();
    }

    // The path of an address on the picture host.
    std::string HostPath(const std::string& url) const {
        // With 0 as the start position, rfind looks only at the beginning, so this asks whether
        // the address starts with the base address. The substr below relies on it and throws for
        // an address shorter than the base.
        EXPECT_EQ(url.rfind(Sandbox().BaseUrl(), 0), 0u) << url;
        return url.substr(Sandbox().BaseUrl().size());
    }
};

TEST_F(PictureHost, ServesTheDemoPictures) {
    const httplib::Result picture = client.Http().Get("/imgextra/i1/1001/20001.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/404.png")->status, 404);
    // A path that leads out of the picture folder is answered just like a picture that does not
    // exist.
    EXPECT_EQ(client.Http().Get("/imgextra/../data/demo.json")->status, 404);
}

TEST_F(PictureHost, UploadIntoThePictureSpaceIsServedBack) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer =
        Upload("zanvel.picture.upload",
               {{"picture_category_id", "601"}, {"image_input_title", "BJ新图.jpg"}, {"title", "新图_1"}}, "img", kPng,
               session);
    ASSERT_TRUE(answer.contains("picture_upload_response")) << answer.dump();
    const nlohmann::json& picture = answer["picture_upload_response"]["picture"];
    EXPECT_EQ(picture["sizes"], kPng.size());
    // The category was sent as the text "601" and has to come back as a number.
    EXPECT_EQ(picture["picture_category_id"], 601);
    EXPECT_EQ(picture["title"], "新图_1");

    const std::string path = HostPath(picture["picture_path"].get<std::string>());
    const httplib::Result served = client.Http().Get(path.c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, kPng);
    // HEAD has no body, so the length must be told in the header alone, the same 48 bytes the GET
    // delivered.
    const httplib::Result head = client.Http().Head(path.c_str());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(kPng.size()));
}

TEST_F(PictureHost, UploadIsRefusedWithoutSessionSignatureOrPicture) {
    // Three refusals with a number each: 26 for an empty session, 41 for bytes that are no picture
    // although the part is named .jpg, and 25 for a timestamp changed after signing.
    EXPECT_EQ(ErrorCode(Upload("zanvel.picture.upload", {{"title", "x"}}, "img", kPng, "")), 26);
    const std::string session = client.LoginSession("demoseller", "demo1234");
    EXPECT_EQ(
        ErrorCode(Upload("zanvel.picture.upload", {{"title", "x"}}, "img", "<html>not a picture</html>", session)), 41);

    EXPECT_EQ(ErrorCode(Upload("zanvel.picture.upload", {{"title", "x"}}, "img", kPng, session, "timestamp")), 25);
}

TEST_F(PictureHost, MainPictureUploadJoinsTheItem) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // The file part is called "image" for the item methods and "img" for the picture space.
    const nlohmann::json answer =
        Upload("zanvel.item.img.upload", {{"num_iid", "4100000002"}, {"position", "0"}, {"is_major", "true"}}, "image",
               kPng, session);
    ASSERT_TRUE(answer.contains("item_img_upload_response")) << answer.dump();
    const nlohmann::json& image = answer["item_img_upload_response"]["item_img"];
    EXPECT_TRUE(image["id"].is_number_integer());
    EXPECT_FALSE(image.value("created", std::string()).empty());
    EXPECT_EQ(client.Http().Get(HostPath(image["url"].get<std::string>()).c_str())->body, kPng);

    EXPECT_EQ(
        ErrorCode(Upload("zanvel.item.img.upload", {{"num_iid", "999"}, {"position", "1"}}, "image", kPng, session)),
        41);
}

TEST_F(PictureHost, PropertyPictureUploadNeedsItsProperties) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // This first call leaves out properties and gets 40. The second adds them along with the id
    // 7101, and the same id in its answer means no new picture was made.
    EXPECT_EQ(ErrorCode(Upload("zanvel.item.propimg.upload", {{"num_iid", "4100000001"}, {"position", "0"}}, "image",
                               kPng, session)),
              40);
    const nlohmann::json answer =
        Upload("zanvel.item.propimg.upload",
               {{"num_iid", "4100000001"}, {"id", "7101"}, {"properties", "1627207:28326"}, {"position", "0"}}, "image",
               kPng, session);
    ASSERT_TRUE(answer.contains("item_propimg_upload_response")) << answer.dump();
    EXPECT_EQ(answer["item_propimg_upload_response"]["prop_img"]["id"], 7101) << "the existing picture is replaced";
}

// The picture space as a quota: each upload into it takes its size off what is left, a full space refuses
// with the marketplace's answer, a deleted picture gives its size back; not ordered and expired spaces
// refuse both the usage question and uploads with their numbers.
class PictureSpaceQuota : public PictureHost {
protected:
    void SetUp() override {
        PictureHost::SetUp();
        session = client.LoginSession("demoseller", "demo1234");
    }
    // Sets demoseller's space and returns the control answer, which holds the resulting values.
    // The body is a copy so that the nick can be added to it.
    nlohmann::json Space(const nlohmann::json& set) {
        nlohmann::json body = set;
        body["nick"] = "demoseller";
        return Sandbox().ControlPost("/__control/picture-space", body);
    }
    // The session passed in decides whose space is asked about, so a test can also look at another
    // member's.
    nlohmann::json Usage(const std::string& of) {
        return client.Zop("zanvel.vas.service.getServTimes",
                          {{"fields", "total_num,left_num"}, {"serv_code", "APP_SERVICE_ALBUM"}}, of);
    }
    // The -1 stands for an answer without left_num, which must not pass for a full space, where 0
    // is a real value.
    int64_t Left() { return Usage(session)["vas_service_getServTimes_response"].value("left_num", int64_t(-1)); }
    nlohmann::json UploadOne() {
        return Upload("zanvel.picture.upload", {{"picture_category_id", "601"}, {"title", "额度"}}, "img", kPng,
                      session);
    }
    // Meant for error answers: operator[] on a const json needs the key to be there.
    static std::string SubCode(const nlohmann::json& answer) {
        return answer["error_response"].value("sub_code", std::string());
    }

    std::string session;
};

TEST_F(PictureSpaceQuota, UploadsUseTheSpaceUpUntilItRefusesAndADeletionGivesRoomBack) {
    const int64_t size = static_cast<int64_t>(kPng.size());
    // With 48 bytes a picture the space starts at 106, then falls to 58 and 10. The third upload
    // no longer fits and leaves the 10 alone; deleting the first picture brings it back to 58, and
    // one more upload to 10.
    EXPECT_EQ(Space({{"left", 2 * size + 10}})["left_num"], 2 * size + 10);
    const nlohmann::json first = UploadOne();
    ASSERT_TRUE(first.contains("picture_upload_response")) << first.dump();
    EXPECT_EQ(Left(), size + 10);
    ASSERT_TRUE(UploadOne().contains("picture_upload_response"));
    EXPECT_EQ(Left(), 10);

    const nlohmann::json full = UploadOne();
    EXPECT_EQ(ErrorCode(full), 15) << full.dump();
    EXPECT_EQ(full["error_response"].value("msg", std::string()), "Remote service error:PICTURE_OVER_AVAILSPACE:null");
    EXPECT_EQ(Left(), 10) << "a refused upload takes nothing";

    const int64_t id = first["picture_upload_response"]["picture"]["picture_id"];
    ASSERT_EQ(ErrorCode(client.Zop("zanvel.picture.delete", {{"picture_ids", std::to_string(id)}}, session)), 0);
    EXPECT_EQ(Left(), size + 10);
    EXPECT_TRUE(UploadOne().contains("picture_upload_response"));

    // A new capacity keeps what is used.
    const nlohmann::json grown = Space({{"capacity", 200 << 20}});
    EXPECT_EQ(grown["total_num"], 200 << 20);
    // The old capacity was 100 << 20 with 10 bytes free. Doubling it adds 104,857,600 to what is
    // left, which makes 104,857,610.
    EXPECT_EQ(grown["left_num"], (200 << 20) - (100 << 20) + 10);
}

TEST_F(PictureSpaceQuota, ASpaceNotOrderedOrExpiredAnswersItsNumber) {
    const struct {
        const char* state;
        const char* subCode;
    } cases[] = {{"not_ordered", "isv.album-service-error:2001"}, {"expired", "isv.album-service-error:2006"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Space({{"state", c.state}})["state"], c.state);
        const nlohmann::json usage = Usage(session);
        EXPECT_EQ(ErrorCode(usage), 15);
        EXPECT_EQ(SubCode(usage), c.subCode);
        const nlohmann::json upload = UploadOne();
        EXPECT_EQ(ErrorCode(upload), 15);
        EXPECT_EQ(SubCode(upload), c.subCode);
        Space({{"state", "ordered"}});
        // Back in the ordered state the full 97 << 20 is there again, so neither the change of
        // state nor the refused upload used anything up.
        EXPECT_EQ(Left(), 97 << 20);
    }
    // A member whose data names no picture space has not ordered one.
    EXPECT_EQ(SubCode(Usage(client.LoginSession("plainseller", "plain1234"))), "isv.album-service-error:2001");
    // The quota leaves other members' spaces alone.
    Space({{"left", 0}});
    const nlohmann::json other =
        client.Zop("zanvel.vas.service.getServTimes", {{"fields", "left_num"}, {"serv_code", "APP_SERVICE_ALBUM"}},
                   client.LoginSession("shopseller", "shop1234"));
    EXPECT_EQ(other["vas_service_getServTimes_response"]["left_num"], 480 << 20);
}

TEST_F(PictureSpaceQuota, MalformedControlsAreRefused) {
    // Each body has one flaw: an unknown member, a negative amount, a capacity given as text, an
    // unknown state. ControlPost turns the refusal into an exception.
    for (const nlohmann::json& body :
         {nlohmann::json{{"nick", "nobody"}, {"left", 1}}, nlohmann::json{{"nick", "demoseller"}, {"left", -1}},
          nlohmann::json{{"nick", "demoseller"}, {"capacity", "1M"}},
          nlohmann::json{{"nick", "demoseller"}, {"state", "paused"}}})
        EXPECT_THROW(Sandbox().ControlPost("/__control/picture-space", body), std::runtime_error) << body.dump();
}
