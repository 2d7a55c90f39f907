/*
 * Turns one goods record into the fixed array of texts that the list caches and its columns pick
 * from by slot number. ForMember first gathers what the record cannot tell: the catalogue, the
 * member's privilege and the two category lookups. MakeGoodsListTexts then clears the array and
 * fills it slot by slot. A code it does not recognise, or a lookup that is not there, leaves its
 * slot empty.
 */
#include "shell/GoodsListTexts.h"

#include "app/core/Categories.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "common/DateTime.h"

namespace {

// The values are array positions, from 0 for kAuctionTypeSlot to 24 for kSellerCodeSlot. The
// columns refer to them by plain number through TextIndex, so reordering the names would put texts
// under the wrong captions.
enum EGoodsListSlot {
    kAuctionTypeSlot,
    kAutoRepostSlot,
    kCategorySlot,
    kCitySlot,
    kDurationSlot,
    kEmsPostFeeSlot,
    kFastPostFeeSlot,
    kGuaranteeSlot,
    kInvoiceSlot,
    kFastDeliverSlot,
    kIncrementSlot,
    kShopWindowSlot,
    kOrdinaryPostFeeSlot,
    kPriceSlot,
    kProvSlot,
    kQuantitySlot,
    kShippingSlot,
    kShopCategoriesSlot,
    kApproveStatusSlot,
    kStuffStatusSlot,
    kTitleSlot,
    kUploadFailedMsgSlot,
    kUploadStatusSlot,
    kActionPointSlot,
    kSellerCodeSlot,
};
// Catches a name added or removed without changing the array size, but not two names swapped.
static_assert(kSellerCodeSlot + 1 == kGoodsListTextSlots);

}  // namespace

SGoodsListTextContext SGoodsListTextContext::ForMember(ILoginedUser* member) {
    SGoodsListTextContext context;
    context.Catalogue = GetMainLanguage();
    // With nobody logged in the context keeps its defaults: not privileged and both lookups null,
    // which MakeGoodsListTexts accepts.
    if (member) {
        const SUserInfo& info = member->GetUserInfo();
        // Either service bit is enough: 0x20 & 0x30 gives 0x20, so that shop is privileged even
        // with a UserType of 0.
        context.Privileged = info.UserType != 0 || (info.Is_Service_W_Shop & 0x30) != 0;
        context.Categories = member->GetCategories();
        context.ShopCategories = member->GetShopCategories();
    }
    return context;
}

void MakeGoodsListTexts(const SGoodsRecord& goods, const SGoodsListTextContext& context, GoodsListTexts& texts) {
    // A context without a catalogue falls back to the built-in one, so the references and lambdas
    // below have words and formats to work with.
    const CMainLanguage& catalogue = context.Catalogue ? *context.Catalogue : CMainLanguage::BuiltIn();
    const SStringTexts& words = catalogue.Strings;
    const auto format = [&catalogue](QString SStringTexts::*text, XArgs values) {
        return FormatStringText(catalogue, text, values);
    };
    const auto yesNo = [&words](int32_t value) { return value != 0 ? words.Yes : words.No; };
    const auto have = [&words](int32_t value) { return value != 0 ? words.Have : words.HaveNot; };
    const auto money = [&format](double value) { return format(&SStringTexts::MoneyFmt, {value}); };

    // The caller may pass an array that was used before. Several slots below are written only
    // under a condition and would otherwise keep another goods' text.
    for (QString& text : texts)
        text.clear();
    // A type other than a or b leaves the slot empty; the comparison is case-sensitive.
    if (goods.AuctionType == QLatin1String("a"))
        texts[kAuctionTypeSlot] = words.AuctionTypeA;
    else if (goods.AuctionType == QLatin1String("b"))
        texts[kAuctionTypeSlot] = words.AuctionTypeB;
    texts[kAutoRepostSlot] = yesNo(goods.AutoRepost);
    if (context.Categories)
        texts[kCategorySlot] = context.Categories->GetCategoryPath(goods.CategoryId);
    texts[kCitySlot] = goods.City;
    texts[kDurationSlot] = format(&SStringTexts::DurationFmt, {goods.Duration});
    texts[kEmsPostFeeSlot] = money(goods.EMSPostFee);
    texts[kFastPostFeeSlot] = money(goods.FastPostFee);
    texts[kGuaranteeSlot] = have(goods.HaveGuarantee);
    texts[kInvoiceSlot] = have(goods.HaveInvoice);
    texts[kFastDeliverSlot] = have(goods.HaveFastDeliver);
    texts[kIncrementSlot] = money(goods.Increment);
    texts[kShopWindowSlot] = yesNo(goods.InShopWindow);
    texts[kOrdinaryPostFeeSlot] = money(goods.OrdinaryPostFee);
    texts[kPriceSlot] = money(goods.Price);
    texts[kProvSlot] = goods.Prov;
    texts[kQuantitySlot] = format(&SStringTexts::GoodsCountFmt, {goods.Quantity});
    // A postage template decides the postage, whoever the option names.
    texts[kShippingSlot] =
        goods.PostPageId <= 0 && goods.ShippingOption == 2 ? words.ShippingBySeller : words.ShippingByBuyer;
    if (context.ShopCategories)
        context.ShopCategories->GetNamesOfIdText(texts[kShopCategoriesSlot], goods.ShopCategoryIds);
    switch (goods.ApproveStatus) {
    case 0:
        texts[kApproveStatusSlot] = words.StartRightNow;
        break;
    case -2:
        texts[kApproveStatusSlot] = words.UpTimeTypeC;
        break;
    case -1010:
        // Only this status shows a time: the stored start date is parsed and written again in the
        // catalogue's format.
        texts[kApproveStatusSlot] = FormatTime(words.DateTimeFmt, ParseDateTime(goods.StartDate));
        break;
    default:
        break;
    }
    switch (goods.StuffStatus) {
    case 0:
        // A seller without the privilege sees the same word for status 0 as for status 1.
        texts[kStuffStatusSlot] = context.Privileged ? words.StuffStatusNew : words.StuffStatusOld;
        break;
    case 1:
        texts[kStuffStatusSlot] = words.StuffStatusOld;
        break;
    case 2:
        texts[kStuffStatusSlot] = words.StuffStatusUnused;
        break;
    default:
        break;
    }
    texts[kTitleSlot] = goods.Title;
    texts[kUploadFailedMsgSlot] = goods.UploadFailedMsg;
    // The model colours rows by 200 and 300 of these same codes, so the text and the colour of a
    // row have to be changed together.
    switch (goods.UploadStatus) {
    case 100:
        texts[kUploadStatusSlot] = words.ListNotModifyNotUpload;
        break;
    case 200:
        texts[kUploadStatusSlot] = words.ListModifiedNotUpload;
        break;
    case 300:
        texts[kUploadStatusSlot] = words.ListUploadFail;
        break;
    default:
        break;
    }
    texts[kActionPointSlot] = format(&SStringTexts::GoodsActionPoint, {goods.Action_Point});
    texts[kSellerCodeSlot] = goods.SellerCode;
}
