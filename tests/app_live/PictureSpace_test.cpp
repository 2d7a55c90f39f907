// The member's picture space through the data service (counters, categories, an upload with a Chinese
// title, the deleted check and deletion), and the item pictures and videos that the network controller
// attaches and detaches itself, each checked against what the stand-in holds afterwards.

#include "DataServiceFixture.h"

#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace live {

namespace {

// The upload, its reported size and the later download are all measured against this one value. It
// is built from null-terminated literals, so each byte has to be non-zero or the content would be
// cut short.
const QByteArray kPictureSpaceBytes = QByteArray("\xFF\xD8\xFF\xE0") + " picture space test bytes";
// The sandbox has to hold this item beforehand: the picture and video tests attach to it and read
// it back, and none of them creates it.
constexpr int64_t kPictureSpaceItem = 4100000001LL;

// The tests share one small local file as the upload source and lean on the sandbox's starting
// state: category 601 holds 3 pictures, so an upload must show 4 and a deletion 3 again. The code
// a call hands back is backed up by a second reading or by the recorded requests.
class PictureSpaceTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        localPicture = QDir(test::NewTempFolder()).filePath(QStringLiteral("space-picture.jpg"));
        test::WriteBytes(localPicture, kPictureSpaceBytes);
    }

    // Output values of one upload. The defaults are what a caller sees when the service writes
    // nothing, so an id of 0 or an empty url means that no picture was reported.
    struct SUploaded {
        int64_t id = 0;
        QString url;
        int64_t size = 0;
        QString code;
        QString message;
    };
    // The title fills both the second and the third field of the request. Nothing is asserted
    // here, so a test has to look at code before it relies on id or url.
    SUploaded Upload(int64_t categoryId, const QString& title) {
        SUploaded up;
        WebKiss().UploadPictureToSpace(ZopSpaceUploadRequest{categoryId, title, title, localPicture}, up.id, up.url,
                                       up.size, up.code, up.message);
        return up;
    }

    // EXPECT is used because a googletest ASSERT cannot stand in a function that returns a value.
    // After a failed call the search therefore still runs, and a category that is not in the list
    // gives -1, which no expected total equals.
    int32_t CategoryTotal(int64_t categoryId) {
        std::vector<ZopPictureCategoryRecord> categories;
        QString code, message;
        WebKiss().GetPictureCategories(categories, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        for (const ZopPictureCategoryRecord& category : categories)
            if (category.picture_category_id == categoryId)
                return category.total;
        return -1;
    }

    static bool HasImage(const ZopItem& item, const QString& id) {
        return std::any_of(item.images.begin(), item.images.end(),
                           [&](const ZopItemImage& image) { return image.id == id; });
    }

    QString localPicture;
};

TEST_F(PictureSpaceTest, TheCountersAndCategoriesOfTheSpaceAreRead) {
    // Both start at -1 so that a call that leaves them alone cannot pass for one that read them.
    int64_t total = -1;
    int64_t left = -1;
    QString code, message;
    WebKiss().GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), total, left, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(total, 100 << 20);
    EXPECT_EQ(left, 97 << 20);
    const std::vector<nlohmann::json> sent = MethodRequests("zanvel.vas.service.getServTimes");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"].value("serv_code", std::string()), "APP_SERVICE_ALBUM");

    std::vector<ZopPictureCategoryRecord> categories(1);  // what the caller held stays
    WebKiss().GetPictureCategories(categories, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // The default record put in beforehand plus the one read make 2, so the sandbox's category is
    // at index 1. A call that replaced the list would leave 1.
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].picture_category_id, 601);
    EXPECT_EQ(categories[1].picture_category_name, QStringLiteral("宝贝图片"));
    EXPECT_EQ(categories[1].total, 3);

    // A member without the service: its code, and the counters as they were.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.vas.service.getServTimes"}, {"code", 15}});
    total = left = -1;
    WebKiss().GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), total, left, code, message);
    // The comma belongs to the prefix: without it a code such as 150 would match too.
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:15,"))) << code.toStdString();
    EXPECT_EQ(total, -1);
    EXPECT_EQ(left, -1);
}

