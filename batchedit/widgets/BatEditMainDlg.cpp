/*
 * Runs a batch edit on a working copy of the selected goods and writes it to the store only on
 * Save. The source supplies the group and positions; the operation's plugin filters the goods,
 * makes the input pages, applies their inputs and stores the result. The list, the preview and the
 * save all use m_working, while m_base keeps the goods as loaded, for starting again. Preview and
 * Save both go through the plugin's Apply, and Save adds the transaction and the notifications.
 */
#include "batchedit/widgets/BatEditMainDlg.h"

#include "app/core/AppNotifier.h"
#include "app/core/CategoryFeatures.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/BatEidtBasePropPage.h"
#include "app/widgets/SplitterControl.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "batchedit/widgets/BatchOperationRegistry.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using batchedit::EOperation;

// The layout's margins and the list's height (the splitter moves the boundary later).
constexpr int kMargin = 20;
constexpr int kListHeight = 160;
// The tabs end 36 pixels above the dialog's bottom and the buttons start about 25 above it, which
// leaves a gap of some 10 pixels between them.
constexpr int kBottomStrip = 36;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 20;
constexpr int kButtonsAboveBottom = 25;
constexpr int kCountLabelWidth = 180;

// The key is a pointer to a member, so the same key reads the loaded catalogue or, when there is
// none, the built-in texts.
QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

ILoginedUser* LoggedInUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

CBatEditMainDlg::CBatEditMainDlg(EOperation operation, SBatchEditSource source, QWidget* parent)
    : QDialog(parent), m_operation(operation), m_source(std::move(source)), m_plugin(CreateBatchOperation(operation)) {
    CWaitCursor wait;
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("批量编辑宝贝"));
    setSizeGripEnabled(true);
    BuildControls();
    // The order counts: the plugin makes its pages from a dialog that already has its goods, and
    // the list shows what the filter left.
    LoadGoods();
    CreatePages();
    FillGoodsList();

    // Counts the positions left after loading and filtering, not those the source first gave.
    m_countLabel->setText(FormatStringText(&SStringTexts::FmtStr_MainPage_Tips_Quantity, {int(m_positions.size())}));
    // The money operations compute their new values from the old ones.
    m_previewButton->setText(StringText(batchedit::GetBatchOperation(operation).Shown == batchedit::EShownValue::Money
                                            ? &SStringTexts::TxtDescr_PageBtn_Calculate
                                            : &SStringTexts::TxtDescr_PageBtn_Preview));
    m_saveButton->setEnabled(false);
    LayoutControls();
}

CBatEditMainDlg::~CBatEditMainDlg() = default;

// Blocks until the dialog closes. True comes from Save's accept after the commit; cancelling or
// closing the dialog gives false.
bool CBatEditMainDlg::RunBatchEdit(EOperation operation, SBatchEditSource source, QWidget* parent) {
    CBatEditMainDlg dialog(operation, std::move(source), parent);
    return dialog.exec() == QDialog::Accepted;
}

void CBatEditMainDlg::BuildControls() {
    m_list = new QTableWidget(0, 4, this);
    SetControlId(m_list, kGoodsListId);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->setWordWrap(false);
    m_list->setHorizontalHeaderLabels({StringText(&SStringTexts::TxtDescr_Lbl_Ctrl_List_Order),
                                       StringText(&SStringTexts::TxtDescr_Lbl_Ctrl_List_Name),
                                       StringText(&SStringTexts::TxtDescr_Lbl_Ctrl_List_OrginalValue),
                                       StringText(&SStringTexts::TxtDescr_Lbl_Ctrl_List_ModifiedValue)});
    m_list->setColumnWidth(kIndexColumn, 40);
    m_list->setColumnWidth(kTitleColumn, 200);
    m_list->setColumnWidth(kCurrentColumn, 190);
    m_list->setColumnWidth(kNewColumn, 190);
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    m_tabs = new QTabWidget(this);
    SetControlId(m_tabs, kTabId);
    m_splitter = new CSplitterControl(QRect(kMargin, kMargin + kListHeight, 400, 4), this);
    SetControlId(m_splitter, kSplitterId);

    m_countLabel = new QLabel(this);
    SetControlId(m_countLabel, kCountLabelId);
    m_previewButton = new QPushButton(StringText(&SStringTexts::TxtDescr_PageBtn_Preview), this);
    SetControlId(m_previewButton, kPreviewId);
    m_redoButton = new QPushButton(QStringLiteral("重做(&R)"), this);
    SetControlId(m_redoButton, kRedoId);
    m_saveButton = new QPushButton(QStringLiteral("保存(&S)"), this);
    SetControlId(m_saveButton, kSaveId);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancelButton, kCancelId);
    // Push buttons in a QDialog are auto-default, so Enter in a page's edit could press one of
    // them, even Save.
    for (QPushButton* button : {m_previewButton, m_redoButton, m_saveButton, m_cancelButton})
        button->setAutoDefault(false);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { Preview(); });
    connect(m_redoButton, &QPushButton::clicked, this, [this] { Redo(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &CBatEditMainDlg::reject);

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue ? catalogue->BatEditMainDlg : CMainLanguage::BuiltIn().BatEditMainDlg, m_font);

    m_splitter->AddControl(m_list, ESplitterSide::Before, true);
    m_splitter->AddControl(m_tabs, ESplitterSide::After, true);

    const auto gui = GetGuiConfig();
    setMinimumSize(gui->BatEditMainDlg.MinTrackX, gui->BatEditMainDlg.MinTrackY);
    // Opens at 760 by 520 or at the configured minimum, whichever is larger in each direction: a
    // minimum of 800 by 500 opens at 800 by 520.
    resize(std::max(gui->BatEditMainDlg.MinTrackX, 760), std::max(gui->BatEditMainDlg.MinTrackY, 520));
}

