#pragma once
// The product search dialog: lists the marketplace's standard products of the goods' category page by
// page (20 a page, at most 50 pages), optionally narrowed by a keyword, marks each as authorised or not
// for the seller's brands, opens a product's detail page in the browser, and on "选择" fetches the chosen
// product's category and key properties and hands the product back. The goods editor's property editor
// runs it through ShowProductSearchDialog.
//
// Every page shown since the last "搜索" stays cached, so paging back and forth asks the marketplace only
// for pages not seen yet. All marketplace calls run on the UI thread and block the dialog meanwhile.

#include "database/ReferenceRecords.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class CUserDB;
class ICategories;
class IWebKissReference;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// What the dialog works with: the data service and the member's category tree and goods store (none
// owned; categories and store may be null), and the property id of the brand property.
struct SSearchProductContext {
    IWebKissReference* WebKiss = nullptr;
    ICategories* Categories = nullptr;
    CUserDB* Store = nullptr;
    int64_t BrandPropertyId = 0;
};

class CSearchProductDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 355;
    static constexpr int kCategoryId = 1278;
    static constexpr int kKeywordId = 1540;
    static constexpr int kSearchId = 1541;
    static constexpr int kListId = 1542;
    static constexpr int kPreviousId = 1543;
    static constexpr int kNextId = 1274;
    static constexpr int kGoToId = 1544;
    static constexpr int kPageId = 1545;
    static constexpr int kPageCountId = 1547;
    static constexpr int kDetailId = 1551;
    static constexpr int kChooseId = 1549;
    static constexpr int kCancelId = 1613;
    static constexpr int kStatusId = 1616;
    static constexpr int kPageSize = 20;
    static constexpr int64_t kMaxPages = 50;

    // One listed product with the brand text its row shows.
    struct SRow {
        ProductRecord Product;
        QString Brand;
    };

    // For the goods' row (its category, status and vertical market); the search runs in the search
    // category. The first page is searched when the dialog is built.
    CSearchProductDlg(const SSearchProductContext& context, const ProductRecord& goodsRow, int64_t searchCategoryId,
                      QWidget* parent = nullptr);

    // The chosen product after OK.
    const ProductRecord& GetChosenProduct() const { return m_chosen; }

    void OnSearch();
    void OnPrevious();
    void OnNext();
    void OnPageTextChanged(const QString& text);
    void OnGoTo();
    void OnSelectionChanged();
    void OnDetail();
    void OnChoose();

    int64_t GetPageCount() const { return m_pageCount; }
    int64_t GetCurrentPage() const { return m_currentPage; }
    QTreeWidget* GetList() const { return m_list; }
    QLineEdit* GetKeywordEdit() const { return m_keyword; }
    QLineEdit* GetPageEdit() const { return m_pageEdit; }
    QPushButton* GetButton(int id) const;
    QString GetStatusText() const;

private:
    void ResetControls();
    // Searches the requested page; false when the marketplace refused.
    bool SearchPage();
    void ShowPage();
    // Makes the list tall enough for a whole page of rows, so that none is cut at its bottom.
    void FitListToPage();
    void ShowCachedOrSearch();
    void DecideAuthorisation(SRow& row) const;
    const SRow* SelectedRow() const;

    SSearchProductContext m_context;
    int64_t m_goodsCategoryId = 0;
    int64_t m_searchCategoryId = 0;
    QString m_status;
    int32_t m_verticalMarket = 0;
    int64_t m_requestedPage = 1;
    int64_t m_currentPage = 1;
    int64_t m_pageCount = 1;
    std::map<int64_t, std::vector<SRow>> m_pages;
    ProductRecord m_chosen;
    std::optional<QFont> m_font;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_categoryEdit = nullptr;
    QLineEdit* m_keyword = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QLineEdit* m_pageCountEdit = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_goTo = nullptr;
    QPushButton* m_detail = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Runs the dialog for the goods' row over the logged-in member and the installed data service: the
// search category is the row's category, or 33 when that is the category's parent. On OK with a product
// chosen, the product replaces the row. Returns the dialog's result; Rejected without a dialog while
// nobody is logged in or no data service is installed.
int ShowProductSearchDialog(ProductRecord& row, QWidget* parent = nullptr);
