#pragma once
// The column definitions of the goods list (SGoodsListColumn): which columns exist (the GUI settings'
// section "GoodsListColumns", column name to text slot), their captions (the catalogue's section of the
// same name) and the seller's layout ("ListCtrl.ini": order, widths, which are shown).
//
// A column's name is also the ordering column handed to the goods store when the seller sorts by it, and
// both files that name columns are outside input: a name that is not a column of the goods table is
// dropped here, so that it never reaches the store.

#include "common/SettingsBinding.h"
#include "shell/ListCtrlConfig.h"

#include <QString>

#include <cstdint>
#include <vector>

struct SGoodsListColumn {
    QString ColumnField;
    QString Caption;
    int32_t TextIndex = -1;  // which of the row's display texts the column shows
    int32_t Order = 0;       // display position
    int32_t Width = 48;
    int32_t Visible = 0;
};

// What the definitions are built from.
struct SGoodsListColumnSources {
    TextIntMap Slots;  // column name to text slot
    TextMap Captions;  // column name to caption
    std::vector<SListCtrlColumn> Layout;
    int32_t DefaultColumnWidth = 48;
    // Whether the seller's type or shop services grant the activity points column.
    bool ShowsActionPoint = false;
};

// Fills what the settings left out: with no column map, the list's built-in columns; a caption for every
// built-in column the catalogue does not name; with no layout (no ListCtrl.ini), a first layout that
// shows the title, price, quantity, upload status, category and seller code.
void AddBuiltInGoodsListColumns(SGoodsListColumnSources& sources);

// Whether the name is a column of the goods table (exact, case-sensitive).
bool IsGoodsColumnName(const QString& name);

// The definitions: first the layout's columns that exist, in layout order, with their order, width and
// visibility; then the other existing columns in name order, hidden, at the default width, each with the
// number of definitions before it as its order.
std::vector<SGoodsListColumn> BuildGoodsListColumns(const SGoodsListColumnSources& sources);

// The sources as installed: GUI.ini, the catalogue, ListCtrl.ini and the logged-in member's info.
SGoodsListColumnSources InstalledGoodsListColumnSources();
