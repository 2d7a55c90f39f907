/*
 * Runs a modal picker over a paged remote search and hands one product back to the caller. Each
 * page flows from SearchPage, which fetches and marks the rows, into the m_pages cache, and from
 * there through ShowPage into the list. Two page numbers are kept apart: m_requestedPage is the
 * page to fetch or show and also follows typing in the page box, while m_currentPage is the page
 * whose rows the selection refers to. List items carry only a row index, so SelectedRow resolves
 * them through the cache. OnChoose fetches the full product before the dialog accepts.
 */
#include "app/widgets/SearchProductDlg.h"

#include "app/core/Categories.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKissReference.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "database/UserDB.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Column 0 of each list item stores under this role the row's index within its cached page, not a
// product id.
constexpr int kRowRole = Qt::UserRole;
// Standard products of the categories directly under this one are searched in it.
constexpr int64_t kSharedProductCategoryId = 33;
// Sum of the four column widths: the name column gets 560 - 240 = 320 and the other three 80 each.
constexpr int kListWidth = 560;

// "pid:vid;pid:vid" into property id -> value id.
std::map<int64_t, int64_t> ParsePropertyPairs(const QString& props) {
    // Malformed pairs are dropped without an error and a repeated property keeps its last value:
    // "7:15;x:2;7:16" yields only 7 -> 16.
    std::map<int64_t, int64_t> pairs;
    for (const QString& pair : props.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = int(pair.indexOf(QLatin1Char(':')));
        // Skips a pair with no colon (-1) as well as one with nothing before it (0).
        if (colon <= 0)
            continue;
        bool propertyOk = false;
        bool valueOk = false;
        const int64_t property = pair.left(colon).trimmed().toLongLong(&propertyOk);
        const int64_t value = pair.mid(colon + 1).trimmed().toLongLong(&valueOk);
        if (propertyOk && valueOk)
            pairs[property] = value;
    }
    return pairs;
}

QPushButton* AddButton(QWidget* dialog, int id, const QString& text) {
    auto* button = new QPushButton(text, dialog);
    SetControlId(button, id);
    // Push buttons in a QDialog are auto-default unless told otherwise and would take the Enter
    // key when focused. With this off, Enter stays with the search button, the dialog's default.
    button->setAutoDefault(false);
    return button;
}

QLabel* AddLabel(QWidget* dialog, const QString& text) { return new QLabel(text, dialog); }

}  // namespace

// Builds the controls, connects them and then blocks on the first search, so the dialog opens with
// page 1 already listed or with the failure text. m_chosen starts as the goods' own row, so
// GetChosenProduct returns that row until a choice succeeds.
CSearchProductDlg::CSearchProductDlg(const SSearchProductContext& context, const ProductRecord& goodsRow,
                                     int64_t searchCategoryId, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_goodsCategoryId(goodsRow.cid),
      m_searchCategoryId(searchCategoryId),
      m_status(goodsRow.status),
      m_verticalMarket(goodsRow.vertical_market),
      m_chosen(goodsRow) {
    const auto catalogue = GetMainLanguage();
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("选择产品"));

    m_statusLine = new QLabel(this);
    SetControlId(m_statusLine, kStatusId);
    m_statusLine->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_categoryEdit = new QLineEdit(this);
    SetControlId(m_categoryEdit, kCategoryId);
    m_categoryEdit->setReadOnly(true);
    m_keyword = new QLineEdit(this);
    SetControlId(m_keyword, kKeywordId);
    auto* search = new QPushButton(QStringLiteral("搜索"), this);
    SetControlId(search, kSearchId);
    search->setDefault(true);
    m_list = new QTreeWidget(this);
    SetControlId(m_list, kListId);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({catalogue->Strings.ColumnName, catalogue->Strings.ColumnBreed,
                             catalogue->Strings.ColumnMarketPrice, catalogue->Strings.ColumnIsPriviledged});
    m_list->setColumnWidth(0, kListWidth - 240);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 80);
    m_list->setColumnWidth(3, 80);
    m_list->setMinimumWidth(kListWidth + 4);
    m_previous = AddButton(this, kPreviousId, QStringLiteral("<<上页"));
    m_next = AddButton(this, kNextId, QStringLiteral("下页>>"));
    m_goTo = AddButton(this, kGoToId, QStringLiteral("转到"));
    m_pageEdit = new QLineEdit(this);
    SetControlId(m_pageEdit, kPageId);
    m_pageEdit->setFixedWidth(48);
    m_pageCountEdit = new QLineEdit(this);
    SetControlId(m_pageCountEdit, kPageCountId);
    m_pageCountEdit->setReadOnly(true);
    m_pageCountEdit->setFixedWidth(48);
    m_detail = AddButton(this, kDetailId, QStringLiteral("查看详情"));
    m_choose = AddButton(this, kChooseId, QStringLiteral("选择"));
    m_cancel = AddButton(this, kCancelId, QStringLiteral("取消"));

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(AddLabel(this, QStringLiteral("类目")));
    searchRow->addWidget(m_categoryEdit, 2);
    searchRow->addWidget(AddLabel(this, QStringLiteral("关键字")));
    searchRow->addWidget(m_keyword, 1);
    searchRow->addWidget(search);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_previous);
    pageRow->addWidget(m_next);
    pageRow->addWidget(m_goTo);
    pageRow->addWidget(m_pageEdit);
    pageRow->addWidget(AddLabel(this, QStringLiteral("共")));
    pageRow->addWidget(m_pageCountEdit);
    pageRow->addWidget(AddLabel(this, QStringLiteral("页")));
    pageRow->addStretch(1);
    pageRow->addWidget(m_detail);
    pageRow->addWidget(m_choose);
    pageRow->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_statusLine);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(pageRow);
    resize(kListWidth + 40, 440);

    connect(search, &QPushButton::clicked, this, &CSearchProductDlg::OnSearch);
    connect(m_previous, &QPushButton::clicked, this, &CSearchProductDlg::OnPrevious);
    connect(m_next, &QPushButton::clicked, this, &CSearchProductDlg::OnNext);
    connect(m_goTo, &QPushButton::clicked, this, &CSearchProductDlg::OnGoTo);
    // textEdited fires for typing only, not for setText, so the page numbers the code writes into
    // the box leave m_requestedPage alone.
    connect(m_pageEdit, &QLineEdit::textEdited, this, &CSearchProductDlg::OnPageTextChanged);
    connect(m_detail, &QPushButton::clicked, this, &CSearchProductDlg::OnDetail);
    connect(m_choose, &QPushButton::clicked, this, &CSearchProductDlg::OnChoose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CSearchProductDlg::OnSelectionChanged);
    // A double click reaches OnChoose even while the choose button is disabled, which is why
    // OnChoose checks the authorisation again.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CSearchProductDlg::OnChoose);

    m_statusLine->setEnabled(false);
    ResetControls();
    if (SearchPage())
        ShowPage();
    ApplyDialogTexts(this, catalogue->SearchProductDlg, m_font);
}

