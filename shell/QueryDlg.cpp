/*
 * Collects search criteria from the dialog's controls, runs the store search on a worker and
 * mirrors the hits as result groups in the group tree. OnStartQuery drives a search in a fixed
 * order: ReadCriteria fills m_criteria and the scope, BuildResultTree makes the result groups and
 * gathers m_searchGroupIds, the worker searches, RunSearch hands the hits to the result groups,
 * and FinishQuery prunes empty branches and frees the buttons. The scope and all-groups setters
 * have to run before the first show, because showEvent fills the controls from them once. Typed
 * texts and chosen categories also go into the member's histories.
 */
#include "shell/QueryDlg.h"

#include "app/core/Categories.h"
#include "app/core/EditHistory.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/core/groups/GoodsGroupNames.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "app/widgets/CategoryChooseDlg.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/WorkerThread.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/QueryResultDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>

namespace {

QLabel* AddLabel(QWidget* dialog, int id, const QString& text) {
    auto* label = new QLabel(text, dialog);
    SetControlId(label, id);
    return label;
}

// A typed box takes a whole seller code (the longest text typed here that the seller cannot shorten); a
// list box grows with its entries (group paths, category paths), so that none is cut.
QComboBox* AddCombo(QWidget* dialog, int id, bool editable) {
    auto* combo = new QComboBox(dialog);
    SetControlId(combo, id);
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Gives each combo room for at least 30 characters, whatever entries it holds.
    combo->setMinimumContentsLength(CQueryDlg::kSellerCodeLimit);
    combo->setSizeAdjustPolicy(editable ? QComboBox::AdjustToMinimumContentsLengthWithIcon
                                        : QComboBox::AdjustToContents);
    return combo;
}

// What the worker needs and gives back: it only searches the store and never touches a window.
struct SQuerySearchWork {
    // Not owned. Criteria and GroupIds are copies, so the worker does not read the dialog's own
    // fields while the UI thread runs.
    ILoginedUser* Member = nullptr;
    SGoodsRecord Criteria;
    QStringList GroupIds;
    std::vector<SGoodsQueryHit> Hits;
    // Set only after SearchGoods has returned, so a search that throws leaves it false and
    // OnStartQuery can tell a failed search from one with no hits.
    bool Done = false;
};

uint32_t QuerySearchWorker(void* data) {
    auto* work = static_cast<SQuerySearchWork*>(data);
    work->Member->SearchGoods(work->Criteria, work->GroupIds, work->Hits);
    work->Done = true;
    return 0;
}

}  // namespace

