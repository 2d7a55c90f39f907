// The display texts of a goods row, slot by slot.

#include "shell/GoodsListTexts.h"

#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the table below. `set` edits a default-built SGoodsRecord, so a case states just the
// fields its text depends on; an empty `set`, as in "no auto repost", pins what the default value
// reads as.
struct SGoodsListTextCase {
    const char* what;
    std::function<void(SGoodsRecord&)> set;
    bool privileged;
    // Index into the texts that MakeGoodsListTexts fills. The view uses the same numbers as a
    // column's TextIndex, where Title is 20, so renumbering a slot means changing both. The table
    // has no case for slots 2 and 17.
    int slot;
    QString expected;
};

// Builds a new context and a new set of texts on each call, so nothing carries over from one case
// to the next. The wording comes from GetMainLanguage(), which is why the expected strings are
// Chinese.
QString GoodsListTextOf(const SGoodsRecord& goods, bool privileged, int slot) {
    SGoodsListTextContext context;
    context.Catalogue = GetMainLanguage();
    context.Privileged = privileged;
    GoodsListTexts texts;
    MakeGoodsListTexts(goods, context, texts);
    return texts[std::size_t(slot)];
}

}  // namespace

TEST(GoodsListTexts, EverySlotShowsItsFieldAsTheCatalogueWordsIt) {
    // Expected where a value has no wording, such as auction type "B" beside the known "b". A null
    // QString compares equal to an empty one, so these cases accept either.
    const QString dash = QString();
    const SGoodsListTextCase cases[] = {
        {"auction", [](SGoodsRecord& g) { g.AuctionType = QStringLiteral("a"); }, false, 0, QStringLiteral("拍卖")},
        {"fixed price", [](SGoodsRecord& g) { g.AuctionType = QStringLiteral("b"); }, false, 0,
         QStringLiteral("一口价")},
        {"unknown auction type", [](SGoodsRecord& g) { g.AuctionType = QStringLiteral("B"); }, false, 0, dash},
        {"auto repost", [](SGoodsRecord& g) { g.AutoRepost = 2; }, false, 1, QStringLiteral("是")},
        {"no auto repost", [](SGoodsRecord&) {}, false, 1, QStringLiteral("否")},
        {"city", [](SGoodsRecord& g) { g.City = QStringLiteral("杭州"); }, false, 3, QStringLiteral("杭州")},
        {"duration", [](SGoodsRecord& g) { g.Duration = 7; }, false, 4, QStringLiteral("7天")},
        {"EMS fee", [](SGoodsRecord& g) { g.EMSPostFee = 12.345; }, false, 5, QStringLiteral("12.35元")},
        {"fast fee", [](SGoodsRecord& g) { g.FastPostFee = 8; }, false, 6, QStringLiteral("8.00元")},
        {"guarantee", [](SGoodsRecord& g) { g.HaveGuarantee = 1; }, false, 7, QStringLiteral("有")},
        {"no invoice", [](SGoodsRecord&) {}, false, 8, QStringLiteral("无")},
        {"fast deliver", [](SGoodsRecord& g) { g.HaveFastDeliver = 1; }, false, 9, QStringLiteral("有")},
        {"increment", [](SGoodsRecord& g) { g.Increment = 0.5; }, false, 10, QStringLiteral("0.50元")},
        {"shop window", [](SGoodsRecord& g) { g.InShopWindow = 1; }, false, 11, QStringLiteral("是")},
        {"ordinary fee", [](SGoodsRecord& g) { g.OrdinaryPostFee = 5; }, false, 12, QStringLiteral("5.00元")},
        {"price", [](SGoodsRecord& g) { g.Price = 99.9; }, false, 13, QStringLiteral("99.90元")},
        {"province", [](SGoodsRecord& g) { g.Prov = QStringLiteral("浙江"); }, false, 14, QStringLiteral("浙江")},
        {"quantity", [](SGoodsRecord& g) { g.Quantity = 30; }, false, 15, QStringLiteral("30件")},
        {"seller pays", [](SGoodsRecord& g) { g.ShippingOption = 2; }, false, 16, QStringLiteral("卖家承担")},
        {"buyer pays", [](SGoodsRecord& g) { g.ShippingOption = 1; }, false, 16, QStringLiteral("买家承担")},
        {"a postage template wins over the option",
         [](SGoodsRecord& g) {
             // Option 2 alone reads as seller pays two cases earlier, so the opposite text here
             // can only come from PostPageId.
             g.ShippingOption = 2;
             g.PostPageId = 3;
         },
         false, 16, QStringLiteral("买家承担")},
        {"on sale now", [](SGoodsRecord&) {}, false, 18, QStringLiteral("立即")},
        {"into the warehouse", [](SGoodsRecord& g) { g.ApproveStatus = -2; }, false, 18, QStringLiteral("进仓库")},
        {"timed listing",
         [](SGoodsRecord& g) {
             // With this status the slot shows StartDate, while the default status and -2 give
             // fixed words and 5 gives nothing. A date long past is still shown, so the text does
             // not depend on the current time.
             g.ApproveStatus = -1010;
             g.StartDate = QStringLiteral("1980-01-01 00:00:00");
         },
         false, 18, QStringLiteral("1980-01-01 00:00:00")},
        {"timed listing, loose digits",
         [](SGoodsRecord& g) {
             // Shows that the date is parsed and formatted again, not copied: 2030/1/5 9:00:00
             // gains dashes and leading zeros. The case before cannot tell, as its input already
             // has the final form.
             g.ApproveStatus = -1010;
             g.StartDate = QStringLiteral("2030/1/5 9:00:00");
         },
         false, 18, QStringLiteral("2030-01-05 09:00:00")},
        {"other listing state", [](SGoodsRecord& g) { g.ApproveStatus = 5; }, false, 18, dash},
        {"new for a privileged seller", [](SGoodsRecord&) {}, true, 19, QStringLiteral("全新")},
        {"new reads second-hand for an ordinary seller", [](SGoodsRecord&) {}, false, 19, QStringLiteral("二手")},
        {"second-hand", [](SGoodsRecord& g) { g.StuffStatus = 1; }, true, 19, QStringLiteral("二手")},
        {"unused", [](SGoodsRecord& g) { g.StuffStatus = 2; }, false, 19, QStringLiteral("闲置")},
        {"unknown condition", [](SGoodsRecord& g) { g.StuffStatus = 3; }, true, 19, dash},
        {"title", [](SGoodsRecord& g) { g.Title = QStringLiteral("手绘马克杯"); }, false, 20,
         QStringLiteral("手绘马克杯")},
        {"upload message", [](SGoodsRecord& g) { g.UploadFailedMsg = QStringLiteral("标题过长"); }, false, 21,
         QStringLiteral("标题过长")},
        {"in step", [](SGoodsRecord& g) { g.UploadStatus = 100; }, false, 22, QStringLiteral("未修改待上传")},
        {"changed", [](SGoodsRecord& g) { g.UploadStatus = 200; }, false, 22, QStringLiteral("已修改待上传")},
        {"failed", [](SGoodsRecord& g) { g.UploadStatus = 300; }, false, 22, QStringLiteral("上传失败")},
        {"failed, moved", [](SGoodsRecord& g) { g.UploadStatus = 301; }, false, 22, dash},
        {"activity points", [](SGoodsRecord& g) { g.Action_Point = 15; }, false, 23, QStringLiteral("15")},
        {"seller code", [](SGoodsRecord& g) { g.SellerCode = QStringLiteral("MUG-07"); }, false, 24,
         QStringLiteral("MUG-07")},
    };
    for (const SGoodsListTextCase& c : cases) {
        SGoodsRecord goods;
        c.set(goods);
        // An EXPECT lets the remaining cases run after a failure, and the streamed name tells
        // which row of the table failed.
        EXPECT_EQ(GoodsListTextOf(goods, c.privileged, c.slot), c.expected) << c.what;
    }
}