// Null when the dialog has no control with this id or when that control is not a push button.
QPushButton* CSearchProductDlg::GetButton(int id) const { return qobject_cast<QPushButton*>(GetDlgItem(this, id)); }

QString CSearchProductDlg::GetStatusText() const { return m_statusLine->text(); }

// Puts the controls into their state before a search: used when the dialog is built and again
// after a refused search, where it also empties the keyword. It touches neither the page numbers
// nor the cache.
void CSearchProductDlg::ResetControls() {
    m_categoryEdit->setText(m_context.Categories ? m_context.Categories->GetCategoryPath(m_goodsCategoryId)
                                                 : QString());
    m_pageEdit->setText(QStringLiteral("1"));
    m_pageCountEdit->setText(QStringLiteral("1"));
    m_keyword->clear();
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    m_goTo->setEnabled(false);
    m_detail->setEnabled(true);
    m_cancel->setEnabled(true);
    m_choose->setEnabled(true);
}

// Fetches m_requestedPage with the keyword now in the box, caches its rows and updates the page
// count and paging buttons. It does not fill the list; callers run ShowPage when it returns true.
// On refusal nothing is cached and the old page count stays.
bool CSearchProductDlg::SearchPage() {
    m_statusLine->setEnabled(false);
    // Off during the search; turned on again at the end only when the current page is past the
    // first.
    m_previous->setEnabled(false);
    std::vector<ProductRecord> products;
    int64_t total = 0;
    QString code;
    QString message;
    m_context.WebKiss->SearchProducts(m_searchCategoryId, m_keyword->text(), m_status, m_verticalMarket, kPageSize,
                                      int32_t(m_requestedPage), products, total, code, message);
    if (!m_context.WebKiss->IsSuccessCode(code)) {
        m_statusLine->setText(QStringLiteral("搜索产品失败，失败码%1").arg(code));
        m_statusLine->setEnabled(true);
        ResetControls();
        return false;
    }
    std::vector<SRow> rows;
    rows.reserve(products.size());
    for (ProductRecord& product : products) {
        SRow row{std::move(product), QString()};
        // Must follow the move into the row, because it reads the properties from row.Product and
        // writes its result there.
        DecideAuthorisation(row);
        rows.push_back(std::move(row));
    }
    // A page seen before keeps the rows it was shown with (the selection points into them).
    m_pages.emplace(m_requestedPage, std::move(rows));

    // Rounds up to whole pages, then caps at 50: a total of 41 gives (41 + 19) / 20 = 3, a total
    // of 0 gives 0, and 1001 gives 51, cut to 50.
    m_pageCount = std::min(kMaxPages, (total + kPageSize - 1) / kPageSize);
    m_pageCountEdit->setText(QString::number(m_pageCount));
    if (m_pageCount == 1)
        m_next->setEnabled(false);
    if (m_requestedPage < m_pageCount) {
        m_next->setEnabled(true);
        m_goTo->setEnabled(true);
    }
    if (m_currentPage > 1)
        m_previous->setEnabled(true);
    return true;
}

