#pragma once
// The entries through which the main window and the goods list reach the features: the reference-data
// update, the goods download and upload, the picture move, the goods search, the trade manager, the search
// diagnosis, the goods CSV transfer, the member data backup and import, the store compression, the data
// upgrade, the goods editor, the batch editor, the update of goods from the marketplace and the about box.
//
// Each feature's widgets library fills its entries in one installer, `Install<Feature>(SMainFrameFeatures&,
// IWorkspaceHost&)`; the shell calls the installers of the features it links. An entry left empty is a
// feature the program does not have: its main-window commands and tool buttons are disabled.
//
// UI thread only; each entry runs its dialogs modally and returns when they are closed.

#include <cstdint>
#include <functional>
#include <vector>

class IGoodsGroup;

struct SMainFrameFeatures {
    // The reference-data update dialog; `forced` downloads everything again, `ask` asks the member
    // first (a "no" does nothing).
    std::function<void(bool forced, bool ask)> updateData;
    std::function<void()> downloadGoods;
    // False when no goods is marked for upload.
    std::function<bool()> uploadGoods;
    // The picture move of the marked goods, running `done` when it finishes; false when no goods is
    // marked.
    std::function<bool(std::function<void()> done)> pictureMove;
    // The goods search dialog.
    std::function<void()> findGoods;
    std::function<void()> tradeManager;
    std::function<void()> searchDiagnosis;
    // The CSV export of the goods selected in the group the list shows.
    std::function<void()> exportCsv;
    // The CSV import of a file the seller chooses into the group the list shows: the goods an import that
    // ran to its end stored (0 when the seller cancelled it), or -1 when no import ran.
    std::function<int32_t()> importCsv;
    // The member data transfer: mode 0 imports, 2 backs up; the import returns 2 when goods still need
    // the data upgrade.
    std::function<int(int mode)> userDataInOut;
    std::function<void()> compressData;
    // Upgrades the goods rows of an older layout; true when any was upgraded.
    std::function<bool()> dataUpgrade;
    // The about box.
    std::function<void()> aboutBox;
    // The goods editor on goods of a group; true when the seller saved.
    std::function<bool(IGoodsGroup* group, const std::vector<int32_t>& positions)> editGoods;
    // The batch editor on the goods list's selection, with its page chosen first.
    std::function<void(int page)> batchEdit;
    // Whether the batch editor offers that page (its menu item is enabled); empty: every page.
    std::function<bool(int page)> batchEditOffers;
    // The update of goods from the marketplace; the row ids of the goods the marketplace reported as
    // deleted (they left the marketplace's groups, so no search that found them holds them any more).
    std::function<std::vector<int64_t>(const std::vector<int64_t>& rowIds)> updateGoods;
};
