// An item's pictures and videos: pictures of the host joined to an item, refused when the host has no
// such picture, taken off again; videos attached and detached.

#include "ShopTest.h"

#include <chrono>
#include <thread>

// Joins pictures and videos to items of the sandbox through its wire calls, and reads the item
// back after a change to see that it took hold. Ids taken from the answers feed the later delete
// calls, so the steps inside a test depend on their order. Refusals are told apart by code: 40 for
// an argument left out, 41 for one that names nothing known or cannot be read. The last test also
// looks past the wire calls, at the lists of the control interface and at the bytes the picture
// host serves.
class ItemMedia : public ShopTest {};

TEST_F(ItemMedia, JoinedMainAndPropertyPicturesBelongToTheItem) {
    // The picture goes in as a path without a host and comes back as a full address: the base
    // address, then /imgextra/, then the path.
    const nlohmann::json major =
        Body("zanvel.item.joint.img", Call("zanvel.item.joint.img", {{"num_iid", "4100000002"},
                                                                     {"is_major", "true"},
                                                                     {"position", "0"},
                                                                     {"pic_path", "i1/1001/20003.png"}}))["item_img"];
    EXPECT_TRUE(major["id"].is_number_integer());
    EXPECT_FALSE(major.value("created", std::string()).empty());
    EXPECT_EQ(major["url"], Sandbox().BaseUrl() + "/imgextra/i1/1001/20003.png");
    // Its id is kept because the delete further down, and the repeated delete at the end, need it.
    const nlohmann::json second =
        Body("zanvel.item.joint.img", Call("zanvel.item.joint.img", {{"num_iid", "4100000002"},
                                                                     {"is_major", "false"},
                                                                     {"position", "2"},
                                                                     {"pic_path", "i1/1001/20001.png"}}))["item_img"];
    // This call names the item by its iid, the joins above by num_iid. The read by num_iid below
    // finds the picture, so both ids lead to one item.
    const nlohmann::json prop =
        Body("zanvel.item.joint.propimg",
             Call("zanvel.item.joint.propimg", {{"iid", "b2e4d6f8a0c2e4f6a8b0c2d4e6f8a0b2"},
                                                {"properties", "1627207:28320"},
                                                {"position", "0"},
                                                {"pic_path", "i1/1001/20002.png"}}))["prop_img"];
    EXPECT_EQ(prop["properties"], "1627207:28320");

    nlohmann::json item = Body("zanvel.item.get", GetItem(4100000002, "pic_url,item_img,prop_img"))["item"];
    EXPECT_EQ(item["pic_url"], major["url"]) << "the major picture replaced the old one";
    // Two entries are the new major picture at position 0 and this test's second one at position
    // 2. The index in the list is therefore not the position: index 1 holds position 2.
    ASSERT_EQ(item["item_imgs"]["item_img"].size(), 2u);
    EXPECT_EQ(item["item_imgs"]["item_img"][1]["position"], 2);
    ASSERT_EQ(item["prop_imgs"]["prop_img"].size(), 1u);

    // The id is a JSON integer, so dump() gives its bare digits, without quotes, as the text
    // parameter.
    const nlohmann::json removed =
        Body("zanvel.item.img.delete",
             Call("zanvel.item.img.delete", {{"num_iid", "4100000002"}, {"id", second["id"].dump()}}))["item_img"];
    EXPECT_EQ(removed["id"], second["id"]);
    EXPECT_FALSE(removed.value("created", std::string()).empty());
    Body("zanvel.item.propimg.delete",
         Call("zanvel.item.propimg.delete", {{"num_iid", "4100000002"}, {"id", prop["id"].dump()}}));
    item = Body("zanvel.item.get", GetItem(4100000002, "item_img,prop_img"))["item"];
    EXPECT_EQ(item["item_imgs"]["item_img"].size(), 1u);
    // The json object is not const, so a missing key would be made as null, and null counts as
    // empty: the check holds for an empty list and for one left out.
    EXPECT_TRUE(item["prop_imgs"]["prop_img"].empty());
    EXPECT_EQ(ErrorCode(Call("zanvel.item.img.delete", {{"num_iid", "4100000002"}, {"id", second["id"].dump()}})), 41)
        << "already gone";
}

TEST_F(ItemMedia, JoiningAPictureTheHostDoesNotHaveIsRefusedWithItsText) {
    // Two methods times three addresses make six calls. Both methods get the same parameters,
    // properties included, so that the refusal comes from the picture and not from a missing
    // argument.
    for (const char* method : {"zanvel.item.joint.img", "zanvel.item.joint.propimg"})
        for (const char* address : {"i1/1001/424242.png", "http://elsewhere.invalid/x.png", "../data/demo.json"}) {
            const nlohmann::json answer = Call(
                method,
                {{"num_iid", "4100000001"}, {"properties", "1627207:28326"}, {"position", "1"}, {"pic_path", address}});
            EXPECT_EQ(SubMsg(answer), "picture url is error") << method << " " << address << ": " << answer.dump();
        }
    EXPECT_EQ(ErrorCode(Call("zanvel.item.joint.img", {{"num_iid", "4100000001"}, {"position", "1"}})), 40);
    // The picture exists, so the missing properties are the one thing left to refuse.
    EXPECT_EQ(ErrorCode(Call("zanvel.item.joint.propimg",
                             {{"num_iid", "4100000001"}, {"position", "1"}, {"pic_path", "i1/1001/20001.png"}})),
              40)
        << "a property picture needs its properties";
    // Here the picture is good and the item number is unknown, hence 41 and not the picture's
    // text.
    EXPECT_EQ(ErrorCode(Call("zanvel.item.joint.img",
                             {{"num_iid", "4100000009"}, {"position", "1"}, {"pic_path", "i1/1001/20001.png"}})),
              41);
}