// Looks up the product's brand value in the member's store. With brand property 7 and properties
// "7:15;8:90", value 15 is looked up for the product's category; if found, the row is authorised
// and shows the stored name.
void CSearchProductDlg::DecideAuthorisation(SRow& row) const {
    const auto pairs = ParsePropertyPairs(row.Product.props);
    const auto brand = pairs.find(m_context.BrandPropertyId);
    // A product without a brand property needs no authorisation and shows an empty brand. One that
    // has a brand is unauthorised when the store is null or lacks the value.
    if (brand == pairs.end()) {
        row.Product.authorized = 1;
        return;
    }
    QString valueName;
    const bool found =
        m_context.Store != nullptr &&
        m_context.Store->IsHaveValueId(brand->second, m_context.BrandPropertyId, row.Product.cid, valueName);
    row.Product.authorized = found ? 1 : 0;
    if (found)
        row.Brand = valueName;
}

// Fills the list from the cache alone, for m_requestedPage. Callers must have made m_currentPage
// the same page, or SelectedRow would resolve the indexes against other rows.
void CSearchProductDlg::ShowPage() {
    const auto catalogue = GetMainLanguage();
    m_list->clear();
    const auto page = m_pages.find(m_requestedPage);
    if (page == m_pages.end())
        return;
    for (size_t i = 0; i < page->second.size(); ++i) {
        const SRow& row = page->second[i];
        auto* item = new QTreeWidgetItem(
            m_list, QStringList{row.Product.name, row.Brand, QString::asprintf("%.2f", row.Product.price),
                                row.Product.authorized == 1 ? QStringLiteral("已授权") : QStringLiteral("未授权")});
        item->setData(0, kRowRole, QVariant::fromValue<qulonglong>(i));
    }
    FitListToPage();
    // The fresh rows have no selection, so this turns the choose button off until an authorised
    // one is picked.
    OnSelectionChanged();
}

// Takes the first row's height for all rows: with a 24 pixel header, 18 pixel rows and a 1 pixel
// frame the minimum becomes 24 + 20 * 18 + 2 = 386. It needs at least one row to measure, and the
// minimum only ever grows.
void CSearchProductDlg::FitListToPage() {
    if (m_list->topLevelItemCount() == 0)
        return;
    const int height =
        m_list->header()->sizeHint().height() + kPageSize * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth();
    if (m_list->minimumHeight() < height)
        m_list->setMinimumHeight(height);
}

void CSearchProductDlg::ShowCachedOrSearch() {
    // Typing in the page box may have left another number here, and both SearchPage and ShowPage
    // work on the requested page.
    m_requestedPage = m_currentPage;
    if (m_pages.count(m_requestedPage) != 0 || SearchPage())
        ShowPage();
}

// Starts over at page 1. The cache has to go because its rows belong to the previous search; this
// also invalidates any pointer SelectedRow returned earlier.
void CSearchProductDlg::OnSearch() {
    m_requestedPage = 1;
    m_pages.clear();
    m_currentPage = 1;
    m_list->clear();
    m_pageEdit->setText(QStringLiteral("1"));
    if (SearchPage())
        ShowPage();
    if (m_pageCount == 1)
        m_next->setEnabled(false);
    // A search without hits still succeeds, with a page count of 0, and SearchPage then leaves the
    // next and go-to buttons as they were. They may still be enabled from the previous search, so
    // they are turned off here.
    if (m_pageCount == 0) {
        m_previous->setEnabled(false);
        m_next->setEnabled(false);
        m_goTo->setEnabled(false);
    }
}

// Sets the buttons itself because a cached page is shown without SearchPage, which would otherwise
// update them. The lower bound is not checked here; it rests on the button being disabled at page
// 1.
void CSearchProductDlg::OnPrevious() {
    m_currentPage -= 1;
    if (m_currentPage <= 1)
        m_previous->setEnabled(false);
    if (m_currentPage < m_pageCount)
        m_next->setEnabled(true);
    m_pageEdit->setText(QString::number(m_currentPage));
    ShowCachedOrSearch();
}

// Mirror of OnPrevious: the upper bound rests on the button being disabled once the last page is
// reached.
void CSearchProductDlg::OnNext() {
    m_currentPage += 1;
    if (m_currentPage >= m_pageCount)
        m_next->setEnabled(false);
    if (m_currentPage > 1)
        m_previous->setEnabled(true);
    m_pageEdit->setText(QString::number(m_currentPage));
    ShowCachedOrSearch();
}

