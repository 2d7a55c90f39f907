/*
 * Works out which columns the goods list has, with their captions, text slots and layout.
 * InstalledGoodsListColumnSources gathers the settings, the catalogue, the saved layout and the
 * member's rights, then has AddBuiltInGoodsListColumns fill the gaps. BuildGoodsListColumns turns
 * such sources into definitions, dropping names that IsGoodsColumnName refuses. It does not fill
 * gaps itself, so sources put together by hand need that step first.
 */
#include "shell/GoodsListColumns.h"

#include "app/core/UserCenter.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "database/UserDBGoodsMapping.h"

namespace {

const QString kActionPointColumn = QStringLiteral("Action_Point");

// The columns, captions and layout the list has when GUI.ini, the catalogue or ListCtrl.ini do not name
// them (a first start, or a language pack without the sections), so that a seller never meets a list
// without columns.
struct SBuiltInColumn {
    const char* name;
    int32_t slot;
    const char16_t* caption;
    int32_t width;  // shown at this width in the first layout; 0: hidden there
};

// The order of the entries matters: those with a width form the first layout from left to right.
// Each slot from 0 to 24 appears once.
constexpr SBuiltInColumn kBuiltInColumns[] = {
    {"Title", 20, u"宝贝名称", 320},        {"Price", 13, u"宝贝价格", 90},
    {"Quantity", 15, u"宝贝数量", 70},      {"UploadStatus", 22, u"上传状态", 90},
    {"CategoryId", 2, u"宝贝类目", 200},    {"SellerCode", 24, u"商家编码", 110},
    {"ApproveStatus", 18, u"放入仓库", 0},  {"AuctionType", 0, u"出售方式", 0},
    {"AutoRepost", 1, u"自动重发", 0},      {"City", 3, u"城市", 0},
    {"Duration", 4, u"有效期", 0},          {"EMSPostFee", 5, u"EMS", 0},
    {"FastPostFee", 6, u"快递", 0},         {"HaveGuarantee", 7, u"保修", 0},
    {"HaveInvoice", 8, u"发票", 0},         {"HaveFastDeliver", 9, u"闪电发货", 0},
    {"Increment", 10, u"加价幅度", 0},      {"InShopWindow", 11, u"橱窗推荐", 0},
    {"OrdinaryPostFee", 12, u"平邮", 0},    {"Prov", 14, u"省", 0},
    {"ShippingOption", 16, u"运费承担", 0}, {"ShopCategoryIds", 17, u"店铺类目", 0},
    {"StuffStatus", 19, u"新旧程度", 0},    {"UploadFailedMsg", 21, u"上传失败原因", 0},
    {"Action_Point", 23, u"返点比例", 0},
};

}  // namespace

void AddBuiltInGoodsListColumns(SGoodsListColumnSources& sources) {
    // The slots are taken all or none: a map with even one entry stays as it is, and built-in
    // columns it lacks are not added.
    if (sources.Slots.empty()) {
        for (const SBuiltInColumn& column : kBuiltInColumns)
            sources.Slots.emplace(QString::fromLatin1(column.name), column.slot);
    }
    for (const SBuiltInColumn& column : kBuiltInColumns) {
        // The lookup inserts a missing name with an empty caption, so an absent caption and an
        // empty one are both filled here.
        QString& caption = sources.Captions[QString::fromLatin1(column.name)];
        if (caption.isEmpty())
            caption = QString::fromUtf16(column.caption);
    }
    if (sources.Layout.empty()) {
        int32_t order = 0;
        for (const SBuiltInColumn& column : kBuiltInColumns) {
            // The order advances only for columns with a width: Title gets 0, Price 1 and so on to
            // SellerCode with 5. The others stay out of the layout, and BuildGoodsListColumns
            // appends them hidden.
            if (column.width > 0)
                sources.Layout.push_back(SListCtrlColumn{QString::fromLatin1(column.name), order++, column.width, 1});
        }
    }
}

bool IsGoodsColumnName(const QString& name) {
    // The row id column is refused even if the sort columns contain it.
    return name != GetRowIdColumnName() && GoodsSortColumns().contains(name, Qt::CaseSensitive);
}

std::vector<SGoodsListColumn> BuildGoodsListColumns(const SGoodsListColumnSources& sources) {
    TextIntMap columnSlots;
    for (const auto& [name, slot] : sources.Slots) {
        if (IsGoodsColumnName(name))
            columnSlots.emplace(name, slot);
    }
    // This comes before the layout is read, so a saved layout that names the column cannot bring
    // it back.
    if (!sources.ShowsActionPoint)
        columnSlots.erase(kActionPointColumn);

    const auto caption = [&sources](const QString& name) {
        const auto found = sources.Captions.find(name);
        return found == sources.Captions.end() ? QString() : found->second;
    };
    std::vector<SGoodsListColumn> columns;
    for (const SListCtrlColumn& setting : sources.Layout) {
        const auto found = columnSlots.find(setting.ColumnField);
        if (found == columnSlots.end())
            continue;
        columns.push_back(SGoodsListColumn{setting.ColumnField, caption(setting.ColumnField), found->second,
                                           setting.Order, setting.Width, setting.Visible});
        // Taking the name out makes a second layout entry for the same column be skipped, and
        // leaves in the map just the columns the layout did not name.
        columnSlots.erase(found);
    }
    for (const auto& [name, slot] : columnSlots) {
        // The size is read before the new entry goes in: after six layout columns the first one
        // here gets order 6, the next 7. Orders from the layout are copied unchanged.
        columns.push_back(
            SGoodsListColumn{name, caption(name), slot, int32_t(columns.size()), sources.DefaultColumnWidth, 0});
    }
    return columns;
}

SGoodsListColumnSources InstalledGoodsListColumnSources() {
    SGoodsListColumnSources sources;
    const ref_ptr<CGuiConfig> gui = GetGuiConfig();
    sources.Slots = gui->GoodsListColumns;
    sources.DefaultColumnWidth = gui->GoodsList.DefaultColumnWidth;
    sources.Captions = GetMainLanguage()->GoodsListColumns;
    if (const ref_ptr<CListCtrlConfig> layout = ListCtrlConfigHolder().Get())
        sources.Layout = layout->Columns;
    IUserCenter* users = GetUserCenter();
    // With no user center or no logged-in member, ShowsActionPoint stays false and the column is
    // left out.
    if (ILoginedUser* member = users ? users->GetLoginedUser() : nullptr) {
        const SUserInfo& info = member->GetUserInfo();
        // For user type 0 the bit 0x10 decides: a value of 0x18 grants the column, 0x08 does not.
        sources.ShowsActionPoint = info.UserType != 0 || (info.Is_Service_W_Shop & 0x10) != 0;
    }
    // This has to run after the sources are copied, since it fills only what they left empty;
    // assignments made later would overwrite the built-in values.
    AddBuiltInGoodsListColumns(sources);
    return sources;
}
