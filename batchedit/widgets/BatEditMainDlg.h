#pragma once
// The batch edit dialog: one change to many goods. It is opened for one operation (batchedit/
// BatchOperations.h) on the goods selected in the goods list (read without their descriptions unless the
// operation writes the description: batchedit::GoodsReadFor), keeps those the operation may change, lists
// them with their current value (column 2) and, after Preview, their new one (column 3), hosts the
// operation's page(s) in its tab control and saves the change of every goods in one store transaction.
//
// What the operation does is its plug-in's (BatchOperationPlugin.h); the dialog offers it the services of
// its face for the operations (BatchEditHost.h): the working goods, the base goods, the list.
// Buttons: Preview (Calculate for the money operations) applies with kShowNewValues; Redo returns to the
// goods as loaded; Save applies with mode 0 and stores; Cancel stores nothing. Save is enabled when a page
// reports a change. A failing Save (a rule refusing the input, or the store) shows why and stays open;
// after a Save the goods list drops its cached rows, and when exactly one goods was saved the open goods
// editors reload it (CAppNotifier::goodsChanged).
//
// UI thread of the logged-in member.

#include "batchedit/BatchOperations.h"
#include "batchedit/widgets/BatchEditHost.h"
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

class CBatEditMainDlg : public QDialog, public IBatchEditHost {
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

    // Loads the goods and builds the operation's pages; an operation that is not built leaves the dialog
    // without pages (IsOperationBuilt false).
    CBatEditMainDlg(batchedit::EOperation operation, SBatchEditSource source, QWidget* parent = nullptr);
    ~CBatEditMainDlg() override;

    // Runs the dialog for the operation over the source; true when the seller saved.
    static bool RunBatchEdit(batchedit::EOperation operation, SBatchEditSource source, QWidget* parent);

    batchedit::EOperation Operation() const { return m_operation; }
    bool IsOperationBuilt() const { return m_plugin != nullptr; }
    IBatchOperation* Plugin() const { return m_plugin.get(); }

    // ---- services for the operations (BatchEditHost.h) -------------------------------------------
    QWidget* Window() override { return this; }
    std::vector<SGoodsRecord>& WorkingGoods() override { return m_working; }
    const std::vector<SGoodsRecord>& BaseGoods() const override { return m_base; }
    const std::vector<int32_t>& SelectedPositions() const override { return m_positions; }
    int32_t DroppedCount() const override { return m_dropped; }
    const QStringList& DroppedTitles() const override { return m_droppedTitles; }
    int32_t SelectedCount() const override { return m_selectedCount; }
    IGoodsGroup* Group() const override { return m_group; }
    void ResetWorkingGoods() override;
    void FillGoodsList() override;
    void ShowColumnValues(int column) override;
    const std::vector<CBatEidtBasePropPage*>& Pages() const override { return m_pages; }
    QTableWidget* GoodsList() const override { return m_list; }
    QTabWidget* Tabs() const override { return m_tabs; }
    QPushButton* PreviewButton() const override { return m_previewButton; }
    QPushButton* SaveButton() const override { return m_saveButton; }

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
