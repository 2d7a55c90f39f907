#pragma once
// The goods list's context menu and the batch-edit popup it shares with the main menu, with the rules
// that gray what does not apply: by the selection, the kind of group shown, the goods clipboard and the
// member's shop services. Pure menu building over a state the list gathers, so the rules can be checked
// without a list. UI thread only.

#include <QString>

#include <cstdint>
#include <memory>

class QMenu;
class QWidget;

struct SGoodsListMenuState {
    int Selected = 0;   // selected goods
    int32_t Flags = 0;  // the flags of the group shown
    bool ClipboardEmpty = true;
    bool ItemKnown = false;       // the one selected goods has a marketplace id
    bool LoggedIn = false;        // a member is logged in
    bool FastDeliver = false;     // the member's shop offers fast delivery
    bool RebateAllowed = false;   // a mall seller, or a shop with the rebate service
    uint32_t BatchEditPages = 0;  // bit n: the batch editor offers page n
    bool UpdateGoods = false;     // the update from the marketplace is there
    bool ImportDatabase = false;  // the member data import is there
    bool Ticked = false;          // with no goods selected: the member has ticked goods
};

// Whether a batch-edit or attribute command may run in that state; true for any other command. Such a
// command works on the selected goods; with none selected but goods ticked it is not grayed, for the run
// says that it does not take the ticks.
bool IsGoodsBatchCommandEnabled(int commandId, const SGoodsListMenuState& state);

// Fills a batch-edit popup: the batch editor's pages, then "其它(&Q)" with the attribute commands.
void AddBatchEditItems(QMenu* popup);

// Enables or grays every command of a batch-edit popup and its sub-popups for the state.
void UpdateBatchEditMenu(QMenu* popup, const SGoodsListMenuState& state);

// The context menu, its texts from the catalogue, grayed for the state; with at least one selected goods
// it ends with the batch-edit popup. `newGoodsPopup` receives the new-goods popup when it is enabled (the
// main window fills it), else null.
std::unique_ptr<QMenu> BuildGoodsListMenu(const SGoodsListMenuState& state, QWidget* parent, QMenu** newGoodsPopup);
