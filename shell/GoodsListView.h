#pragma once
// The upper-right pane of the main window (CGoodsListView): the goods of the group selected in the group
// tree as a table whose rows come from the group's item cache (shell/GoodsListModel.h), with the
// seller's columns: hidden and shown through the header's menu, moved and sized on the header, and the
// layout written to ListCtrl.ini when the view goes away. A click on a header sorts every group by that
// column through the goods store; the view then asks for all caches to be emptied (goodsSortChanged).
//
// The main window locks the list while a worker changes the goods of the group shown (SetLocked, from
// its goodsListBusy handler): cells show empty and nothing is read until it unlocks, which reloads the row
// count. A read the store refuses while the list paints (a busy or vanished store) is reported once; the
// cells then show empty and nothing is read again until the list reloads (another group, a sort, a new
// count, the end of a lock), so that a failing store never brings up a report per repaint.
//
// The seller's commands on the goods shown (its context menu, its keys and the main window's edit and
// batch-edit menus through RunCommand) work on the current group and its selection: copy, cut and paste
// through the list's own goods clipboard, delete into the Dustbin and for good, moving (also by dragging
// goods onto the group tree), ticks, the attribute commands, the goods' marketplace page, the CSV
// transfer and the member data import (shell/GoodsListCommands.cpp, GoodsListTransfer.cpp,
// GoodsListDrag.cpp). Dialogs of other features come in through SGoodsListServices.
//
// UI thread only; the copy's paste and the link fetch run on workers under a progress dialog and touch no
// widget.

#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"
#include "shell/GoodsListModel.h"
#include "shell/GoodsListServices.h"
#include "shell/MouseDragTracker.h"

#include <QItemSelection>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CGoodsGroupTreeView;
class CGoodsListCache;
class IGoodsGroup;
class ILoginedUser;
class QMenu;
class QTreeWidgetItem;
struct SGoodsListMenuState;

namespace goodslist {
struct SAttributeCommand;
}

// A batch edit of chosen columns of the goods at list positions.
struct SGoodsColumnUpdate {
    std::vector<int32_t> Positions;
    std::vector<SGoodsRecord> Records;
    QStringList Columns;
    bool Refresh = false;  // empty the cache and repaint afterwards
};

// A batch change of the main pictures of the goods at list positions.
struct SPicUnitColumnUpdate {
    std::vector<int32_t> Positions;
    std::vector<SGoodsRecord> Records;
    std::vector<SMainPicChange> Changes;
    bool Refresh = false;
};

class CGoodsListView : public QTableView {
    Q_OBJECT

public:
    // The command of the column chooser's first entry; entry i has kColumnCommandBase + i.
    static constexpr int kColumnCommandBase = 1024;
    static constexpr int kColumnCommandEnd = 1280;

    // Builds the columns from the installed settings.
    explicit CGoodsListView(QWidget* parent = nullptr);
    // Writes the layout (SaveLayout).
    ~CGoodsListView() override;

    // Shows a group through its cache, selecting the first row when there is one; two nulls show nothing
    // and build the columns anew for the member now logged in.
    void SetGroup(IGoodsGroup* group, CGoodsListCache* cache);
    IGoodsGroup* GetCurrentGroup() const { return m_model->GetGroup(); }
    CGoodsListModel* GetModel() const { return m_model; }

    // Empties the current cache and takes the group's goods count again; no row counts as focused.
    void ResetItemCount();
    // Reads the cached ones of the positions again and repaints.
    void RefreshItems(const std::vector<int32_t>& positions);
    // A goods editor wrote the goods at the positions: their rows are read again, and when the tree's
    // target is a search result, the searched group's cached list is dropped (it lists the goods too).
    void GoodsSavedInEditor(const std::vector<int32_t>& positions);
    // Brings up the goods editor on the selection (what a double click does); true when it saved.
    bool EditSelectedGoods();
    // Stores an edited goods (by its ClientId) and repaints its row.
    void UpdateGoodsInList(int32_t position, const SGoodsRecord& record);
    void UpdateGoodsColumns(const SGoodsColumnUpdate& update);
    void UpdatePicUnitColumns(const SPicUnitColumnUpdate& update);
    // Positions of the selected rows, ascending.
    void GetSelectedPositions(std::vector<int32_t>& positions) const;
    void GetSelectedGoodsRowIds(std::vector<int64_t>& rowIds) const;
    // Takes the captions of the installed catalogue (after a language switch); the layout stays.
    void RefreshColumns();

