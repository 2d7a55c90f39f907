#pragma once
// The dialogs of other features that the main window's commands, tool buttons and start-up timer open:
// the reference-data update, the goods download and upload, the picture move, the goods search, the
// trade manager, the search diagnosis, the member data backup and import, the store compression, the
// data upgrade and the about box. This is the one list of them: a feature the program does not have yet is an empty
// entry, and its menu commands and tool buttons are disabled.
//
// UI thread only; each entry runs its dialog modally and returns when it is closed.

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
    // The update of goods from the marketplace; the row ids it updated.
    std::function<std::vector<int64_t>(const std::vector<int64_t>& rowIds)> updateGoods;
};

class IMainFramePanes;
class QWidget;

// The features the program has now, their dialogs over `window`; `panes` gives the window's views (read
// when a feature runs, so it may still be empty when the features are made).
SMainFrameFeatures GetProgramFeatures(QWidget* window, std::function<IMainFramePanes*()> panes);

// Whether a main-window command can run with these features: false for a command whose feature is
// missing, true for every other command.
bool HasCommandFeature(const SMainFrameFeatures& features, int commandId);
