#include "DataServiceFixture.h"
#include "support/TestRoot.h"

#include "common/PictureFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace live {

namespace {

// Every file of the member's picture folder must be named by a digest: no temporary file stays.
void ExpectOnlyDigestNamedPictures(const QString& nick) {
    // The anchors make the whole name count: 32 lower-case hex digits and the ending, so the same
    // name with anything after ".zvi" fails. A missing or empty folder lists no files and passes,
    // so this check does not show that pictures arrived.
    static const QRegularExpression digestFile(QStringLiteral("^[0-9a-f]{32}\\.zvi$"));
    const QStringList files = QDir(CAppPathes::instance().GetUserImagesFolder(nick)).entryList(QDir::Files);
    for (const QString& file : files)
        EXPECT_TRUE(digestFile.match(file).hasMatch()) << file.toStdString();
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class GoodsDownloadTest : public DataServiceTest {};

TEST_F(GoodsDownloadTest, TheWholeDemoShopComesIntoANewStoreWithItsRowsAndDigestNamedPictures) {
    // Every item of the demo shop, more than one page of the goods list.
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_EQ(code, QStringLiteral("1000"));
    ASSERT_GT(listed.size(), 1000u);

    const QString group = Store().GetSpecialGroupId(6);
    int withSkus = 0, withVideos = 0, withPropertyPictures = 0;
    std::set<QString> clientIds;
    // One transaction spans the whole loop, because SQLite otherwise commits every statement by
    // itself, which is slow for more than a thousand goods.
    Store().BeginTransaction();
    for (const ZopItemIdRecord& entry : listed) {
        SDownloaded d = Download(entry.iid, entry.num_iid);
        ASSERT_EQ(d.code, QStringLiteral("1000")) << d.message.toStdString();
        EXPECT_EQ(d.goods.UploadStatus, 100);
        EXPECT_EQ(d.goods.NumberId, entry.num_iid);
        EXPECT_EQ(d.title, d.goods.Title);
        EXPECT_TRUE(d.goods.UploadFailedMsg.isEmpty()) << d.goods.UploadFailedMsg.toStdString();
        // insert().second is false for an id already in the set, so two goods sharing a ClientId
        // fail here.
        EXPECT_TRUE(clientIds.insert(d.goods.ClientId).second);
        int mainPictures = 0;
        for (const SPicUnit& p : d.pictures) {
            EXPECT_TRUE(QFile::exists(GetGoodsPictureFile(kSeller, p.Name))) << p.Name.toStdString();
            // Each comparison adds 0 or 1. Type 0 with index 0 is the main picture, and a goods
            // must have exactly one; Type 1 marks a property picture.
            mainPictures += p.Type == 0 && p.PicIndex == 0;
            withPropertyPictures += p.Type == 1;
        }
        EXPECT_EQ(mainPictures, 1) << entry.iid.toStdString();
        for (const SVideoUnit& v : d.videos)
            EXPECT_TRUE(QFile::exists(GetGoodsPictureFile(kSeller, v.VideoPreviewName)));
        // Counts goods, not SKUs: a goods with twelve SKUs adds 1. The totals checked after the
        // loop prove that the shop really contained such goods, so the checks on videos did not
        // pass for want of any.
        withSkus += !d.skus.empty();
        withVideos += !d.videos.empty();
        StoreDownloaded(d, group);
    }
    Store().CommitTransaction();
    EXPECT_GT(withSkus, 0);
    EXPECT_GT(withVideos, 0);
    EXPECT_GT(withPropertyPictures, 0);
    ExpectOnlyDigestNamedPictures(kSeller);

    std::vector<int64_t> rows;
    Store().GetGoodsIndexesInGroup(group, QStringLiteral("rowid"), true, rows);
    EXPECT_EQ(rows.size(), listed.size());
}

TEST_F(GoodsDownloadTest, AnItemWithCustomSkuValuesIsMarkedAndItsPicturesKeepTheirOrder) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_EQ(code, QStringLiteral("1000"));
    bool sawCustom = false;
    for (std::size_t i = 0; i < listed.size() && !sawCustom; ++i) {
        const ZopItem market = MarketItem(listed[i].num_iid);
        bool custom = false;
        // A SKU counts as custom when it has several pairs and a value id below zero, as in
        // "10:20;30:-4".
        for (const ZopItemSku& sku : market.skus)
            custom = custom || (sku.properties.contains(u';') && sku.properties.contains(u":-"));
        if (!custom)
            continue;
        sawCustom = true;
        const SDownloaded d = Download(QString(), listed[i].num_iid);
        ASSERT_EQ(d.skus.size(), market.skus.size());
        for (std::size_t s = 0; s < d.skus.size(); ++s) {
            // Takes the value of the last pair only: "10:20;30:-4" gives "-4" and expects "1",
            // while "30:-4;10:20" gives "20" and expects "0" although it holds a custom value too.
            const QString last = market.skus[s].properties.section(u';', -1).section(u':', -1);
            EXPECT_EQ(d.skus[s].Extension, last.startsWith(u'-') ? QStringLiteral("1") : QStringLiteral("0"));
        }
        std::vector<int32_t> indexes;
        for (const SPicUnit& p : d.pictures)
            if (p.Type == 0)
                indexes.push_back(p.PicIndex);
        // After sorting, the indexes must run 0, 1, 2 and so on. A gap such as 0, 2 or a repeat
        // such as 0, 0 fails at the second place. The order of the vector itself is not checked.
        std::sort(indexes.begin(), indexes.end());
        for (std::size_t n = 0; n < indexes.size(); ++n)
            EXPECT_EQ(indexes[n], int32_t(n));
    }
    // Without this the test would pass when no listed item has custom values.
    EXPECT_TRUE(sawCustom);
}

TEST_F(GoodsDownloadTest, TheDetailOnlyModeStoresTheLastFourCharactersOfThePageAddressAsDbNum) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_FALSE(listed.empty());
    ZopItem detail;
    QString message;
    WebKiss().Controller().GetItem(QString(), listed.front().num_iid, true, detail, code, message);
    ASSERT_EQ(code, QStringLiteral("1000"));
    // right(4) returns the whole string when it is shorter, so a short address would weaken the
    // comparison below.
    ASSERT_GE(detail.detail_url.size(), 4);