CQueryDlg::CQueryDlg(ILoginedUser& member, CGoodsGroupTreeView& tree, QWidget* parent)
    : QDialog(parent), m_member(member), m_tree(tree) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("查找宝贝"));

    auto* criteriaBox = new QGroupBox(QStringLiteral("查找条件"), this);
    SetControlId(criteriaBox, 1259);
    QLabel* keywordLabel = AddLabel(this, 1257, QStringLiteral("宝贝标题关键字(W)："));
    m_keyword = AddCombo(this, kKeywordId, true);
    QLabel* scopeLabel = AddLabel(this, 1258, QStringLiteral("查找范围(R)："));
    m_scope = AddCombo(this, kScopeId, false);
    m_more = new QCheckBox(QStringLiteral("更多条件"), this);
    SetControlId(m_more, kMoreConditionsId);

    m_moreBox = new QGroupBox(QStringLiteral("更多条件"), this);
    SetControlId(m_moreBox, kMoreBoxId);
    QLabel* categoryLabel = AddLabel(this, 1242, QStringLiteral("宝贝类目："));
    m_category = AddCombo(this, kCategoryId, false);
    auto* chooseCategory = new QPushButton(QStringLiteral("选择类目"), this);
    SetControlId(chooseCategory, kChooseCategoryId);
    // Push buttons in a QDialog are auto-default; without this, Enter could open the category
    // chooser instead of starting the query.
    chooseCategory->setAutoDefault(false);
    QLabel* sellerCodeLabel = AddLabel(this, 1534, QStringLiteral("商家编码："));
    m_sellerCode = AddCombo(this, kSellerCodeId, true);
    m_sellerCode->lineEdit()->setMaxLength(kSellerCodeLimit);
    QLabel* shopCategoryLabel = AddLabel(this, 1243, QStringLiteral("店内类目："));
    m_shopCategory = AddCombo(this, kShopCategoryId, false);
    auto* advancedBox = new QGroupBox(QStringLiteral("高级搜索"), this);
    SetControlId(advancedBox, kAdvancedBoxId);
    QLabel* uploadLabel = AddLabel(this, 1241, QStringLiteral("上传状态："));
    m_uploadStatus = AddCombo(this, kUploadStatusId, false);

    const SChooserButtons buttons =
        MakeChooserButtons(*this, QStringLiteral("开始查询(&Q)"), kStartId, QStringLiteral("关闭(&C)"), kCloseId,
                           [this] { OnStartQuery(); });
    m_start = buttons.ok;
    m_close = buttons.cancel;

    // One grid on the dialog keeps every control a direct child of it (the catalogue names controls by
    // id among the dialog's children); the group boxes span the cells of their controls behind them, with
    // an empty column at each side and an empty row above and below for their frames and titles.
    auto* grid = new QGridLayout(this);
    m_grid = grid;
    // Ties the dialog to the layout's size hint, so it shrinks and grows as ShowMoreConditions
    // hides and shows rows, and the seller cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setColumnMinimumWidth(0, 6);
    grid->setColumnMinimumWidth(4, 6);
    grid->setColumnStretch(2, 1);
    // Covers rows 0 to 4 and columns 0 to 4, while its controls sit in rows 1 to 3 and columns 1
    // to 3; the outer rows and columns are left for the frame. The other two boxes work the same
    // way over rows 5 to 9 and 10 to 12.
    grid->addWidget(criteriaBox, 0, 0, 5, 5);
    grid->addWidget(keywordLabel, 1, 1);
    grid->addWidget(m_keyword, 1, 2, 1, 2);
    grid->addWidget(scopeLabel, 2, 1);
    grid->addWidget(m_scope, 2, 2, 1, 2);
    grid->addWidget(m_more, 3, 1, 1, 3);
    grid->addWidget(m_moreBox, 5, 0, 5, 5);
    grid->addWidget(categoryLabel, 6, 1);
    grid->addWidget(m_category, 6, 2);
    grid->addWidget(chooseCategory, 6, 3);
    grid->addWidget(sellerCodeLabel, 7, 1);
    grid->addWidget(m_sellerCode, 7, 2, 1, 2);
    grid->addWidget(shopCategoryLabel, 8, 1);
    grid->addWidget(m_shopCategory, 8, 2, 1, 2);
    grid->addWidget(advancedBox, 10, 0, 3, 5);
    grid->addWidget(uploadLabel, 11, 1);
    grid->addWidget(m_uploadStatus, 11, 2, 1, 2);
    grid->addLayout(buttons.row, 13, 0, 1, 5);
    // Everything the "more" check box shows or hides. A control added to rows 5 to 12 must be
    // listed here too, or it stays visible when the section is folded.
    m_moreControls = {m_moreBox,         categoryLabel,  m_category,  chooseCategory, sellerCodeLabel, m_sellerCode,
                      shopCategoryLabel, m_shopCategory, advancedBox, uploadLabel,    m_uploadStatus};
    SetFrameRows(0, 4);
    SetFrameRows(5, 9);
    SetFrameRows(10, 12);
    setMinimumWidth(440);

    // Uses clicked, not toggled: setChecked does not emit clicked, so the setChecked calls in
    // FillCriteria and OnMoreConditions do not flip the state again.
    connect(m_more, &QCheckBox::clicked, this, &CQueryDlg::OnMoreConditions);
    connect(chooseCategory, &QPushButton::clicked, this, &CQueryDlg::OnChooseCategory);

    m_runResultDialog = [](QWidget* parent, const QString& text) {
        CQueryResultDlg result(text, parent);
        return result.exec() == QDialog::Accepted;
    };

    const auto catalogue = GetMainLanguage();
    // Runs after the controls have been made and given their ids, since the catalogue finds them
    // by id among the dialog's children.
    ApplyDialogTexts(this, catalogue->QueryDlg, m_font);
}

