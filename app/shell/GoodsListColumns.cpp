/*
 * Merges the seller's saved layout with the configured table of column names and slots into the
 * columns of the goods list. InstalledGoodsListColumnSources gathers the settings, captions and
 * the logged-in member's rights into one struct, and BuildGoodsListColumns turns that struct into
 * the list. Columns named in the layout come first, in its sequence; the remaining ones follow
 * with Visible 0.
 */
#include "app/shell/GoodsListColumns.h"

#include "app/core/UserCenter.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "database/UserDBGoodsMapping.h"

namespace {

const QString kActionPointColumn = QStringLiteral("Action_Point");

}  // namespace

// The match is case-sensitive, so a configured name that differs only in case is dropped.
bool IsGoodsColumnName(const QString& name) {
    return name != GetRowIdColumnName() && GoodsSortColumns().contains(name, Qt::CaseSensitive);
}

std::vector<SGoodsListColumn> BuildGoodsListColumns(const SGoodsListColumnSources& sources) {
    TextIntMap columnSlots;
    for (const auto& [name, slot] : sources.Slots) {
        if (IsGoodsColumnName(name))
            columnSlots.emplace(name, slot);
    }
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
        // Taking the slot out makes a field listed twice count once, and leaves the loop below
        // just the columns the layout lacks.
        columnSlots.erase(found);
    }
    for (const auto& [name, slot] : columnSlots) {
        // The size is read before the push: after five layout columns the first leftover gets
        // order 5, the next 6.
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
    if (ILoginedUser* member = users ? users->GetLoginedUser() : nullptr) {
        const SUserInfo& info = member->GetUserInfo();
        // With UserType 0 the bit 0x10 decides: 0x18 shows the column, 0x08 does not.
        sources.ShowsActionPoint = info.UserType != 0 || (info.Is_Service_W_Shop & 0x10) != 0;
    }
    return sources;
}
