#pragma once
// The item-category chooser: a modal dialog that shows the logged-in member's category tree and lets the
// seller pick one leaf category, with a case-insensitive search over the category names that wraps to
// the first match after the last.
//
// The goods editor, the batch editor and the goods download run it through ChooseCategory. The tree is
// filled breadth first from the member's category tree when the dialog is built; only a category without
// children can be confirmed. UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class ICategories;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CCategoryChooseDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 153;
    static constexpr int kSearchEditId = 1278;
    static constexpr int kSearchLabelId = 1011;
    static constexpr int kFindNextId = 1279;
    static constexpr int kPathEditId = 1283;
    static constexpr int kTreeId = 1099;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // Over the category tree (not owned); a mall seller (user type 1) does not get the one category that
    // is closed to mall sellers. The start category is selected when it is in the tree.
    CCategoryChooseDlg(ICategories& categories, int32_t userType, int64_t startCategoryId, QWidget* parent = nullptr);

    // The chosen category and its path after OK; the start category before.
    int64_t GetCategoryId() const { return m_categoryId; }
    QString GetPathText() const { return m_pathText; }

    QTreeWidget* GetTree() const { return m_tree; }
    QLineEdit* GetSearchEdit() const { return m_searchEdit; }
    QPushButton* GetFindNextButton() const { return m_findNext; }
    QPushButton* GetOkButton() const { return m_ok; }
    QTreeWidgetItem* FindItem(int64_t categoryId) const;

    // Ends the dialog only when a leaf category is selected.
    void accept() override;

private:
    void FillTree(int32_t userType);
    void BuildSearchList();
    void OnSelectionChanged();
    void OnSearchTextChanged();
    void OnFindNext();
    bool Search();

    ICategories& m_categories;
    std::map<int64_t, QTreeWidgetItem*> m_items;
    int64_t m_categoryId = 0;
    bool m_found = false;
    std::vector<std::pair<QString, QTreeWidgetItem*>> m_searchList;  // lower-cased text, depth-first order
    size_t m_searchPos = 0;
    QString m_pathText;
    std::optional<QFont> m_font;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_findNext = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_ok = nullptr;
};

// Runs the chooser over the logged-in member's category tree, starting at the category. On OK stores the
// chosen category and its path and returns true; otherwise returns false and changes neither. False
// without a dialog while nobody is logged in.
bool ChooseCategory(int64_t& categoryId, QString& pathText, QWidget* parent = nullptr);