    SDownloaded d;
    // The last argument selects the detail-only mode: the call succeeds and stores DbNum, but the
    // goods and its lists stay empty.
    WebKiss().DownloadGoods(QString(), listed.front().num_iid, d.goods, d.pictures, d.skus, d.videos, d.title, d.code,
                            d.message, true);
    EXPECT_EQ(d.code, QStringLiteral("1000"));
    EXPECT_EQ(Store().GetDbNum(kSeller), detail.detail_url.right(4));
    EXPECT_TRUE(d.pictures.empty() && d.skus.empty() && d.videos.empty());
    EXPECT_TRUE(d.goods.ClientId.isEmpty());
}

TEST_F(GoodsDownloadTest, AMissingPictureIsLeftOutAndNamedInTheGoodsResultWithNoFileLeft) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_FALSE(listed.empty());
    const SDownloaded whole = Download(QString(), listed.front().num_iid);
    ASSERT_EQ(whole.code, QStringLiteral("1000"));
    ASSERT_FALSE(whole.pictures.empty());

    const ZopItem market = MarketItem(listed.front().num_iid);
    ASSERT_FALSE(market.images.empty());
    // Keeps what follows "/imgextra/", so an address ending in "/imgextra/i1/5/a.png" becomes
    // "i1/5/a.png", the form in which the fault names its picture.
    const std::string missing = market.images.back().url.section(QStringLiteral("/imgextra/"), 1).toStdString();
    // Removes the files of the reference download, so the check at the end sees only what the
    // second download wrote.
    test::RemoveFolder(CAppPathes::instance().GetUserImagesFolder(kSeller));
    Sandbox().AddFault({{"kind", "missing_picture"}, {"picture", missing}, {"count", -1}});
    const SDownloaded d = Download(QString(), listed.front().num_iid);
    EXPECT_EQ(d.code, QStringLiteral("1000"));
    EXPECT_EQ(d.pictures.size() + 1, whole.pictures.size());
    EXPECT_TRUE(d.goods.UploadFailedMsg.contains(market.images.back().url)) << d.goods.UploadFailedMsg.toStdString();
    EXPECT_EQ(d.message, d.goods.UploadFailedMsg);
    ExpectOnlyDigestNamedPictures(kSeller);
}