void CBatEditMainDlg::LoadGoods() {
    m_group = m_source.group ? m_source.group() : nullptr;
    // Without a group or plugin the goods stay empty. The dialog still opens, and Save then
    // returns false.
    if (!m_group || !m_plugin)
        return;
    m_positions = m_source.positions ? m_source.positions() : std::vector<int32_t>();
    // Taken before the lists are cut or filtered, so it keeps the size of the original selection.
    m_selectedCount = int32_t(m_positions.size());
    m_working.clear();
    if (!m_positions.empty())
        m_group->GetGoodsRecord(m_positions, m_working, batchedit::GoodsReadFor(m_operation));
    // A position past the list's end reads no goods; the two lists stay side by side.
    if (m_positions.size() > m_working.size())
        m_positions.resize(m_working.size());
    // The plugin sees the loaded goods here before the filter has run.
    m_plugin->GoodsLoaded(*this);

    batchedit::CGoodsEligibility rules;
    // A local copy of the pointer lets the callback capture the group alone rather than the whole
    // dialog.
    IGoodsGroup* group = m_group;
    rules.skuCount = [group](const QString& clientId) { return group->GetSkuCount(clientId); };
    rules.categoryFeatures = [](int64_t categoryId, std::map<QString, QString>& features) {
        GetCategoryFeatures(categoryId, features);
    };
    // With nobody logged in, the rules keep their default user type.
    if (ILoginedUser* member = LoggedInUser())
        rules.userType = member->GetUserInfo().UserType;
    m_droppedTitles.clear();
    // Goods and positions go in together because entry i of one belongs to entry i of the other.
    // The plugin's rule also gets a first goods to compare with, for operations that need the
    // goods to match.
    m_dropped = batchedit::FilterGoods(
        m_working, m_positions,
        [&](const SGoodsRecord& goods, const SGoodsRecord& first) { return m_plugin->KeepsGoods(rules, goods, first); },
        &m_droppedTitles);
    // Copied after the filter, so that starting again does not bring dropped goods back.
    m_base = m_working;
}

void CBatEditMainDlg::CreatePages() {
    if (!m_plugin)
        return;
    m_pages = m_plugin->CreatePages(*this);
    for (CBatEidtBasePropPage* page : m_pages) {
        m_tabs->addTab(page, page->Caption().isEmpty() ? page->windowTitle() : page->Caption());
        // A change on a page is enough to enable Save; a preview is not required first.
        connect(page, &CBatEidtBasePropPage::changed, this, [this] { m_saveButton->setEnabled(true); });
    }
}

void CBatEditMainDlg::ResetWorkingGoods() { m_working = m_base; }

// Rebuilds the rows from m_working and fills the current-value column from it. It must therefore
// run while m_working still equals m_base, as after loading or ResetWorkingGoods; otherwise
// changed values would show as the old ones. clearContents also empties the new-value column.
void CBatEditMainDlg::FillGoodsList() {
    m_list->setUpdatesEnabled(false);
    m_list->clearContents();
    m_list->setRowCount(int(m_working.size()));
    for (size_t i = 0; i < m_working.size(); ++i) {
        auto* index = new QTableWidgetItem(QString::number(i + 1));
        // The row's index into m_working is kept as data beside the number shown, which starts at
        // 1.
        index->setData(Qt::UserRole, int(i));
        m_list->setItem(int(i), kIndexColumn, index);
        m_list->setItem(int(i), kTitleColumn, new QTableWidgetItem(m_working[i].Title));
    }
    m_list->setUpdatesEnabled(true);
    ShowColumnValues(kCurrentColumn);
}

// Writes the working goods' values as they are now into the given column. The same code thus
// serves for old values before Apply and for new ones after it. Rows beyond the shorter of goods
// and list are left alone.
void CBatEditMainDlg::ShowColumnValues(int column) {
    if (!m_plugin || column < 0 || column >= m_list->columnCount())
        return;
    m_list->setUpdatesEnabled(false);
    for (size_t i = 0; i < m_working.size() && int(i) < m_list->rowCount(); ++i) {
        const QString text = m_plugin->ShownValue(m_working[i]);
        // An existing cell is reused; a missing one is created and passes to the table, which then
        // owns it.
        if (QTableWidgetItem* item = m_list->item(int(i), column))
            item->setText(text);
        else
            m_list->setItem(int(i), column, new QTableWidgetItem(text));
    }
    m_list->setUpdatesEnabled(true);
}