// Gives null when the id belongs to no child or to a control that is not a combo box.
QComboBox* CQueryDlg::GetCombo(int id) const { return qobject_cast<QComboBox*>(GetDlgItem(this, id)); }

// Reserves the top row for a group box title (one text line plus 4 pixels) and the bottom row for
// the frame's lower edge.
void CQueryDlg::SetFrameRows(int top, int bottom) {
    m_grid->setRowMinimumHeight(top, fontMetrics().height() + 4);
    m_grid->setRowMinimumHeight(bottom, 6);
}

// Fills the controls only at the first show, before the base class handles the event; showing the
// same dialog again keeps what the seller entered.
void CQueryDlg::showEvent(QShowEvent* event) {
    if (!m_filled) {
        m_filled = true;
        m_searchGroupIds.clear();
        FillCriteria();
        ShowMoreConditions(false);
    }
    QDialog::showEvent(event);
}

void CQueryDlg::FillCriteria() {
    const auto catalogue = GetMainLanguage();
    const CUserConfig& config = m_member.GetUserConfig();
    m_more->setChecked(false);
    m_topLevelNames.clear();
    m_start->setText(catalogue->Strings.QueryBegin);

    m_keyword->clear();
    for (const QString& title : config.HistoryOp.QueryGoodsTitles)
        if (!title.isEmpty())
            m_keyword->addItem(title);
    // Qt makes the first item added to an empty combo current, so without this the box would open
    // with the newest keyword already typed in.
    m_keyword->setEditText(QString());

    m_category->view()->setMinimumWidth(GetGuiConfig()->GoodsEditDlg.CategoryComboDropWidth);
    m_category->clear();
    // The blank first entry means "no category": ReadCriteria sets no category condition when the
    // text is empty.
    m_category->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    if (ICategories* categories = m_member.GetCategories()) {
        for (const auto id : config.HistoryOp.QueryCategories) {
            const QString path = categories->GetCategoryPath(id);
            // A path already in the list is skipped, so history ids that share a path give one
            // entry, holding the first id.
            if (FindComboItem(m_category, path) < 0)
                m_category->addItem(path, QVariant::fromValue<qlonglong>(id));
        }
    }

    m_sellerCode->clear();
    for (const QString& code : config.HistoryOp.QuerySellerCodes)
        if (!code.isEmpty())
            m_sellerCode->addItem(code);
    m_sellerCode->setEditText(QString());

    m_shopCategory->clear();
    m_shopCategory->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    if (IShopCategories* shopCategories = m_member.GetShopCategories()) {
        std::vector<ShopCategoryRecord> leaves;
        shopCategories->GetLeafCategories(leaves);
        for (const ShopCategoryRecord& leaf : leaves)
            m_shopCategory->addItem(leaf.Name, QVariant::fromValue<qlonglong>(leaf.Id));
    }

    m_scope->clear();
    IGoodsGroup* root = m_member.GetRootGroup();
    bool scopeIsTopLevel = false;
    for (IGoodsGroup* group = root ? root->GetFirstChild() : nullptr; group; group = group->GetNextSibling()) {
        if (group->IsUserStoreGroup())
            continue;
        const QString name = GetGoodsGroupDisplayName(*group);
        // Keeps the display name by id, because AddResultGroups later names the top-level result
        // groups from this map and not from GetName.
        m_topLevelNames[group->GetId()] = name;
        // The entry holds a bare group pointer, which ReadCriteria casts back from void* to
        // IGoodsGroup*. Store exactly that pointer type, and keep the groups alive while the
        // dialog can still search.
        m_scope->addItem(name, QVariant::fromValue<void*>(group));
        if (group == m_scopeGroup) {
            m_scope->setCurrentIndex(m_scope->count() - 1);
            scopeIsTopLevel = true;
        }
    }
    // A preset scope below the top level was not met in the loop, so it gets an entry of its own
    // and is selected.
    if (m_scopeGroup != nullptr && !scopeIsTopLevel) {
        m_scope->addItem(catalogue->Strings.CurrentGroupAndItsChildren, QVariant::fromValue<void*>(m_scopeGroup));
        m_scope->setCurrentIndex(m_scope->count() - 1);
        m_topLevelNames[m_scopeGroup->GetId()] = GetGoodsGroupDisplayName(*m_scopeGroup);
    }
    // Added last, so that count() - 1 is its index just below. Its pointer is null; ReadCriteria
    // recognises this choice by its text.
    m_scope->addItem(catalogue->Strings.QueryAllGroups, QVariant::fromValue<void*>(nullptr));
    if (m_allGroups)
        m_scope->setCurrentIndex(m_scope->count() - 1);

    m_uploadStatus->clear();
    // The -1 of the blank entry does not reach the criteria, because ReadCriteria reads the data
    // only when the text is not empty.
    m_uploadStatus->addItem(QString(), -1);
    m_uploadStatus->addItem(catalogue->Strings.NotModifyNotUpload, 100);
    m_uploadStatus->addItem(catalogue->Strings.ModifiedNotUpload, 200);
    m_uploadStatus->addItem(catalogue->Strings.UploadFail, 300);
}