// Returns empty bytes both for an empty file and for one that cannot be opened, so callers must
// check a reference copy before relying on it.
QByteArray ReadPictureFile(const QString& name) {
    QFile file(GetGoodsPictureFile(kSeller, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here leaves only this helper, and the test goes on. The file is closed when the
// helper returns, so the bytes are written out before the next download looks at them.
void WritePictureFileBytes(const QString& name, const QByteArray& bytes) {
    QFile file(GetGoodsPictureFile(kSeller, name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST_F(GoodsDownloadTest, APictureFileCutShortOrGoneIsWrittenAgainWhileOneOfItsSizeIsTakenAsItIs) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_FALSE(listed.empty());
    // The first goods with three pictures of their own.
    SDownloaded first;
    int64_t numIid = 0;
    std::vector<QString> names;
    for (size_t i = 0; i < listed.size() && names.size() < 3; ++i) {
        numIid = listed[i].num_iid;
        first = Download(QString(), numIid);
        ASSERT_EQ(first.code, QStringLiteral("1000"));
        // Cleared for each item so that names of different goods never mix. When the loop ends,
        // first and numIid still belong to the item whose names were collected last.
        names.clear();
        for (const SPicUnit& p : first.pictures)
            if (std::find(names.begin(), names.end(), p.Name) == names.end())
                names.push_back(p.Name);
    }
    ASSERT_GE(names.size(), 3u);
    const QByteArray cutWhole = ReadPictureFile(names[0]);
    const QByteArray keptWhole = ReadPictureFile(names[1]);
    const QByteArray goneWhole = ReadPictureFile(names[2]);
    // At least two bytes are needed for the half to be shorter and still not empty: 2 gives 1, but
    // 1 would give 0.
    ASSERT_GT(cutWhole.size(), 1);
    ASSERT_FALSE(keptWhole.isEmpty());
    ASSERT_FALSE(goneWhole.isEmpty());

    // An earlier failure left the first cut short; the second has its size (the digest names its content);
    // the third is gone.
    WritePictureFileBytes(names[0], cutWhole.left(cutWhole.size() / 2));
    // Same length but different content: if these bytes survive the download, the size alone
    // decided that the file was kept.
    const QByteArray sameSize(keptWhole.size(), 'x');
    WritePictureFileBytes(names[1], sameSize);
    ASSERT_TRUE(QFile::remove(GetGoodsPictureFile(kSeller, names[2])));

    const SDownloaded again = Download(QString(), numIid);
    ASSERT_EQ(again.code, QStringLiteral("1000"));
    EXPECT_TRUE(again.goods.UploadFailedMsg.isEmpty()) << again.goods.UploadFailedMsg.toStdString();
    EXPECT_EQ(again.pictures.size(), first.pictures.size());
    EXPECT_EQ(ReadPictureFile(names[0]), cutWhole);
    EXPECT_EQ(ReadPictureFile(names[1]), sameSize);
    EXPECT_EQ(ReadPictureFile(names[2]), goneWhole);
    ExpectOnlyDigestNamedPictures(kSeller);
}

TEST_F(GoodsDownloadTest, ASessionThatEndsInTheMiddleOfADownloadIsRenewedAndEveryItemArrives) {
    // The default transport (the product server, then HTTP) renews an expired session and resends.
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_GE(listed.size(), 5u);
    // Bound to the item method and set after the listing, so the session ends between item
    // requests and not while the shop is being listed.
    Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.item.get"}, {"after", 2}});
    for (std::size_t i = 0; i < 5; ++i) {
        const SDownloaded d = Download(listed[i].iid, listed[i].num_iid);
        EXPECT_EQ(d.code, QStringLiteral("1000")) << i << d.message.toStdString();
        EXPECT_EQ(d.goods.NumberId, listed[i].num_iid);
    }
    EXPECT_EQ(MethodRequests("zanvel.item.get").size(), 6u);  // one item sent twice
}

TEST_F(GoodsDownloadTest, OverPlainHttpAnExpiredSessionComesBackAsASessionErrorWithTheRecordUntouched) {
    // Over this transport nothing renews the session on the way, so the error reaches the caller,
    // who must log in and ask again.
    UseNetworkType("2");
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_GE(listed.size(), 3u);
    Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.item.get"}, {"after", 1}});
    const SDownloaded first = Download(listed[0].iid, listed[0].num_iid);
    EXPECT_EQ(first.code, QStringLiteral("1000"));
    const SDownloaded second = Download(listed[1].iid, listed[1].num_iid);
    EXPECT_TRUE(WebKiss().IsSessionErrorCode(second.code)) << second.code.toStdString();
    EXPECT_TRUE(second.goods.ClientId.isEmpty());
    EXPECT_TRUE(second.pictures.empty() && second.skus.empty() && second.videos.empty());
    // The caller's renewal: a new login, then the item arrives.
    QString message;
    ASSERT_EQ(WebKiss().ValidateUser(kSeller, user->GetPasswordHash(), QString(), true, &message), 0);
    EXPECT_EQ(Download(listed[1].iid, listed[1].num_iid).code, QStringLiteral("1000"));
}

TEST_F(GoodsDownloadTest, AShopAboveFiveThousandItemsIsListedWhole) {
    Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", 5001}});
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_GE(listed.size(), 5001u);
    std::set<int64_t> ids;
    for (const ZopItemIdRecord& item : listed)
        ids.insert(item.num_iid);
    // The count alone could be reached with a page served twice; a repeated id makes the set
    // smaller than the list.
    EXPECT_EQ(ids.size(), listed.size());
}

TEST_F(GoodsDownloadTest, AFailedListPageEndsTheListingWithItsCodeNotAPartialSuccess) {
    // The fault hits page 2, so page 1 has already been read when the listing fails. Its items
    // must not turn the result into a success.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.items.download"},
                        {"page_no", 2},
                        {"code", 7},
                        {"msg", "App Call Limited"}});
    QString code;
    std::vector<ZopItemIdRecord> items;
    int32_t total = 0;
    QString message;
    WebKiss().GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), items, total, code, message);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    // The comma belongs to the check: without it a code such as 70 would match as well.
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
}

}  // namespace

}  // namespace live
