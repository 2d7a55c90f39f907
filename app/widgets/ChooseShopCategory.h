#pragma once
// The shop-category chooser: a modal dialog with the member's shop categories in a check-box tree (top
// categories and their children). The caller hands it the goods' shop-category id text, runs it, and on
// OK reads back the checked leaves as an id text and as names.
//
// Only leaves can be given to goods: a checked top category with children stands for its children and
// is not returned itself. UI thread only.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class CShopCategoryTreeCtrl;
class IShopCategories;
class QPushButton;

class CChooseShopCategory : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 255;
    static constexpr int kTreeId = 1288;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // Over the shop categories (not owned); null takes those of the logged-in member (none while nobody
    // is logged in).
    explicit CChooseShopCategory(IShopCategories* categories = nullptr, QWidget* parent = nullptr);

    // Replaces the selected ids by those of an id text (",101,205,"): each piece between commas read as a
    // decimal number, an empty or non-numeric piece giving 0 (which matches no category); an empty text
    // selects nothing.
    void SetSelectedIds(const QString& idText);
    void FormatSelectedIds(QString& idText) const;
    // The names of the selected leaves joined by ",".
    void GetSelectedNames(QString& names) const;
    const std::vector<int64_t>& GetSelectedIds() const { return m_selectedIds; }

    CShopCategoryTreeCtrl* GetTree() const { return m_tree; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTree();

    IShopCategories* m_categories = nullptr;
    std::vector<int64_t> m_selectedIds;
    bool m_filled = false;
    CShopCategoryTreeCtrl* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
};