// Records the typed page without moving m_currentPage, so the selection in the list still resolves
// to the page on show. Only OnGoTo makes the typed page current.
void CSearchProductDlg::OnPageTextChanged(const QString& text) {
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]*$"));
    m_goTo->setEnabled(true);
    bool ok = false;
    const int64_t page = text.toLongLong(&ok);
    m_requestedPage = ok ? page : 0;
    // The digit pattern rejects forms that toLongLong accepts, such as "+3" or " 3". Empty text
    // fails the conversion and becomes 0, which is below the range; with 12 pages, "13" is above
    // it.
    if (!kDigits.match(text).hasMatch() || m_requestedPage < 1 || m_requestedPage > m_pageCount)
        m_goTo->setEnabled(false);
}

void CSearchProductDlg::OnGoTo() {
    m_currentPage = m_requestedPage;
    if (m_currentPage >= 1 && m_currentPage <= m_pageCount) {
        // Both paging buttons are derived from the target page, since a jump can land at either
        // end or in the middle and a cached page does not pass through SearchPage.
        m_previous->setEnabled(m_currentPage > 1);
        m_next->setEnabled(m_currentPage < m_pageCount);
        ShowCachedOrSearch();
    } else {
        m_next->setEnabled(false);
        m_goTo->setEnabled(false);
    }
}

// Returns a pointer into the page cache, or null without a selection or without cached rows for
// the current page. Caching further pages leaves it valid, as map entries do not move; OnSearch
// clears the cache and ends its life.
const CSearchProductDlg::SRow* CSearchProductDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const auto page = m_pages.find(m_currentPage);
    if (page == m_pages.end())
        return nullptr;
    const size_t index = selected.back()->data(0, kRowRole).toULongLong();
    return index < page->second.size() ? &page->second[index] : nullptr;
}

void CSearchProductDlg::OnSelectionChanged() {
    const SRow* row = SelectedRow();
    // Unauthorised products can be selected and their details opened, but not chosen.
    m_choose->setEnabled(row != nullptr && row->Product.authorized == 1);
}

void CSearchProductDlg::OnDetail() {
    const SRow* row = SelectedRow();
    if (row == nullptr)
        return;
    // The whole 64-bit id; the address comes from a settings file, so only an http(s) one is opened.
    const QString address = GetCommonConfigHolder().Get()->SearchProduct.SeeDetailInfo +
                            QStringLiteral("spu_id=%1").arg(row->Product.product_id);
    OpenUrlInBrowser(address);
}

void CSearchProductDlg::OnChoose() {
    const SRow* row = SelectedRow();
    if (row == nullptr)
        return;
    if (row->Product.authorized != 1) {
        // Dropping the selection also runs OnSelectionChanged, which disables the choose button.
        m_list->clearSelection();
        return;
    }
    // Works on a copy, so the cached row keeps what the list shows whatever the fetch fills in.
    ProductRecord chosen = row->Product;
    QString code;
    QString message;
    m_context.WebKiss->GetProductById(chosen.product_id, chosen, code, message);
    if (!m_context.WebKiss->IsSuccessCode(code)) {
        // Without the product's category and key properties the goods would take a half-filled product.
        ShowMessageBox(this, message.isEmpty() ? code : message, windowTitle(), EMsgButtons::Ok, EMsgIcon::Error);
        reject();
        return;
    }
    // Set only after a successful fetch, so a refused one closes the dialog with m_chosen still
    // holding the goods' row.
    m_chosen = chosen;
    accept();
}

int ShowProductSearchDialog(ProductRecord& row, QWidget* parent) {
    ILoginedUser* user = GetUserCenter()->GetLoginedUser();
    IWebKissReference* webKiss = GetWebKissReference();
    if (user == nullptr || webKiss == nullptr)
        return QDialog::Rejected;
    SSearchProductContext context;
    context.WebKiss = webKiss;
    context.Categories = user->GetCategories();
    context.Store = user->GetUserDB();
    context.BrandPropertyId = user->GetUserConfig().BrandValue.nBrandValue;
    // Only the search moves to the shared category. The dialog still gets the row with its own
    // category and shows that one's path.
    int64_t searchCategory = row.cid;
    if (context.Categories != nullptr) {
        std::vector<const CategoryRecord*> shared;
        context.Categories->GetChildCategories(kSharedProductCategoryId, shared);
        for (const CategoryRecord* child : shared)
            if (child->Id == row.cid)
                searchCategory = kSharedProductCategoryId;
    }
    CSearchProductDlg dialog(context, row, searchCategory, parent);
    const int result = dialog.exec();
    // After any other result the caller's row stays untouched.
    if (result == QDialog::Accepted)
        row = dialog.GetChosenProduct();
    return result;
}