void CQueryDlg::ShowMoreConditions(bool show) {
    // The grid moves the buttons and sizes the dialog to what is shown; the frame rows of the hidden boxes
    // give up their height.
    for (QWidget* widget : m_moreControls)
        widget->setVisible(show);
    if (show) {
        SetFrameRows(5, 9);
        SetFrameRows(10, 12);
    } else {
        for (int row : {5, 9, 10, 12})
            m_grid->setRowMinimumHeight(row, 0);
    }
    adjustSize();
}

void CQueryDlg::OnMoreConditions() {
    // m_moreConditions is the state that ReadCriteria consults; the check box is set to follow it.
    m_moreConditions = !m_moreConditions;
    m_more->setChecked(m_moreConditions);
    ShowMoreConditions(m_moreConditions);
}

void CQueryDlg::OnChooseCategory() {
    QString path;
    // Works on a copy, so a cancelled choice leaves m_chosenCategoryId as it was.
    int64_t id = m_chosenCategoryId;
    if (!ChooseCategory(id, path, this))
        return;
    // Must be stored before AddCategoryChoice, which takes the id for the new entry and for the
    // history from this member.
    m_chosenCategoryId = id;
    AddCategoryChoice(path);
}

// A path already listed is only selected, and the history is not touched. A new one goes in at
// index 1, right below the blank entry, so the newest choice leads the list.
void CQueryDlg::AddCategoryChoice(const QString& pathText) {
    const int existing = FindComboItem(m_category, pathText);
    if (existing >= 0) {
        m_category->setCurrentIndex(existing);
        return;
    }
    if (pathText.isEmpty())
        return;
    // Makes sure the blank entry exists, so that index 1 is a valid place for the new path even if
    // the list was never filled.
    if (m_category->count() == 0)
        m_category->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    m_category->insertItem(1, pathText, QVariant::fromValue<qlonglong>(m_chosenCategoryId));
    m_category->setCurrentIndex(1);
    PushHistory(m_member.GetUserConfig().HistoryOp.QueryCategories, m_chosenCategoryId);
}

