#pragma once
// The one face of the main window that features see: the window their dialogs belong to, the goods group
// selected in the group tree, the group the goods list shows and its selected goods, the list's busy state
// and the reloading of the views after a feature changed the member's goods or groups. The main window
// implements it (the shell) and hands it to each feature's installer; tests give a stand-in.
//
// UI thread only. The host outlives the features installed with it.

#include <cstdint>
#include <vector>

class IGoodsGroup;
class QWidget;

class IWorkspaceHost {
public:
    // The window the features' dialogs and messages belong to; may be null.
    virtual QWidget* GetParentWindow() = 0;

    // ---- what the seller sees ----
    // The goods group of the group tree's selected item; null when none is selected.
    virtual IGoodsGroup* GetSelectedGroup() = 0;
    // The group the goods list shows; null when it shows none.
    virtual IGoodsGroup* GetShownGroup() = 0;
    // The list positions of the goods selected in the list, ascending.
    virtual std::vector<int32_t> GetSelectedPositions() = 0;

    // ---- while a feature works and after ----
    // Busy: the list shows empty cells and reads nothing from the store, while a feature changes the
    // goods of the group it shows. Not busy: it takes its goods count again.
    virtual void SetGoodsListBusy(bool busy) = 0;
    // The list takes its group's goods count again and the tree repaints its counts.
    virtual void ReloadGoodsList() = 0;
    // Deletes every item of the group tree, before the member's groups are read again.
    virtual void ClearGroupTree() = 0;
    // Fills the group tree from the logged-in member's groups.
    virtual void LoadGroupTree() = 0;
    // Every view drops what it cached of the member's goods and reads them again.
    virtual void ReloadViews() = 0;

    virtual ~IWorkspaceHost() = default;
};