TEST_F(ItemMedia, VideosAreAttachedAndDetached) {
    // A video_id of 0 is a value like others, not an absent one; the call without video_id below
    // gets 40.
    const nlohmann::json added =
        Body("zanvel.item.video.upload",
             Call("zanvel.item.video.upload", {{"num_iid", "4100000001"}, {"video_id", "0"}}))["video"];
    EXPECT_EQ(added["num_iid"], 4100000001);
    EXPECT_EQ(added["iid"], "a1f3c5e7b9d0a2c4e6f8b0d2a4c6e8f0");
    EXPECT_TRUE(added["id"].is_number_integer());
    EXPECT_FALSE(added.value("modified", std::string()).empty());
    // The dotted names ask for single parts of a video, so the answer has id and video_id but no
    // url.
    nlohmann::json item = Body("zanvel.item.get", GetItem(4100000001, "video.id,video.video_id"))["item"];
    ASSERT_EQ(item["videos"]["video"].size(), 1u);
    EXPECT_EQ(item["videos"]["video"][0]["id"], added["id"]);
    EXPECT_EQ(item["videos"]["video"][0]["video_id"], 0);
    EXPECT_FALSE(item["videos"]["video"][0].contains("url"));

    const nlohmann::json removed =
        Body("zanvel.item.video.delete",
             Call("zanvel.item.video.delete", {{"num_iid", "4100000001"}, {"id", added["id"].dump()}}))["video"];
    EXPECT_EQ(removed["num_iid"], 4100000001);
    item = Body("zanvel.item.get", GetItem(4100000001, "video.id"))["item"];
    EXPECT_TRUE(item["videos"]["video"].empty());
    EXPECT_EQ(ErrorCode(Call("zanvel.item.video.delete", {{"num_iid", "4100000001"}, {"id", added["id"].dump()}})), 41);
    EXPECT_EQ(ErrorCode(Call("zanvel.item.video.upload", {{"num_iid", "4100000001"}})), 40);
    // Text that is no number is an invalid argument (41), while leaving it out is a missing one
    // (40).
    EXPECT_EQ(ErrorCode(Call("zanvel.item.video.upload", {{"num_iid", "4100000001"}, {"video_id", "x"}})), 41);
}

// A join held in flight is carried out when the delay ends, after the client gave up on it; the item
// list of the control interface shows it with the digest of the bytes the host serves, and the picture
// space list shows the member's live pictures the same way.
TEST_F(ItemMedia, ADelayedJoinLandsAfterTheClientGaveUpAndTheControlListsShowIt) {
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 1500}, {"method", "zanvel.item.joint.img"}});
    sandboxtest::WireClient impatient(Sandbox());
    // The arguments are seconds and microseconds, so the client waits 0.3 s of the 1.5 s delay and
    // about 1.2 s remain for the check that nothing has been joined yet.
    impatient.Http().set_read_timeout(0, 300000);
    EXPECT_FALSE(RawCall(impatient, "zanvel.item.joint.img",
                         {{"num_iid", "4100000002"}, {"position", "3"}, {"pic_path", "i1/1001/20001.png"}}))
        << "the answer came before the delay ended";
    // Asks the control interface anew at each call and returns a copy of the picture at position
    // 3, or null while there is none. The default of -1 keeps a picture without a position from
    // matching.
    const auto joined = [&] {
        const nlohmann::json items = Sandbox().ControlGet("/__control/items?nick=demoseller")["items"];
        for (const nlohmann::json& item : items)
            if (item.value("num_iid", int64_t(0)) == 4100000002)
                for (const nlohmann::json& picture : item["item_imgs"]["item_img"])
                    if (picture.value("position", int64_t(-1)) == 3)
                        return picture;
        return nlohmann::json();
    };
    EXPECT_TRUE(joined().is_null()) << "carried out before the delay ended";
    // Ten seconds leave ample room over the 1.5 s delay on a slow machine; the loop ends as soon
    // as the picture appears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (joined().is_null() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const nlohmann::json picture = joined();
    ASSERT_FALSE(picture.is_null()) << "the join was never carried out";
    // The control list gives the bare path, unlike the item call, which gives the full address.
    EXPECT_EQ(picture["url"], "i1/1001/20001.png");

    const httplib::Result bytes = client.Http().Get("/imgextra/i1/1001/20001.png");
    ASSERT_TRUE(bytes && bytes->status == 200);
    EXPECT_EQ(picture["md5"], sandboxtest::Md5Hex(bytes->body));

    const nlohmann::json space = Sandbox().ControlGet("/__control/space?nick=demoseller")["pictures"];
    ASSERT_FALSE(space.empty());
    bool found = false;
    for (const nlohmann::json& entry : space)
        if (entry["path"] == "i1/1001/20001.png") {
            found = true;
            EXPECT_EQ(entry["md5"], picture["md5"]);
        }
    EXPECT_TRUE(found) << space.dump();
    // A nick nobody has makes ControlGet throw instead of giving an empty list.
    EXPECT_THROW(Sandbox().ControlGet("/__control/items?nick=nobody"), std::runtime_error);
}