void CQueryDlg::OnStartQuery() {
    const auto catalogue = GetMainLanguage();
    // The texts are taken once, up front, and ReadCriteria judges these copies, so changes made to
    // the keyword box below do not affect the search.
    m_keywordText = m_keyword->currentText().trimmed();
    m_scopeText = m_scope->currentText();
    m_categoryText = m_category->currentText();
    m_shopCategoryText = m_shopCategory->currentText();
    m_uploadStatusText = m_uploadStatus->currentText();
    // The UI thread keeps handling events while the worker searches; with both buttons disabled, a
    // click cannot start a second search or close the dialog through them in the middle of this
    // one.
    m_start->setEnabled(false);
    m_start->setText(catalogue->Strings.QueryProcessiong);
    m_close->setEnabled(false);

    // Only a keyword not yet in the list is inserted and pushed to the history, so repeating a
    // search adds no duplicate.
    if (!m_keywordText.isEmpty() && FindComboItem(m_keyword, m_keywordText) < 0) {
        m_keyword->insertItem(0, m_keywordText);
        PushHistory(m_member.GetUserConfig().HistoryOp.QueryGoodsTitles, m_keywordText);
    }
    m_keyword->setEditText(m_keywordText);

    if (!ReadCriteria()) {
        EnableButtons();
        return;
    }
    BuildResultTree();
    // A search over all groups is asked for with an empty list, so the ids gathered while
    // mirroring the tree are dropped.
    if (m_allGroups)
        m_searchGroupIds.clear();
    m_lastSearchedIds = m_searchGroupIds;

    // Lives on this stack frame and is read right after the call, so RunWorkerThread must not
    // return while the worker still uses it.
    SQuerySearchWork work;
    work.Member = &m_member;
    work.Criteria = m_criteria;
    work.GroupIds = m_searchGroupIds;
    try {
        RunWorkerThread(&QuerySearchWorker, &work);
    } catch (...) {
        // Frees the buttons before passing the exception on; otherwise the dialog would stay stuck
        // in its "processing" state.
        EnableButtons();
        throw;
    }
    if (!work.Done) {
        // The worker's failure was reported on this thread; the tree stays as far as it was built.
        EnableButtons();
        return;
    }
    RunSearch(work.Hits);
    FinishQuery();
}

bool CQueryDlg::ReadCriteria() {
    const auto catalogue = GetMainLanguage();
    m_allGroups = false;
    m_sellerCodeText = m_sellerCode->currentText().trimmed();
    if (m_scopeText.isEmpty() && m_keywordText.isEmpty() && m_shopCategoryText.isEmpty() && m_categoryText.isEmpty() &&
        m_sellerCodeText.isEmpty()) {
        ShowMessageBox(this, catalogue->Messages.NoQueryCondition, catalogue->Strings.TxtDescr_MainPage_MainAppName);
        return false;
    }
    m_allGroups = m_scopeText.isEmpty() || m_scopeText == catalogue->Strings.QueryAllGroups;
    // Starts from a fresh record, so a condition from the previous search does not linger in this
    // one.
    m_criteria = SGoodsRecord();
    m_criteria.Title = m_keywordText;
    if (!m_allGroups) {
        // Takes over the scope chosen in the list, which may differ from the preset group;
        // BuildResultTree and AddResultGroups then work from m_scopeGroup.
        m_scopeGroup = static_cast<IGoodsGroup*>(m_scope->currentData().value<void*>());
        m_criteria.GoodsGroupId = m_scopeGroup ? m_scopeGroup->GetId() : QString();
    }
    const bool more = m_moreConditions;
    // Counts only while the "more" section is open; a shop category left selected in the folded
    // section is ignored. Category and upload status follow the same rule.
    if (more && m_shopCategory->currentIndex() >= 0 && !m_shopCategoryText.isEmpty())
        m_criteria.ShopCategoryIds = QString::number(m_shopCategory->currentData().toLongLong());
    if (more && m_category->currentIndex() >= 0 && !m_categoryText.isEmpty())
        m_criteria.CategoryId = m_category->currentData().toLongLong();
    if (!m_sellerCodeText.isEmpty() && FindComboItem(m_sellerCode, m_sellerCodeText) < 0) {
        m_sellerCode->insertItem(0, m_sellerCodeText);
        PushHistory(m_member.GetUserConfig().HistoryOp.QuerySellerCodes, m_sellerCodeText);
    }
    m_sellerCode->setEditText(m_sellerCodeText);
    m_criteria.SellerCode = m_sellerCodeText;
    if (more && m_uploadStatus->currentIndex() >= 0 && !m_uploadStatusText.isEmpty())
        m_criteria.UploadStatus = m_uploadStatus->currentData().toInt();
    return true;
}

