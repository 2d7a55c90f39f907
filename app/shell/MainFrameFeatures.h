#pragma once
// The dialogs of other features that the main window's commands, tool buttons and start-up timer open:
// the reference-data update, the goods download and upload, the picture move, the goods search, the
// trade manager, the search diagnosis, the member data backup and import, the store compression, the
// data upgrade and the about box. This is the one list of them: a feature the program does not have yet is an empty
// entry, its menu commands are disabled and its tool buttons do nothing.
//
// UI thread only; each entry runs its dialog modally and returns when it is closed.

#include <functional>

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
};

class IMainFramePanes;
class QWidget;

// The features the program has now, their dialogs over `window`; `panes` gives the window's views (read
// when a feature runs, so it may still be empty when the features are made).
SMainFrameFeatures GetProgramFeatures(QWidget* window, std::function<IMainFramePanes*()> panes);

// Whether a main-window command can run with these features: false for a command whose feature is
// missing, true for every other command.
bool HasCommandFeature(const SMainFrameFeatures& features, int commandId);
