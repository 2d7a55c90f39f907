#pragma once
// The three workspace panes of the main window (the group tree, the goods list and the detail pane) and
// everything the window asks of them: the window reaches the views only through this interface, so the
// views can be developed and tested on their own. CreateMainFramePanes makes the program's panes; tests
// give the window panes that record what was asked.
//
// UI thread only. The widgets are handed to the window's splitters, which own them; the panes object
// only points at them.

#include "app/core/GoodsPosition.h"
#include "shell/GoodsListServices.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CGoodsDetailFrameView;
class IGoodsGroup;
class ILoginedUser;
class QWidget;

class IMainFramePanes {
public:
    // ---- the widgets, made once ----
    virtual QWidget* GetGroupTreeWidget() = 0;
    virtual QWidget* GetGoodsListWidget() = 0;
    virtual CGoodsDetailFrameView* GetDetailView() = 0;

    // ---- the group tree ----
    // Fills the tree from the member's groups and selects the second item at the root level, if any.
    virtual void FillGroupTree(ILoginedUser* user) = 0;
    // Detaches the goods list from its group, clears the tree's caches and deletes every tree item.
    virtual void ClearGroupTree() = 0;
    virtual void ClearTreeCaches() = 0;
    virtual void RepaintGroupTree() = 0;
    // Refreshes the built-in group of a position; kWholeGroupTree: the group and all its children.
    virtual void RefreshBuiltInGroup(EGoodsPosition position, int64_t shopCategory) = 0;
    // Rebuilds the shop-category groups under OnlineSelling; returns the text to show the member (the
    // categories that got no group), empty when there is nothing to say.
    virtual QString RebuildShopCategoryGroups() = 0;
    // The group selected in the tree; null when none is.
    virtual IGoodsGroup* GetSelectedGroup() = 0;
    virtual void SelectStockGroup() = 0;

    // ---- the goods list ----
    // The group the list shows; null when none.
    virtual IGoodsGroup* GetCurrentGroup() = 0;
    // The list positions of the selected goods, ascending.
    virtual std::vector<int32_t> GetSelectedPositions() = 0;
    // Busy: the list shows empty cells and does not read the store. Not busy: it reloads its row count.
    virtual void SetGoodsListBusy(bool busy) = 0;
    virtual void ResetGoodsCount() = 0;
    // Checks (1) or unchecks (0) the selected rows.
    virtual void SetCheckOfSelected(int check) = 0;
    virtual void ToggleCheckOfSelected() = 0;
    virtual void ClearAllChecks() = 0;
    virtual void PreviewSelected() = 0;
    // A goods from a template goods (row id 0: the blank template) in the current group.
    virtual void NewGoodsFromTemplate(int64_t templateRowId) = 0;
    // The edit and batch-edit commands the list handles (cut, copy, paste, delete, select all, ...);
    // false when it does not handle the command.
    virtual bool RunListCommand(int commandId) = 0;
    // Whether a batch-edit or attribute command of the list can run now.
    virtual bool IsListCommandEnabled(int commandId) = 0;
    // What the list's commands need of the window and of other features.
    virtual void SetListServices(const SGoodsListServices& services) = 0;
    virtual void RefreshColumnTexts() = 0;

    // ---- the detail pane ----
    virtual void ApplyDetailLanguage() = 0;
    virtual void RefreshPostageTemplates() = 0;
    virtual void DropCachedList() = 0;

    virtual ~IMainFramePanes() = default;
};

// The program's panes.
std::unique_ptr<IMainFramePanes> CreateMainFramePanes();