void CQueryDlg::BuildResultTree() {
    IGoodsGroup* queryItem = m_member.GetQueryItemGroup();
    if (queryItem == nullptr)
        return;
    // Brings the count back to zero by adding its negative: a total of 12 gets -12. FinishQuery
    // tests this total to decide whether to report that nothing was found.
    queryItem->AddTotalGoodsCount(-queryItem->GetTotalGoodsCount());
    QTreeWidgetItem* queryTreeItem = m_tree.FindItemOfGroup(queryItem);
    if (queryTreeItem == nullptr)
        return;
    // The items go before the result groups they show.
    while (queryTreeItem->childCount() > 0)
        m_tree.DeleteGroupItem(queryTreeItem->child(queryTreeItem->childCount() - 1));
    ClearQueryGoodsGroups();
    m_searchGroupIds.clear();

    IGoodsGroup* start = nullptr;
    bool inScope = false;
    if (m_allGroups) {
        // Starts at the group of the tree's first top-level item; AddResultGroups walks on from
        // there through its siblings.
        start = m_tree.topLevelItemCount() > 0 ? CGoodsGroupTreeView::GroupOfItem(m_tree.topLevelItem(0)) : nullptr;
        inScope = true;
    } else if (m_scopeGroup != nullptr) {
        start = m_scopeGroup;
        // Climbs to the top-level group that holds the scope, so the result shows the whole path
        // down to it. With a scope C under B under A, and A directly below the root, the start is
        // A.
        while (start->GetParent() != nullptr && !start->GetParent()->IsRoot())
            start = start->GetParent();
    }
    if (start != nullptr)
        AddResultGroups(start, queryTreeItem, inScope);
}

// Mirrors a group and its following siblings under parentItem, then goes down into their children.
// Groups outside the scope get a result group too, as they may lie on the path to the scope;
// PruneResultTree later removes branches left without goods.
void CQueryDlg::AddResultGroups(IGoodsGroup* group, QTreeWidgetItem* parentItem, bool inScope) {
    IGoodsGroup* parentGroup = CGoodsGroupTreeView::GroupOfItem(parentItem);
    for (; group != nullptr; group = group->GetNextSibling()) {
        if (group->IsUserStoreGroup())
            continue;
        const bool groupInScope = inScope || group == m_scopeGroup;
        CQueryGoodsGroup& result = GetQueryGoodsGroup(group->GetId());
        result.SetParent(parentGroup);
        result.SetFlags(group->GetFlags());
        result.SetQueryRecord(group);
        const bool topLevel = group->GetParent() != nullptr && group->GetParent()->IsRoot();
        if (topLevel) {
            const auto name = m_topLevelNames.find(group->GetId());
            result.SetName(name != m_topLevelNames.end() ? name->second : QString());
        } else {
            result.SetName(group->GetName());
        }
        // The first group in scope is searched even without goods of its own, so that the list is never
        // empty (an empty list searches every group); a group outside the scope never is.
        if (groupInScope && (group->GetGoodsCount() > 0 || m_searchGroupIds.isEmpty()))
            m_searchGroupIds << group->GetId();
        QTreeWidgetItem* item = m_tree.InsertGroupItemVisible(parentItem, &result, false);
        if (item != nullptr && group->GetFirstChild() != nullptr)
            AddResultGroups(group->GetFirstChild(), item, groupInScope);
        inScope = groupInScope;
        // A scope search mirrors only the one top-level group that holds the scope.
        if (!m_allGroups && topLevel)
            break;
    }
}