TEST(GoodsListTexts, AFormatThatDoesNotFitItsValueFallsBackToTheBuiltInOne) {
    CMainLanguage* catalogue = CreateMainLanguage();
    // Takes strings where the price is a number, so it cannot be applied. The price 3 then reads
    // 3.00元, the same form the table above expects of the usual catalogue.
    catalogue->Strings.MoneyFmt = QStringLiteral("%s%s%n");
    // This one fits a whole number and stays in use, giving "14 日" for 14. The fallback is
    // therefore decided per format, and one bad entry does not discard the whole catalogue.
    catalogue->Strings.DurationFmt = QStringLiteral("%d 日");
    // A date format is not rejected for a part it does not know: day, month and year are filled
    // in, while %q and the lone % at the end stay as written.
    catalogue->Strings.DateTimeFmt = QStringLiteral("%d/%m/%Y %q%");
    SGoodsListTextContext context;
    context.Catalogue = ref_ptr<CMainLanguage>(catalogue);
    SGoodsRecord goods;
    goods.Price = 3;
    goods.Duration = 14;
    // Needed to bring the date format into play, since slot 18 shows StartDate for this status.
    goods.ApproveStatus = -1010;
    goods.StartDate = QStringLiteral("2031-02-03 04:05:06");
    GoodsListTexts texts;
    MakeGoodsListTexts(goods, context, texts);
    EXPECT_EQ(texts[13], QStringLiteral("3.00元"));
    EXPECT_EQ(texts[4], QStringLiteral("14 日"));
    EXPECT_EQ(texts[18], QStringLiteral("03/02/2031 %q%"));
}
