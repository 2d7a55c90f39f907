#pragma once
// What the member's data import and backup need of the main window's views: the group the tree has
// selected, the group the goods list shows, and the rebuilding of the views once the member's goods were
// replaced. The main window implements it; tests give a stand-in. UI thread only.

#include <cstdint>

class IGoodsGroup;
class QWidget;

class IUserDataViews {
public:
    // The window the dialogs and messages belong to; may be null.
    virtual QWidget* GetParentWindow() = 0;
    // The goods group of the group tree's selected item; null when none is selected.
    virtual IGoodsGroup* GetSelectedTreeGroup() = 0;
    // The group the goods list shows; null when it shows none.
    virtual IGoodsGroup* GetCurrentListGroup() = 0;
    // The list shows `count` goods of its group again; the list and the tree are redrawn.
    virtual void RedrawGoodsList(int32_t count) = 0;
    // Deletes every item of the group tree (before the member's groups are read again).
    virtual void ClearGroupTree() = 0;
    // Fills the group tree from the member's groups.
    virtual void LoadUserGroups() = 0;
    // Every view of the member's data reads its data again.
    virtual void ReloadUserViews() = 0;
    virtual ~IUserDataViews() = default;
};