    void SetLocked(bool locked);
    bool IsLocked() const { return m_busy; }
    // Whether the last read failed and the rows show empty until the list reloads.
    bool HasReadFailed() const { return m_readFailed; }

    // Sorts by the column definition (what a click on its header does).
    void SortByColumn(int definition);
    // Hides or shows the column definition (what its entry of the column chooser does); the first
    // definition cannot be hidden.
    void OnColumnCommand(int command);
    // The column chooser as the header's menu shows it.
    std::unique_ptr<QMenu> BuildColumnMenu();
    // Writes the layout of the shown columns and the sort to ListCtrl.ini.
    void SaveLayout();

    // The preview of the selected goods; the main window installs what shows it.
    using PreviewHandler = std::function<void(IGoodsGroup* group, const std::vector<int32_t>& positions)>;
    void SetPreviewHandler(PreviewHandler handler) { m_preview = std::move(handler); }
    void PreviewGoods();

    int32_t GetLastFocusedItem() const { return m_lastFocused; }
    void SetLastFocusedItem(int32_t position) { m_lastFocused = position; }

    // Asked before a click or key of the seller's makes the list show other goods than the detail pane
    // holds (another row here, another group through the tree): false keeps what is shown, the selection
    // put back as it was. Empty: nothing is asked.
    void SetLeaveCheck(std::function<bool()> mayLeaveGoods) { m_mayLeaveGoods = std::move(mayLeaveGoods); }
    // The check's answer; true without one.
    bool MayLeaveShownGoods();

    // Has the cache load the rows that are about to be painted.
    void HintVisibleRows();

    // ---- the seller's commands ----
    // The tree whose group caches the commands empty and onto which goods are dragged.
    void SetGroupTreeView(CGoodsGroupTreeView* tree);
    void SetServices(SGoodsListServices services) { m_services = std::move(services); }
    // Runs one of the list's commands; false for a command that is not the list's.
    bool RunCommand(int commandId);
    // Whether a batch-edit or attribute command can run now (the main menu asks before showing them).
    bool IsCommandEnabled(int commandId) const;
    // The context menu with the items that do not apply now grayed; the caller runs it.
    std::unique_ptr<QMenu> BuildContextMenu();

    // The goods clipboard: what copy and cut hold until a paste (EClipboardMode).
    enum EClipboardMode { kCopied = 0, kCut = 1, kEmpty = 2 };
    int GetClipboardMode() const { return m_clipboardMode; }
    const std::vector<int64_t>& GetClipboardRowIds() const { return m_clipboard; }
    void CopySelected();
    void CutSelected();
    void Paste();
    // Into the Dustbin after a question; in the Dustbin for good after another.
    void DeleteSelected();
    // Moves the selected goods into another group; they leave their marketplace items behind.
    void MoveSelectedToGroup(IGoodsGroup* target);
    // Ticks (true) or unticks the selected goods for upload.
    void SetCheckMarks(bool check);
    // Gives the clicked position (or, with -1, the selection) the opposite of the first one's tick.
    void ToggleCheckMarks(int32_t position = -1);
    // Unticks every goods of the member.
    void ClearAllCheckMarks();
    void SetAttributeOfSelected(const goodslist::SAttributeCommand& command);
    // A goods from the template goods (0: a blank goods) in the current group, then the goods editor.
    void NewGoodsFromTemplate(int64_t templateRowId);

    // The marketplace page of the one selected goods; empty when there is none to show (no selection,
    // more than one, or a goods the marketplace does not know). May fetch the member's database number.
    QString GetSelectedItemAddress();
    void OpenSelectedItemPage();
    void CopySelectedItemLink();

    void ExportSelectedToCsv();
    void ImportCsv();
    // The import that adds the file's goods as new ones; refused with its reason in a group of the
    // marketplace's goods.
    void ImportCsvAsNewGoods();
    void ImportDatabase();
    void UpdateSelectedGoods();

