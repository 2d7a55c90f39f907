// The goods upload's pure parts: the content digest that earlier publications are recognised by, the
// duplicate detection and its question, and the failure number of a picture-space answer.

#include "goodssync/UploadRun.h"

#include "common/MainLanguage.h"
#include "database/GoodsRecords.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The digest text built independently with the C library's printf and the two layouts.
std::string PrintfDigestText(const SGoodsRecord& g, const std::string& pictureNames, const std::string& properties) {
    // Gives the text as UTF-8. The temporary strings live until the end of the whole snprintf
    // statement, so the c_str() pointers stay valid while it runs.
    const auto u = [](const QString& text) { return text.toStdString(); };
    // snprintf cuts what does not fit, so the goods used here must keep each half under 4096
    // bytes.
    char first[4096];
    // %lf prints six decimals, so 25.5 becomes 25.500000 and 199.99 becomes 199.990000. Each
    // layout begins with a blank, which also separates the two halves once they are joined.
    std::snprintf(first, sizeof first, " %d %s %d %lld %s %s %d %lf %lf %d %d %lf %d %lf %d %lf %d", g.ApproveStatus,
                  u(g.AuctionType).c_str(), g.AutoRepost, static_cast<long long>(g.CategoryId), u(g.City).c_str(),
                  u(g.Description).c_str(), g.Duration, g.EMSPostFee, g.FastPostFee, g.HaveGuarantee, g.HaveInvoice,
                  g.Increment, g.InShopWindow, g.OrdinaryPostFee, g.PaymentOption, g.Price, g.HaveFastDeliver);
    char second[4096];
    std::snprintf(second, sizeof second, " %s %d %d %s %s %d %s %lld %d %s %d %s %s %s", u(g.Prov).c_str(), g.Quantity,
                  g.ShippingOption, u(g.ShopCategoryIds).c_str(), u(g.StartDate).c_str(), g.StuffStatus,
                  u(g.Title).c_str(), static_cast<long long>(g.Rebate), g.PostPageId, u(g.GoodsGroupPath).c_str(),
                  g.Action_Point, u(g.InputPropIds).c_str(), u(g.InputPropStr).c_str(), u(g.SellerCode).c_str());
    // The picture names and the property text stand in front without a separator. For the fixture
    // the text begins p1.jpgp2.pngAB -2 b 1 50012345678.
    return pictureNames + properties + first + second;
}

// Sets every field the two layouts read, mostly to values of its own, so that a field left out or
// swapped changes the text. The negative ApproveStatus and the CategoryId beyond 32 bits also try
// the integer formats.
SGoodsRecord DigestFixture() {
    SGoodsRecord g;
    g.ApproveStatus = -2;
    g.AuctionType = QStringLiteral("b");
    g.AutoRepost = 1;
    g.CategoryId = 50012345678LL;
    g.City = QStringLiteral("杭州");
    g.Description = QStringLiteral("<p>纯棉 T恤</p>");
    g.Duration = 14;
    g.EMSPostFee = 25.5;
    g.FastPostFee = 10;
    g.HaveGuarantee = 1;
    g.HaveInvoice = 0;
    g.Increment = 0.1;
    g.InShopWindow = 1;
    g.OrdinaryPostFee = 8.25;
    g.PaymentOption = 2;
    g.Price = 199.99;
    g.HaveFastDeliver = 1;
    g.Prov = QStringLiteral("浙江");
    g.Quantity = 30;
    g.ShippingOption = 2;
    g.ShopCategoryIds = QStringLiteral(",11,12,");
    g.StartDate = QStringLiteral("2026-12-01 08:00:00");
    g.StuffStatus = 0;
    g.Title = QStringLiteral("夏季新款纯棉T恤");
    g.Rebate = 1;
    g.PostPageId = 7;
    g.GoodsGroupPath = QStringLiteral("/a/b");
    g.Action_Point = 3;
    g.InputPropIds = QStringLiteral("20000");
    g.InputPropStr = QStringLiteral("自定义品牌");
    g.SellerCode = QStringLiteral("SC-01");
    // "AB", a zero unit, then "C": only "AB" reaches the digest.
    g.SetPropertiesBytes(QByteArray("A\0B\0\0\0C\0", 8));
    // Not part of the content.
    g.ServerId = QStringLiteral("iid-1");
    g.NumberId = 42;
    g.ClientId = QStringLiteral("ABCDEF");
    g.SyncStatus = 1;
    g.UploadStatus = 200;
    g.LastModifyTime = QStringLiteral("2026-12-02 10:00:00");
    return g;
}

// The text is compared as well as the digest, because a differing text shows which field is wrong
// while two hashes only show that something is. AB is passed by hand, being the part of the
// property bytes that counts.
TEST(UploadDigest, MatchesTheTwoPrintfLayoutsOverUtf8) {
    const SGoodsRecord goods = DigestFixture();
    const std::string expectedText = PrintfDigestText(goods, "p1.jpgp2.png", "AB");
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(expectedText), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(GoodsDigestText(goods, QStringLiteral("p1.jpgp2.png")).toStdString(), expectedText);
    EXPECT_EQ(ComputeGoodsMd5(goods, QStringLiteral("p1.jpgp2.png")), expected);
    EXPECT_EQ(expected.size(), 32);
}

