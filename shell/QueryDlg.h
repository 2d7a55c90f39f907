#pragma once
// The goods find dialog: searches the member's local goods store by title keyword, item category, shop
// category, seller code and upload status, over all groups or over one group and the groups below it.
// The hits appear as search-result groups under the built-in QueryItem group of the group tree, mirroring
// the groups where goods were found; the goods list then shows them like any group.
//
// The store search runs on a worker while the UI thread keeps pumping; the worker only searches and hands
// its hits back, and the UI thread builds the result groups and tree items and shows every message. The
// keyword, category and seller-code histories of the member's settings are kept newest first, cut to the
// GUI setting MaxHistoryOpCount. Questions and notices go through the desktop's UI services.

#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class CGoodsGroupTreeView;
class IGoodsGroup;
class ILoginedUser;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

class CQueryDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 204;
    static constexpr int kKeywordId = 1010;
    static constexpr int kScopeId = 1236;
    static constexpr int kMoreConditionsId = 1143;
    static constexpr int kMoreBoxId = 1237;
    static constexpr int kCategoryId = 1012;
    static constexpr int kChooseCategoryId = 1244;
    static constexpr int kSellerCodeId = 1235;
    static constexpr int kShopCategoryId = 1238;
    static constexpr int kAdvancedBoxId = 1240;
    static constexpr int kUploadStatusId = 1239;
    static constexpr int kStartId = 1254;
    static constexpr int kCloseId = 1256;
    static constexpr int kSellerCodeLimit = 30;

    // Over the member and the group tree that shows the results (neither owned).
    CQueryDlg(ILoginedUser& member, CGoodsGroupTreeView& tree, QWidget* parent = nullptr);

    // Before the dialog opens: search all groups, or preset the scope group.
    void SetAllGroups(bool allGroups) { m_allGroups = allGroups; }
    void SetScopeGroup(IGoodsGroup* group) { m_scopeGroup = group; }

    // Fills the controls from the member's data and settings (done when the dialog first shows).
    void FillCriteria();
    void ShowMoreConditions(bool show);
    void OnMoreConditions();
    void OnChooseCategory();
    // Selects the category path, adding it (with the chosen id) to the list and the history when new.
    void AddCategoryChoice(const QString& pathText);
    void OnStartQuery();

    // The criteria of the last search and the groups it searched.
    const SGoodsRecord& GetCriteria() const { return m_criteria; }
    QStringList GetSearchedGroupIds() const { return m_lastSearchedIds; }
    // Whether the dialog was asked to close for the seller to look at the hits.
    bool IsClosingToView() const { return m_closingToView; }

    // Runs the result dialog with its text and tells whether the seller chose to view the hits; the
    // default runs CQueryResultDlg.
    using ResultDialogRunner = std::function<bool(QWidget* parent, const QString& text)>;
    void SetResultDialogRunner(ResultDialogRunner runner) { m_runResultDialog = std::move(runner); }

    QComboBox* GetCombo(int id) const;
    QCheckBox* GetMoreConditionsBox() const { return m_more; }
    QPushButton* GetStartButton() const { return m_start; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads the criteria from the controls; false (after telling the seller) when there are none.
    bool ReadCriteria();
    void BuildResultTree();
    void AddResultGroups(IGoodsGroup* group, QTreeWidgetItem* parentItem, bool inScope);
    void RunSearch(const std::vector<SGoodsQueryHit>& hits);
    void FinishQuery();
    void PruneResultTree();
    void EnableButtons();
    void SetFrameRows(int top, int bottom);

    ILoginedUser& m_member;
    CGoodsGroupTreeView& m_tree;
    SGoodsRecord m_criteria;
    QStringList m_searchGroupIds;
    QStringList m_lastSearchedIds;
    QString m_keywordText, m_scopeText, m_categoryText, m_sellerCodeText, m_shopCategoryText, m_uploadStatusText;
    IGoodsGroup* m_scopeGroup = nullptr;
    int64_t m_chosenCategoryId = 0;
    bool m_moreConditions = false;
    bool m_allGroups = false;
    bool m_filled = false;
    bool m_closingToView = false;
    std::map<QString, QString> m_topLevelNames;
    std::optional<QFont> m_font;
    ResultDialogRunner m_runResultDialog;
    QCheckBox* m_more = nullptr;
    QComboBox* m_keyword = nullptr;
    QComboBox* m_scope = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_shopCategory = nullptr;
    QComboBox* m_uploadStatus = nullptr;
    QComboBox* m_sellerCode = nullptr;
    QGroupBox* m_moreBox = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<QWidget*> m_moreControls;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
};

// Runs the find dialog modally: over all groups when the flag is set (the main window's find command).
void ShowFindGoodsDialog(ILoginedUser& member, CGoodsGroupTreeView& tree, bool allGroups, QWidget* parent);
// Runs it with the group (and the groups below it) as the scope (the group tree's find command).
void ShowFindGoodsInGroup(ILoginedUser& member, CGoodsGroupTreeView& tree, IGoodsGroup* group, QWidget* parent);