void CQueryDlg::RunSearch(const std::vector<SGoodsQueryHit>& hits) {
    // A hit whose group has no result group is passed over here, yet it still counts in the number
    // shown to the seller.
    for (const SGoodsQueryHit& hit : hits)
        if (CQueryGoodsGroup* result = FindQueryGoodsGroup(hit.GoodsGroupId))
            result->AddResult(hit.RowId);
    if (hits.empty())
        return;
    const QString text = FormatStringText(&SStringTexts::QueryResult, {int(hits.size())});
    if (m_runResultDialog(this, text)) {
        m_closingToView = true;
        // Queued, so the dialog closes from the event loop and not in the middle of OnStartQuery,
        // which still has FinishQuery to run.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

void CQueryDlg::FinishQuery() {
    const auto catalogue = GetMainLanguage();
    // Comes before the first child is selected below, so that the selection does not land on an
    // item about to be deleted.
    PruneResultTree();
    m_searchGroupIds.clear();
    EnableButtons();
    IGoodsGroup* queryItem = m_member.GetQueryItemGroup();
    if (queryItem != nullptr && queryItem->GetTotalGoodsCount() == 0)
        ShowMessageBox(this, catalogue->Messages.NoGoodIsFound, catalogue->Strings.TxtDescr_MainPage_MainAppName);
    m_tree.viewport()->update();
    QTreeWidgetItem* queryTreeItem = queryItem ? m_tree.FindItemOfGroup(queryItem) : nullptr;
    if (queryTreeItem != nullptr && queryTreeItem->childCount() > 0) {
        QTreeWidgetItem* first = queryTreeItem->child(0);
        m_tree.setCurrentItem(first);
        first->setExpanded(true);
    }
}

void CQueryDlg::PruneResultTree() {
    IGoodsGroup* queryItem = m_member.GetQueryItemGroup();
    QTreeWidgetItem* start = queryItem ? m_tree.FindItemOfGroup(queryItem) : nullptr;
    if (start == nullptr)
        return;
    // Walks the tree level by level. Only kept items are queued, so an item deleted along with its
    // parent is never visited.
    std::deque<QTreeWidgetItem*> pending{start};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.front();
        pending.pop_front();
        // Goes backwards, because deleting child i shifts those after it but leaves the lower
        // indexes still to be visited unchanged.
        for (int i = item->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = item->child(i);
            IGoodsGroup* group = CGoodsGroupTreeView::GroupOfItem(child);
            const bool keep = group != nullptr && (group->GetTotalGoodsCount() > 0 ||
                                                   (group->GetParent() != nullptr && group->GetParent()->IsRoot()));
            if (keep)
                pending.push_back(child);
            else
                m_tree.DeleteGroupItem(child);
        }
    }
}

// Undoes the "processing" state set by OnStartQuery, whose early returns and catch block end here,
// as does FinishQuery.
void CQueryDlg::EnableButtons() {
    m_start->setText(GetMainLanguage()->Strings.QueryBegin);
    m_start->setEnabled(true);
    m_close->setEnabled(true);
}

void ShowFindGoodsDialog(ILoginedUser& member, CGoodsGroupTreeView& tree, bool allGroups, QWidget* parent) {
    CQueryDlg dialog(member, tree, parent);
    // Has to come before exec, since the scope list is filled and preselected when the dialog
    // first shows.
    dialog.SetAllGroups(allGroups);
    dialog.exec();
}

void ShowFindGoodsInGroup(ILoginedUser& member, CGoodsGroupTreeView& tree, IGoodsGroup* group, QWidget* parent) {
    CQueryDlg dialog(member, tree, parent);
    dialog.SetScopeGroup(group);
    dialog.exec();
}
