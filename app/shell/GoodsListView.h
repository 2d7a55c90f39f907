#pragma once
// The upper-right pane of the main window (CGoodsListView): the goods of the group selected in the group
// tree as a table whose rows come from the group's item cache (app/shell/GoodsListModel.h), with the
// seller's columns: hidden and shown through the header's menu, moved and sized on the header, and the
// layout written to ListCtrl.ini when the view goes away. A click on a header sorts every group by that
// column through the goods store; the view then asks for all caches to be emptied (goodsSortChanged).
//
// The main window locks the list while a worker changes the goods of the group shown (SetLocked, from
// its goodsListBusy handler): cells show empty and nothing is read until it unlocks, which reloads the row
// count. UI thread only.

#include "app/shell/GoodsListModel.h"
#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"

#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGoodsListCache;
class IGoodsGroup;
class QMenu;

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
    bool IsLocked() const { return m_model->IsLocked(); }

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

    // Has the cache load the rows that are about to be painted.
    void HintVisibleRows();

signals:
    // The goods shown or selected changed: the detail pane follows.
    void goodsChanged();
    // The sort changed: every group's cache must be emptied.
    void goodsSortChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void BuildColumns();
    // Hides, shows and places the header sections as the definitions say.
    void ApplyColumnLayout();
    void UpdateSortIndicator();
    void UpdateCheckColumn();
    void OnHeaderMenu(const QPoint& position);

    CGoodsListModel* m_model;
    int32_t m_lastFocused = -1;
    PreviewHandler m_preview;
    bool m_applyingLayout = false;
};
