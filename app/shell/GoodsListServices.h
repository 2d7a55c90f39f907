#pragma once
// What the goods list's commands need of the main window and of features that live elsewhere: the
// new-goods popup the window fills with the member's templates, the window's own commands (new goods
// from a template), the goods editor, the batch editor, the update of goods from the marketplace, the
// member data import and the data upgrade. An entry left empty is a feature the program does not have:
// its commands are grayed and do nothing.
//
// The main window makes these (app/shell/MainFrame.cpp) and hands them to the list through its panes.
// UI thread only.

#include <cstdint>
#include <functional>
#include <vector>

class IGoodsGroup;
class QMenu;

struct SGoodsListServices {
    // Fills the context menu's new-goods popup with the member's template goods.
    std::function<void(QMenu& popup)> fillTemplateMenu;
    // Runs a command of the main window (the template items of the new-goods popup).
    std::function<void(int commandId)> runFrameCommand;
    // The goods editor on goods of a group; true when the seller saved.
    std::function<bool(IGoodsGroup* group, const std::vector<int32_t>& positions)> editGoods;
    // The batch editor on the list's selection, with its page chosen first.
    std::function<void(int page)> batchEdit;
    // Updates the goods from the marketplace; returns the row ids it updated.
    std::function<std::vector<int64_t>(const std::vector<int64_t>& rowIds)> updateGoods;
    // The member data import; true when goods were imported.
    std::function<bool()> importDatabase;
    // Upgrades the goods still waiting for their marketplace numbers; true when any was.
    std::function<bool()> dataUpgrade;
};
