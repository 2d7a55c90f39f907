#pragma once
// The batch edit dialog: one change to many goods. It is opened for one operation (batchedit/
// BatchOperations.h) on the goods selected in the goods list, keeps those the operation may change, lists
// them with their current value (column 2) and, after Preview, their new one (column 3), hosts the
// operation's page(s) in its tab control and saves the change of every goods in one store transaction.
//
// What the operation does is its plug-in's (BatchOperationPlugin.h); the dialog offers it the services
// below: the working goods (every apply rule writes these), the base goods they are reset from, the list.
// Buttons: Preview (Calculate for the money operations) applies with kShowNewValues; Redo returns to the
// goods as loaded; Save applies with mode 0 and stores; Cancel stores nothing. Save is enabled when a page
// reports a change. A failing Save (a rule refusing the input, or the store) shows why and stays open;
// after a Save the goods list drops its cached rows, and when exactly one goods was saved the open goods
// editors reload it (CAppNotifier::goodsChanged).
//
// UI thread of the logged-in member.

#include "batchedit/BatchOperations.h"
#include "database/GoodsRecords.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBatEidtBasePropPage;
class CXException;
class CSplitterControl;
class IBatchOperation;
class IGoodsGroup;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

// Where the dialog takes its goods and whom it tells of a Save.
struct SBatchEditSource {
    // The group the goods list shows (null: none) and the list positions of the selected goods.
    std::function<IGoodsGroup*()> group;
    std::function<std::vector<int32_t>()> positions;
    // After a Save: the goods list drops its cached rows and reads them again. May be empty.
    std::function<void()> saved;
};

class CBatEditMainDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 173;
    static constexpr int kGoodsListId = 1104;
    static constexpr int kTabId = 1131;
    static constexpr int kSplitterId = 1175;
    static constexpr int kPreviewId = 1188;
    static constexpr int kRedoId = 1199;
    static constexpr int kSaveId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kCountLabelId = 1200;
    // The list's columns.
    static constexpr int kIndexColumn = 0;
    static constexpr int kTitleColumn = 1;
    static constexpr int kCurrentColumn = 2;
    static constexpr int kNewColumn = 3;

    // Loads the goods and builds the operation's pages; an operation that is not built leaves the dialog
    // without pages (IsOperationBuilt false).
    CBatEditMainDlg(batchedit::EOperation operation, SBatchEditSource source, QWidget* parent = nullptr);
    ~CBatEditMainDlg() override;

    // Runs the dialog for the operation over the source; true when the seller saved.
    static bool RunBatchEdit(batchedit::EOperation operation, SBatchEditSource source, QWidget* parent);

    batchedit::EOperation Operation() const { return m_operation; }
    bool IsOperationBuilt() const { return m_plugin != nullptr; }
    IBatchOperation* Plugin() const { return m_plugin.get(); }

    // ---- services for the operations ---------------------------------------------------------------
    // The goods being edited, in list order; every apply rule writes these.
    std::vector<SGoodsRecord>& WorkingGoods() { return m_working; }
    // The goods as loaded (after filtering): the source of every reset.
    const std::vector<SGoodsRecord>& BaseGoods() const { return m_base; }
    // The goods list positions of the working goods, beside them.
    const std::vector<int32_t>& SelectedPositions() const { return m_positions; }
    // How many selected goods the operation did not keep.
    int32_t DroppedCount() const { return m_dropped; }
    // Their titles, in list order.
    const QStringList& DroppedTitles() const { return m_droppedTitles; }
    // The number of goods selected when the dialog opened.
    int32_t SelectedCount() const { return m_selectedCount; }
    IGoodsGroup* Group() const { return m_group; }
    // Working goods := base goods (rules that derive the new value from the old one start here, so
    // repeated Previews never accumulate).
    void ResetWorkingGoods();
    // One row per working goods (index, title, current value); column 3 emptied.
    void FillGoodsList();
    // The operation's shown value of every working goods into the column.
    void ShowColumnValues(int column);
    // The pages in tab order; the first one's changed columns are what Save writes.
    const std::vector<CBatEidtBasePropPage*>& Pages() const { return m_pages; }
    QTableWidget* GoodsList() const { return m_list; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* PreviewButton() const { return m_previewButton; }
    QPushButton* SaveButton() const { return m_saveButton; }
    // The application's name: the caption of the operations' message boxes.
    static QString MessageCaption();

    // ---- the buttons (public for tests and the screens) --------------------------------------------
    void Preview();
    void Redo();
    // True when the change was stored (the dialog is then accepted).
    bool Save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void LoadGoods();
    void CreatePages();
    void LayoutControls();
    void ShowStoreFailure(const CXException& error);

    batchedit::EOperation m_operation;
    SBatchEditSource m_source;
    std::unique_ptr<IBatchOperation> m_plugin;
    IGoodsGroup* m_group = nullptr;
    std::vector<SGoodsRecord> m_working;
    std::vector<SGoodsRecord> m_base;
    std::vector<int32_t> m_positions;
    int32_t m_dropped = 0;
    QStringList m_droppedTitles;
    int32_t m_selectedCount = 0;
    std::vector<CBatEidtBasePropPage*> m_pages;
    std::optional<QFont> m_font;

    QTableWidget* m_list = nullptr;
    QTabWidget* m_tabs = nullptr;
    CSplitterControl* m_splitter = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