TEST_F(PictureSpaceTest, APictureWithAChineseTitleIsUploadedCheckedAndDeleted) {
    const SUploaded up = Upload(601, QStringLiteral("春装 主图 一"));
    ASSERT_EQ(up.code, QStringLiteral("1000")) << up.message.toStdString();
    EXPECT_GT(up.id, 0);
    EXPECT_EQ(up.size, kPictureSpaceBytes.size());
    ASSERT_TRUE(up.url.startsWith(QStringLiteral("http://127.0.0.1:"))) << up.url.toStdString();
    // The recorded title is compared as UTF-8 bytes, so a wrong encoding on the way out, or a lost
    // space, would show here.
    const std::vector<nlohmann::json> sent = MethodRequests("zanvel.picture.upload");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"].value("title", std::string()), "春装 主图 一");
    EXPECT_EQ(CategoryTotal(601), 4);

    const QString downloaded = QDir(test::NewTempFolder()).filePath(QStringLiteral("back.jpg"));
    // DownloadImage tells success by a non-zero result; the same call has to return 0 further
    // down, once the picture is deleted.
    ASSERT_NE(WebKiss().DownloadImage(up.url, downloaded), 0);
    QFile file(downloaded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPictureSpaceBytes);

    QString code, message;
    // False alone is also what a failed check gives, so the code is read with it to know that the
    // picture was really looked up.
    EXPECT_FALSE(WebKiss().IsPictureDeleted(QString::number(up.id), code, message));
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();

    WebKiss().DeleteSpacePictures(QString::number(up.id), code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(WebKiss().IsPictureDeleted(QString::number(up.id), code, message));
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(CategoryTotal(601), 3);
    EXPECT_EQ(WebKiss().DownloadImage(up.url, downloaded + QStringLiteral(".2")), 0);

    // A check that fails is no answer: not deleted, and the code tells why.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.picture.get"}, {"code", 7}});
    EXPECT_FALSE(WebKiss().IsPictureDeleted(QStringLiteral("20001"), code, message));
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
}

TEST_F(PictureSpaceTest, AFailedUploadLeavesTheCallersValues) {
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.picture.upload"}, {"code", 7}});
    // Values other than the defaults of SUploaded, so that a reset to 0 would be seen as well as a
    // write. Upload() cannot serve here because it starts from a record of its own.
    SUploaded up;
    up.id = 5;
    up.url = QStringLiteral("kept");
    up.size = 6;
    WebKiss().UploadPictureToSpace(
        ZopSpaceUploadRequest{601, QStringLiteral("失败"), QStringLiteral("失败"), localPicture}, up.id, up.url,
        up.size, up.code, up.message);
    EXPECT_TRUE(up.code.startsWith(QStringLiteral("code:7,"))) << up.code.toStdString();
    EXPECT_EQ(up.id, 5);
    EXPECT_EQ(up.url, QStringLiteral("kept"));
    EXPECT_EQ(up.size, 6);
    EXPECT_EQ(CategoryTotal(601), 3);
}

// A picture reaches an item in two ways: JointItemImage names one already in the picture space by
// its url, UploadItemImage sends a local file. Both take the same request type, with the url or
// the path in the same field.
TEST_F(PictureSpaceTest, ItemPicturesAreJoinedUploadedAndDeleted) {
    CWebKissController& controller = WebKiss().Controller();
    const SUploaded space = Upload(601, QStringLiteral("马克杯 细节"));
    ASSERT_EQ(space.code, QStringLiteral("1000")) << space.message.toStdString();

    QString code, message;
    ZopItemImageResult joined;
    controller.JointItemImage(ZopItemImageRequest{QString(), kPictureSpaceItem, QString(), 0, 2, space.url, QString()},
                              joined, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    ASSERT_FALSE(joined.id.isEmpty());

    ZopItemImageResult uploaded;
    controller.UploadItemImage(
        ZopItemImageRequest{QString(), kPictureSpaceItem, QString(), 0, 3, localPicture, QString()}, uploaded, code,
        message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    ASSERT_FALSE(uploaded.id.isEmpty());
    EXPECT_NE(uploaded.id, joined.id);

    ZopItem item = MarketItem(kPictureSpaceItem);
    EXPECT_TRUE(HasImage(item, joined.id));
    EXPECT_TRUE(HasImage(item, uploaded.id));
    // The HasImage checks above make sure that this loop meets the joined picture; otherwise its
    // position could go unchecked without a failure.
    for (const ZopItemImage& image : item.images) {
        if (image.id == joined.id) {
            EXPECT_EQ(image.position, 2);
        }
    }

    for (const QString& id : {joined.id, uploaded.id}) {
        ZopItemImageResult deleted;
        controller.DeleteItemImage(ZopItemImageRequest{QString(), kPictureSpaceItem, id, 0, 0, QString(), QString()},
                                   deleted, code, message);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        EXPECT_EQ(deleted.id, id);
    }
    // The variable holds a reading from before the deletions, so the item has to be fetched again.
    item = MarketItem(kPictureSpaceItem);
    EXPECT_FALSE(HasImage(item, joined.id));
    EXPECT_FALSE(HasImage(item, uploaded.id));

    // A picture the marketplace does not hold cannot be joined.
    ZopItemImageResult refused;
    controller.JointItemImage(ZopItemImageRequest{QString(), kPictureSpaceItem, QString(), 0, 4,
                                                  QStringLiteral("http://127.0.0.1:1/imgextra/none.jpg"), QString()},
                              refused, code, message);
    EXPECT_NE(code, QStringLiteral("1000"));
    EXPECT_TRUE(refused.id.isEmpty());
}

TEST_F(PictureSpaceTest, AnItemVideoIsAddedAndDeleted) {
    CWebKissController& controller = WebKiss().Controller();
    QString code, message;
    ZopVideoResult added;
    // Adding names the video in the third field and leaves the fourth at 0. Deleting does the
    // reverse: it sends the id that the answer gave to this attachment, not the video's own
    // number.
    controller.AddItemVideo(ZopItemVideoRequest{QString(), kPictureSpaceItem, 880077, 0}, added, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(added.num_iid, kPictureSpaceItem);
    ASSERT_GT(added.id, 0);

    ZopItem item = MarketItem(kPictureSpaceItem);
    const auto hasVideo = [&](const ZopItem& i) {
        return std::any_of(i.videos.begin(), i.videos.end(),
                           [&](const ZopItemVideo& v) { return v.id == added.id && v.video_id == 880077; });
    };
    EXPECT_TRUE(hasVideo(item));

    // Kept apart from added, because hasVideo and the second deletion still need added.id.
    ZopVideoResult deleted;
    controller.DeleteItemVideo(ZopItemVideoRequest{QString(), kPictureSpaceItem, 0, added.id}, deleted, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_FALSE(hasVideo(MarketItem(kPictureSpaceItem)));

    // Deleting it again: the marketplace no longer has it.
    controller.DeleteItemVideo(ZopItemVideoRequest{QString(), kPictureSpaceItem, 0, added.id}, deleted, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:41,"))) << code.toStdString();
}

}  // namespace

}  // namespace live
