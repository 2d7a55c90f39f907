/*
 * Holds the behaviour that operations inherit unless they override it: showing a goods' value as
 * list text, storing the working goods and preparing a page. The operation's table entry drives
 * it, by naming the kind of value, the columns and the caption. SetupPage puts the column names on
 * the page and Store later passes the first page's names to the group, so a page that skips
 * SetupPage has to get its columns in another way.
 */
#include "batchedit/widgets/BatchOperationPlugin.h"

#include "app/core/Categories.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/FieldRules.h"
#include "batchedit/widgets/BatchEditHost.h"
#include "common/MainLanguage.h"

namespace {

using batchedit::EShownValue;

// Null without a user center or without a login, so callers test the result.
ILoginedUser* LoggedInUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

// The page captions the operation table names, by their catalogue key.
struct SCaptionKey {
    // The table holds a pointer to the member, not the text itself, so the wording is looked up
    // when a page is made, in the language then in use.
    std::u16string_view Key;
    QString SStringTexts::*Text;
};
// A caption key added to the operation table needs a line here too; SetupPage passes over a key it
// does not find.
constexpr SCaptionKey kCaptionKeys[] = {
    {u"TxtDescr_PageTitle_Name", &SStringTexts::TxtDescr_PageTitle_Name},
    {u"TxtDescr_PageTitle_Price", &SStringTexts::TxtDescr_PageTitle_Price},
    {u"TxtDescr_PageTitle_StuffState", &SStringTexts::TxtDescr_PageTitle_StuffState},
    {u"TxtDescr_PageTitle_PostFeeBear", &SStringTexts::TxtDescr_PageTitle_PostFeeBear},
    {u"TxtDescr_PageTitle_SaleType", &SStringTexts::TxtDescr_PageTitle_SaleType},
    {u"TxtDescr_PageTitle_Durtion", &SStringTexts::TxtDescr_PageTitle_Durtion},
    {u"TxtDescr_PageTitle_EMSFee", &SStringTexts::TxtDescr_PageTitle_EMSFee},
    {u"TxtDescr_PageTitle_FastFee", &SStringTexts::TxtDescr_PageTitle_FastFee},
    {u"TxtDescr_PageTitle_OrdinaryFee", &SStringTexts::TxtDescr_PageTitle_OrdinaryFee},
    {u"TxtDescr_PageTitle_Increment", &SStringTexts::TxtDescr_PageTitle_Increment},
    {u"TxtDescr_PageTitle_ActionPoint", &SStringTexts::TxtDescr_PageTitle_ActionPoint},
    {u"TxtDescr_PageTitle_SellerCode", &SStringTexts::TxtDescr_PageTitle_SellerCode},
    {u"TxtDescr_PageTitle_AutoFill", &SStringTexts::TxtDescr_PageTitle_AutoFill},
};

}  // namespace

QString IBatchOperation::ShownValue(const SGoodsRecord& goods) const {
    switch (Entry().Shown) {
    case EShownValue::Title:
        return goods.Title;
    case EShownValue::SellerCode:
        return goods.SellerCode;
    case EShownValue::City:
        return goods.City;
    case EShownValue::Money:
        // All money operations share this case, and ShownMoneyField picks the field by the
        // operation.
        return FormatStringText(&SStringTexts::MoneyFmt, {batchedit::ShownMoneyField(Operation(), goods)});
    case EShownValue::Integer:
        // The action point has its own field; another operation with this kind of value shows the
        // quantity.
        return QString::number(Operation() == batchedit::EOperation::ActionPoint ? goods.Action_Point : goods.Quantity);
    case EShownValue::Days:
        return FormatStringText(&SStringTexts::FmtStr_MainPage_CtrlList_LblDay, {goods.Duration});
    case EShownValue::StuffStatus:
        switch (goods.StuffStatus) {
        case 0:
            return StringText(&SStringTexts::StuffStatusNew);
        case 1:
            return StringText(&SStringTexts::StuffStatusOld);
        case 2:
            return StringText(&SStringTexts::StuffStatusUnused);
        default:
            // A code without a label gives an empty cell.
            return {};
        }
    case EShownValue::ShippingPayer:
        switch (goods.GetShippingMode()) {
        case 0:
            return StringText(&SStringTexts::ShippingByBuyer);
        case 1:
            return StringText(&SStringTexts::ShippingBySeller);
        default:
            return {};
        }
    case EShownValue::AuctionType:
        if (goods.AuctionType == u"a")
            return StringText(&SStringTexts::AuctionTypeA);
        if (goods.AuctionType == u"b")
            return StringText(&SStringTexts::AuctionTypeB);
        return {};
    case EShownValue::AutoFill:
        if (goods.AutoFill == 1)
            return StringText(&SStringTexts::AutoFillTypeA);
        if (goods.AutoFill == 2)
            return StringText(&SStringTexts::AutoFillTypeB);
        return {};
    case EShownValue::Release:
        // Only this status is shown with its start date, in brackets after the label. Passing both
        // texts to one arg call fills them in a single pass, so a percent sign in the label is not
        // taken for a place to fill.
        if (goods.ApproveStatus == -1010)
            return QStringLiteral("%1(%2)").arg(StringText(&SStringTexts::UpTimeTypeB), goods.StartDate);
        if (goods.ApproveStatus == -2)
            return StringText(&SStringTexts::UpTimeTypeC);
        if (goods.ApproveStatus == 0)
            return StringText(&SStringTexts::UpTimeTypeA);
        return {};
    case EShownValue::CategoryPath: {
        // The path comes from the logged-in user's categories, so without a login the cell is
        // empty.
        ILoginedUser* member = LoggedInUser();
        ICategories* categories = member ? member->GetCategories() : nullptr;
        return categories ? categories->GetCategoryPath(goods.CategoryId) : QString();
    }
    case EShownValue::ShopCategoryNames: {
        ILoginedUser* member = LoggedInUser();
        IShopCategories* shop = member ? member->GetShopCategories() : nullptr;
        QString names;
        // Without the shop's categories the names stay empty.
        if (shop)
            shop->GetNamesOfIdText(names, goods.ShopCategoryIds);
        return names;
    }
    // An operation with one of these kinds gets an empty cell unless it overrides ShownValue.
    case EShownValue::PostageTemplateName:
    case EShownValue::None:
        return {};
    }
    return {};
}

void IBatchOperation::Store(IBatchEditHost& host, IGoodsGroup& group) {
    if (host.Pages().empty())
        return;
    // Only the first page's columns are written, so an operation whose other pages change more
    // must override Store. The positions and the working goods are matched by place, so neither
    // list may be reordered or shortened alone.
    const QStringList& columns = host.Pages().front()->ChangedColumns();
    group.UpdateGoodsColumns(host.SelectedPositions(), host.WorkingGoods(), columns);
}

void IBatchOperation::SetupPage(CBatEidtBasePropPage& page) const {
    // Empty entries are skipped so that no blank column name reaches Store. The names are
    // appended, so a second call on the same page would list them twice.
    for (const std::u16string_view column : Entry().Columns)
        if (!column.empty())
            page.ChangedColumns() << QString::fromUtf16(column.data(), qsizetype(column.size()));
    for (const SCaptionKey& caption : kCaptionKeys)
        if (caption.Key == Entry().CaptionKey)
            page.SetCaption(StringText(caption.Text));
}