void CBatEditMainDlg::ShowStoreFailure(const CXException& error) {
    ShowMessageBox(this, FormatMessageText(&SMessageTexts::EditSaveStoreFailed, {StoreFailureReason(error)}),
                   MessageCaption(), EMsgButtons::Ok, EMsgIcon::Warning);
}

void CBatEditMainDlg::Preview() {
    if (!m_plugin)
        return;
    try {
        // The flag asks for the new values to be shown. Save passes 0 instead. The result is not
        // needed here, as nothing is stored.
        m_plugin->Apply(*this, batchedit::kShowNewValues);
    } catch (const CXException& error) {
        // A rule that reads the store (a category's rules) failed: the working goods start again.
        ResetWorkingGoods();
        ShowStoreFailure(error);
    }
}

void CBatEditMainDlg::Redo() {
    // Must come before FillGoodsList, which reads m_working for the current-value column.
    ResetWorkingGoods();
    FillGoodsList();
    // Only the page in front is reset; the inputs on other tabs stay as they are.
    if (CBatEidtBasePropPage* page = qobject_cast<CBatEidtBasePropPage*>(m_tabs->currentWidget()))
        page->ResetControls();
    // Has to follow ResetControls: a page may report a change while it is being reset, as the text
    // page does when it unticks a box, and that would enable Save again.
    m_saveButton->setEnabled(false);
}

// Applies the inputs, stores the goods in one transaction and closes the dialog. On false the
// dialog stays open, so the user can correct the inputs or try again.
bool CBatEditMainDlg::Save() {
    if (!m_plugin || !m_group)
        return false;
    {
        CWaitCursor wait;
        try {
            // When Apply returns false, nothing has been written and no transaction has been
            // opened yet.
            if (!m_plugin->Apply(*this, 0))
                return false;
            // Every goods or none: a failure on the last row leaves the first as it was.
            CUserDB& store = GetMemberGoodsStore();
            sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
            // An immediate transaction takes SQLite's write lock at the start, so a competing
            // writer shows up before the first row is written. It is declared after the connection
            // and so is destroyed before it.
            CStoreTransaction transaction(connection, CStoreTransaction::ELock::Immediate);
            m_plugin->Store(*this, *m_group);
            transaction.Commit();
        } catch (const CXException& error) {
            // Drops what Apply changed, so the next try begins with the loaded values. If a
            // formula of +5 had already made 10 into 15, starting from there would give 20.
            ResetWorkingGoods();
            ShowStoreFailure(error);
            return false;
        }
    }
    // Reached only after the commit, so the caller's callback finds the new values in the store.
    if (m_source.saved)
        m_source.saved();
    // An open editor showing the one goods reloads it; with several, the editors keep what they show.
    if (m_positions.size() == 1)
        NotifyAllGoodsChanged(this);
    accept();
    return true;
}

void CBatEditMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CBatEditMainDlg::LayoutControls() {
    // A resize can ask for a layout before BuildControls has run; the list stands for all the
    // controls here.
    if (!m_list)
        return;
    const QRect client = rect();
    // In a client area of 760 by 520 the width is 720, the list covers 20 to 180, the tabs start
    // at 200 and are 520 - 36 - 200 = 284 high. The lower bound of 0 keeps a very small window
    // from giving negative sizes.
    const int width = std::max(client.width() - 2 * kMargin, 0);
    m_list->setGeometry(kMargin, kMargin, width, kListHeight);
    m_splitter->setGeometry(kMargin, kMargin + kListHeight, width, 4);
    const int tabTop = kListHeight + 2 * kMargin;
    m_tabs->setGeometry(kMargin, tabTop, width, std::max(client.height() - kBottomStrip - tabTop, 0));
    // Comes after the list and tabs have their new geometry, because the splitter's range depends
    // on the controls on either side.
    m_splitter->RecalcRange();
    // QRect's bottom and right are the last pixel inside, so a height of 520 gives 519 - 25 = 494.
    // The buttons hang on the right edge, 70 pixels apart and 60 wide, which leaves gaps of 10.
    const int buttonTop = client.bottom() - kButtonsAboveBottom;
    const int right = client.right();
    m_previewButton->setGeometry(right - 340, buttonTop, kButtonWidth, kButtonHeight);
    m_redoButton->setGeometry(right - 270, buttonTop, kButtonWidth, kButtonHeight);
    m_saveButton->setGeometry(right - 200, buttonTop, kButtonWidth, kButtonHeight);
    m_cancelButton->setGeometry(right - 130, buttonTop, kButtonWidth, kButtonHeight);
    m_countLabel->setGeometry(kMargin, buttonTop, kCountLabelWidth, kButtonHeight);
}