    // The clock of the drag delay (milliseconds); tests set their own.
    void SetTickSource(std::function<uint32_t()> ticks) { m_drag.SetTickSource(std::move(ticks)); }
    bool IsDragging() const { return m_drag.IsDragging(); }
    // The tree item a drop would move the goods into; null when none.
    QTreeWidgetItem* GetDropTarget() const { return m_dropTarget; }

signals:
    // The goods shown or selected changed: the detail pane follows.
    void goodsChanged();
    // The sort changed: every group's cache must be emptied.
    void goodsSortChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildColumns();
    // Hides, shows and places the header sections as the definitions say.
    void ApplyColumnLayout();
    void UpdateSortIndicator();
    void UpdateCheckColumn();
    // Lets the list read again after a failed read (unless the main window's lock holds).
    void RetryReads();
    void OnHeaderMenu(const QPoint& position);

    // ---- commands ----
    ILoginedUser* Member() const;
    // True when goods are selected; otherwise says that the batch commands take the selected goods, not
    // the ticked ones, and gives false.
    bool TellWhenOnlyTicked();
    static QString AppName();
    // What the context menu and the main menu gray by.
    SGoodsListMenuState MenuState() const;
    // Whether the member has ticked goods, in this list or any other group: read from the store at the first
    // ask after a change the list hears of (its rows changed or reloaded, goods changed elsewhere), not at
    // every menu build, whose popups ask once per command.
    bool AnyGoodsTicked() const;
    // Empties the current cache, takes the group's count again and repaints list and tree.
    void ReloadAfterChange();
    void RepaintTree();
    // Tells the detail pane once the focused goods is the one selected (see currentChanged); a change the
    // seller made that the leave check refuses is taken back instead.
    void NotifyFocusedGoods();
    // Tells the detail pane that the goods shown or selected changed, and remembers the selection it shows.
    void TellGoodsChanged();
    // Puts back the selection the detail pane was last told of.
    void KeepShownSelection();
    // A cut whose source is `group` is forgotten (its goods are about to leave it).
    void ForgetCutFrom(IGoodsGroup* group);
    void PasteCopied(IGoodsGroup* group);
    void PasteCut(IGoodsGroup* group);
    void DeleteForGood(IGoodsGroup* group, const std::vector<int32_t>& positions);
    void DeleteFromDustbinResults(IGoodsGroup* group, const std::vector<int32_t>& positions);
    bool FetchDbNumber(const QString& serverId, int64_t numberId);
    void RunBatchEdit(int page);
    bool IsCheckBoxAt(const QPoint& position, int32_t& row) const;

    // ---- dragging goods onto the tree ----
    void SetUpDrag();
    bool BeginDrag();
    void TrackDrag(const QPoint& globalPosition);
    void EndDrag(bool drop);

    CGoodsListModel* m_model;
    int32_t m_lastFocused = -1;
    std::function<bool()> m_mayLeaveGoods;
    // While a press or key of the seller's is handled: a change of the goods shown is his.
    bool m_sellerInput = false;
    // The seller refused to leave the goods shown during the key being handled: the key may select
    // after the selection was put back, so it is put back once more when the key is done.
    bool m_leaveRefused = false;
    // While the selection the detail pane shows is put back.
    bool m_keepingSelection = false;
    QItemSelection m_shownSelection;
    QPersistentModelIndex m_shownCurrent;
    // AnyGoodsTicked's answer until the next change; empty: read it again.
    mutable std::optional<bool> m_anyTicked;
    PreviewHandler m_preview;
    bool m_applyingLayout = false;
    bool m_busy = false;
    bool m_readFailed = false;

    QPointer<CGoodsGroupTreeView> m_tree;
    SGoodsListServices m_services;
    std::vector<int64_t> m_clipboard;
    IGoodsGroup* m_clipboardSource = nullptr;
    int m_clipboardMode = kEmpty;
    QString m_dbNumber;

    CMouseDragTracker m_drag;
    QTreeWidgetItem* m_dropTarget = nullptr;
};
