#pragma once
// What the goods list's commands need of the main window and of features that live elsewhere: the
// new-goods popup the window fills with the member's templates, the window's own commands (new goods
// from a template), and the features' entries (the goods editor, the batch editor, the update of goods
// from the marketplace, the CSV transfer, the member data import, the data upgrade), the main window's
// own feature list. An entry left empty is a feature the program does not have: its commands do nothing,
// and those of the batch editor, the update and the import are grayed.
//
// The main window makes these (shell/MainFrame.cpp) and hands them to the list through its panes.
// UI thread only.

#include "app/widgets/MainFrameFeatures.h"

#include <functional>

class QMenu;

struct SGoodsListServices {
    // Fills the context menu's new-goods popup with the member's template goods.
    std::function<void(QMenu& popup)> fillTemplateMenu;
    // Runs a command of the main window (the template items of the new-goods popup).
    std::function<void(int commandId)> runFrameCommand;
    // The features, as the main window has them.
    SMainFrameFeatures features;
};