// The changes that must not count are made together, and one comparison covers them all. After
// that the price alone, 199.99 against 200, has to give another digest.
TEST(UploadDigest, IdentifiersAndStateDoNotCountContentDoes) {
    const SGoodsRecord base = DigestFixture();
    const QString digest = ComputeGoodsMd5(base, QString());
    SGoodsRecord other = base;
    other.ServerId.clear();
    other.NumberId = 0;
    other.ClientId = QStringLiteral("0000");
    other.SyncStatus = 0;
    other.UploadStatus = 100;
    other.UploadFailedMsg = QStringLiteral("x");
    other.LastModifyTime.clear();
    // The group's id does not count, whereas its path is part of the second layout.
    other.GoodsGroupId = QStringLiteral("g");
    other.SetPropertiesBytes(QByteArray("A\0B\0\0\0D\0", 8));  // after the zero unit
    EXPECT_EQ(ComputeGoodsMd5(other, QString()), digest);
    other.Price = 200;
    EXPECT_NE(ComputeGoodsMd5(other, QString()), digest);
    // Uses the unchanged base again, so the picture name alone makes the difference.
    EXPECT_NE(ComputeGoodsMd5(base, QStringLiteral("p.jpg")), digest);
}

// One row of the table: the goods in upload order, the earlier publications found by digest, and
// one expected flag for each goods. The two maps are multimaps because the same digest may have
// been published under several ids. A goods not yet published has an empty ServerId and the
// NumberId 0.
struct DuplicateCase {
    const char* name;
    std::vector<SUploadDigest> goods;
    std::multimap<QString, QString> byServerId;
    std::multimap<QString, int64_t> byNumberId;
    std::vector<bool> expected;
};

// A digest published before makes a goods a duplicate unless one of those publications is its own:
// with s2 alone on record the goods s1 is flagged, with s1 and s2 it is not. A goods without ids
// has no publication of its own, so a match flags it. Within a run the first copy stays unflagged
// and the later ones are flagged, so a, b, a, a gives false, false, true, true.
TEST(UploadDuplicates, Table) {
    const QString a = QStringLiteral("aaaa");
    const QString b = QStringLiteral("bbbb");
    const std::vector<DuplicateCase> cases = {
        {"later copies within the run",
         {{a, {}, 0}, {b, {}, 0}, {a, {}, 0}, {a, {}, 0}},
         {},
         {},
         {false, false, true, true}},
        {"published before under another ServerId",
         {{a, QStringLiteral("s1"), 0}},
         {{a, QStringLiteral("s2")}},
         {},
         {true}},
        {"published before under its own ServerId",
         {{a, QStringLiteral("s1"), 0}},
         {{a, QStringLiteral("s2")}, {a, QStringLiteral("s1")}},
         {},
         {false}},
        {"never published", {{a, QStringLiteral("s1"), 5}}, {{b, QStringLiteral("s2")}}, {{b, 6}}, {false}},
        {"published before under another NumberId", {{a, {}, 5}}, {}, {{a, 6}}, {true}},
        {"published before under its own NumberId", {{a, {}, 5}}, {}, {{a, 6}, {a, 5}}, {false}},
        {"a new goods against an earlier publication", {{a, {}, 0}}, {{a, QStringLiteral("s9")}}, {}, {true}},
    };
    for (const DuplicateCase& c : cases)
        EXPECT_EQ(DetectDuplicates(c.goods, c.byServerId, c.byNumberId), c.expected) << c.name;
}

// Positions count from 0 and are shown from 1, so 1 and 4 appear as (2) and (5).
TEST(UploadDuplicates, QuestionListsPositionsWithALineBreakAfterEveryTenth) {
    const QString intro = GetMainLanguage()->Strings.UpLoadRepeatMsg;
    EXPECT_EQ(DuplicateQuestion({1, 4}), intro + QStringLiteral("(2) (5) "));
    std::vector<int32_t> eleven;
    // Eleven is the smallest number of positions that goes past the tenth. They run from 1 to 11,
    // so the tenth entry is shown as (11): the break follows the count of entries and not the
    // number shown.
    for (int32_t i = 0; i < 11; ++i)
        eleven.push_back(i + 1);
    EXPECT_EQ(DuplicateQuestion(eleven), intro + QStringLiteral("(2) (3) (4) (5) (6) (7) (8) (9) (10) (11) \r\n(12) "));
}

// In these cases the number is what follows the last colon, or the whole text when there is none.
// An empty text, an empty end or a word such as NOT_ORDERED gives 0, so 0 means that no number was
// found.
TEST(UploadPictureSpace, FailureNumber) {
    const std::vector<std::pair<QString, int32_t>> cases = {
        {QStringLiteral("code:15,subcode:isv.album-service-error:2001"), 2001},
        {QStringLiteral("code:15,subcode:isv.album-service-error:2006"), 2006},
        {QStringLiteral("2001"), 2001},
        {QString(), 0},
        {QStringLiteral("code:15,subcode:isv.album-service-error:NOT_ORDERED"), 0},
        {QStringLiteral("code:15:"), 0},
    };
    for (const auto& [code, number] : cases)
        EXPECT_EQ(ParseFailureNumber(code), number) << code.toStdString();
}

}  // namespace
