// The product search dialog over a scripted data service: paging with the page cache, the page count,
// the page box, the authorisation mark, the detail address and the product fetch on "选择".

#include "app/widgets/SearchProductDlg.h"

#include "common/CommonConfiguration.h"
#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/shell/FakeWebKiss.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

// A marketplace with `total` products in every category; product i (from 0) has id
// 9000000000 + i and, for odd i, a brand value the member's store does not know.
class SearchProductFakeService : public test::CFakeWebKiss {
public:
    // One more than a page of 20, so by default there are two pages and the second holds a single
    // row.
    int64_t total = 21;
    // Both failure flags are read at each call, so a test can switch them while a dialog is open.
    bool failSearch = false;
    bool failFetch = false;
    // Requests per page number, counted before the failure check, so failed searches are included.
    // A page the dialog shows from its cache leaves the count as it was.
    std::map<int32_t, int> pageCalls;
    std::vector<int64_t> fetchedIds;

    // Pages count from 1, and `count` reports the whole total whatever page is asked for. With a
    // total of 21, page 2 runs i from 20 to below min(21, 40), which gives one row with id
    // 9000000020. A failed search sets only the code and leaves the products and the count
    // untouched.
    void SearchProducts(int64_t categoryId, const QString&, const QString&, int32_t, int32_t, int32_t pageNo,
                        std::vector<ProductRecord>& products, int64_t& count, QString& code, QString&) override {
        ++pageCalls[pageNo];
        searchedCategory = categoryId;
        if (failSearch) {
            code = QStringLiteral("code:15,subcode:isv.search-failed");
            return;
        }
        code = QStringLiteral("1000");
        count = total;
        for (int64_t i = (pageNo - 1) * 20; i < std::min<int64_t>(total, pageNo * 20); ++i) {
            ProductRecord row;
            row.cid = categoryId;
            row.product_id = 9000000000LL + i;
            row.name = QStringLiteral("产品%1").arg(i);
            row.price = 10.5 + double(i);
            // 20000 is the brand property id that the fixture hands to the dialog. Even products
            // carry no entry for it and still count as authorised; odd ones carry a value and are
            // marked as not authorised.
            row.props = i % 2 == 1 ? QStringLiteral("20000:777;1627207:28341") : QStringLiteral("1627207:28341");
            products.push_back(row);
        }
    }
    void GetProductById(int64_t productId, ProductRecord& row, QString& code, QString&) override {
        fetchedIds.push_back(productId);
        if (failFetch) {
            code = QStringLiteral("code:560,subcode:isv.product-missing");
            return;
        }
        code = QStringLiteral("1000");
        // Differs from the 500101 that the listed rows carry, so a test can tell the fetched
        // record from the row in the list. The product id is not set here, so the chosen product
        // must get it from the caller's side.
        row.cid = 500102;
        row.props = QStringLiteral("20000:3050002");
        row.props_str = QStringLiteral("品牌:云图");
    }
    int64_t searchedCategory = 0;
};

class SearchProductDlgTest : public ::testing::Test {
protected:
    // The dialog searches page 1 while it is being opened, so a test sets the service's total and
    // failure flags before calling this. The context keeps a plain pointer to the fixture's
    // service, which outlives the dialogs held in the test bodies.
    std::unique_ptr<CSearchProductDlg> Open() {
        SSearchProductContext context;
        context.WebKiss = &service;
        context.BrandPropertyId = 20000;
        ProductRecord goods;
        goods.cid = 500101;
        return std::make_unique<CSearchProductDlg>(context, goods, 500101);
    }
    SearchProductFakeService service;
    test::CRecordingUiServices ui;
    // Declared after `ui`, whose address it takes, so it is destroyed first and the recording
    // services are still alive when the scope ends.
    CScopedUiServices scopedUi{&ui};
};

// A whole page of products shows without a row cut off at the list's bottom, at the size the dialog
// opens with and at the size it takes for its contents.
TEST_F(SearchProductDlgTest, EveryRowOfAFullPageShowsWhole) {
    // Gives pages of 20, 20 and 5 rows, so the first page is full.
    service.total = 45;
    const auto dialog = Open();
    QTreeWidget* list = dialog->GetList();
    ASSERT_EQ(list->topLevelItemCount(), CSearchProductDlg::kPageSize);
    for (const bool fitted : {false, true}) {
        if (fitted)
            dialog->adjustSize();
        dialog->show();
        // Lets the layout settle, since the row and viewport rectangles are only meaningful once
        // the shown dialog has its size.
        QApplication::processEvents();
        const QRect shown = list->viewport()->rect();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QRect rowRect = list->visualItemRect(list->topLevelItem(row));
            EXPECT_TRUE(shown.contains(rowRect))
                << "row " << row << " fitted " << fitted << " bottom " << rowRect.bottom() << " of " << shown.bottom();
        }
        dialog->hide();
    }
}

TEST_F(SearchProductDlgTest, PagesAreAskedForOnceAndTheCountIsCapped) {
    auto dialog = Open();
    EXPECT_EQ(dialog->GetPageCount(), 2);
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 20);
    EXPECT_TRUE(dialog->GetButton(CSearchProductDlg::kNextId)->isEnabled());
    EXPECT_FALSE(dialog->GetButton(CSearchProductDlg::kPreviousId)->isEnabled());

    dialog->GetButton(CSearchProductDlg::kNextId)->click();
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 1);
    EXPECT_FALSE(dialog->GetButton(CSearchProductDlg::kNextId)->isEnabled());
    dialog->GetButton(CSearchProductDlg::kPreviousId)->click();
    dialog->GetButton(CSearchProductDlg::kNextId)->click();
    dialog->GetButton(CSearchProductDlg::kPreviousId)->click();
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 20);
    // Opening the dialog asked for page 1 and the first "next" for page 2; the three later turns
    // came from the cache.
    EXPECT_EQ(service.pageCalls, (std::map<int32_t, int>{{1, 1}, {2, 1}}));

    // "搜索" starts again and forgets the cache.
    dialog->GetButton(CSearchProductDlg::kSearchId)->click();
    EXPECT_EQ(service.pageCalls[1], 2);

    // The page count is the total divided by 20, rounded up and capped at 50: 21 products need 2
    // pages, while 5000 would need 250 and get 50. No products means 0 pages.
    const std::pair<int64_t, int64_t> counts[] = {{0, 0}, {1, 1}, {20, 1}, {21, 2}, {5000, 50}, {100000, 50}};
    for (const auto& [total, pages] : counts) {
        service.total = total;
        // The dialog learns a changed total only from a new search.
        dialog->GetButton(CSearchProductDlg::kSearchId)->click();
        EXPECT_EQ(dialog->GetPageCount(), pages) << total;
        EXPECT_EQ(dialog->GetButton(CSearchProductDlg::kNextId)->isEnabled(), pages > 1) << total;
    }
}

TEST_F(SearchProductDlgTest, ThePageBoxAcceptsOnlyAPageThatExists) {
    // 1000 products fill exactly 50 pages, so 51 is the first number out of range.
    service.total = 1000;
    auto dialog = Open();
    ASSERT_EQ(dialog->GetPageCount(), 50);
    const std::pair<const char*, bool> cases[] = {{"0", false},  {"51", false}, {"1a", false}, {"", false},
                                                  {"-3", false}, {"50", true},  {"7", true}};
    for (const auto& [text, enabled] : cases) {
        dialog->GetPageEdit()->setText(QString::fromLatin1(text));
        // Calling the handler directly keeps the check independent of which signal of the edit box
        // it is connected to.
        dialog->OnPageTextChanged(QString::fromLatin1(text));
        EXPECT_EQ(dialog->GetButton(CSearchProductDlg::kGoToId)->isEnabled(), enabled) << text;
    }
    // The order of the cases matters here: the last one leaves "7" in the box with the button
    // enabled.
    dialog->GetButton(CSearchProductDlg::kGoToId)->click();
    EXPECT_EQ(dialog->GetCurrentPage(), 7);
    EXPECT_EQ(service.pageCalls[7], 1);
}

TEST_F(SearchProductDlgTest, OnlyAnAuthorisedProductCanBeChosenAndItIsFetchedWhole) {
    auto dialog = Open();
    QTreeWidget* list = dialog->GetList();
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("已授权"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("未授权"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("10.50"));

    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_FALSE(dialog->GetButton(CSearchProductDlg::kChooseId)->isEnabled());
    // Goes past the disabled button: the handler itself must refuse the product, clear the
    // selection and fetch nothing.
    dialog->OnChoose();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(service.fetchedIds.empty());

    // The detail page takes the whole 64-bit id.
    list->setCurrentItem(list->topLevelItem(2));
    dialog->GetButton(CSearchProductDlg::kDetailId)->click();
    ASSERT_EQ(ui.openedUrls.size(), 1);
    // The id does not fit into 32 bits; cut down to them, 9000000002 would end the address as
    // 410065410.
    EXPECT_TRUE(ui.openedUrls.front().toString().endsWith(QStringLiteral("spu_id=9000000002")))
        << ui.openedUrls.front().toString().toStdString();

    // Asking for the details left the dialog open and row 2 selected, so this chooses the same
    // product.
    dialog->GetButton(CSearchProductDlg::kChooseId)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(service.fetchedIds, (std::vector<int64_t>{9000000002LL}));
    EXPECT_EQ(dialog->GetChosenProduct().product_id, 9000000002LL);
    EXPECT_EQ(dialog->GetChosenProduct().cid, 500102);
    EXPECT_EQ(dialog->GetChosenProduct().props_str, QStringLiteral("品牌:云图"));
}

TEST_F(SearchProductDlgTest, AFailingFetchEndsTheDialogWithAnErrorNotOk) {
    service.failFetch = true;
    auto dialog = Open();
    // Row 0 is authorised, so choosing it gets as far as the fetch that fails.
    dialog->GetList()->setCurrentItem(dialog->GetList()->topLevelItem(0));
    dialog->GetButton(CSearchProductDlg::kChooseId)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // A QDialog's result is Rejected from the start, so the single message box is what shows that
    // the failure was reported.
    EXPECT_EQ(ui.messageBoxes.size(), 1);
}

TEST_F(SearchProductDlgTest, AFailedSearchShowsItsCodeAndKeepsTheDialogUsable) {
    service.failSearch = true;
    auto dialog = Open();
    EXPECT_EQ(dialog->GetStatusText(), QStringLiteral("搜索产品失败，失败码code:15,subcode:isv.search-failed"));
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 0);
    service.failSearch = false;
    // The same dialog searches again, so the failed page 1 must not be served from the cache.
    dialog->GetButton(CSearchProductDlg::kSearchId)->click();
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 20);
}

TEST_F(SearchProductDlgTest, OnlyHttpDetailAddressesAreOpened) {
    auto dialog = Open();
    // The settings object is never replaced during the run: the test changes the one key and puts it back.
    QString& address = GetCommonConfigHolder().Get()->SearchProduct.SeeDetailInfo;
    // A copy, because `address` refers to the live setting that is overwritten next. It goes back
    // before the check, so later tests find the setting as it was.
    const QString saved = address;
    address = QStringLiteral("file:///usr/bin/xterm?");
    dialog->GetList()->setCurrentItem(dialog->GetList()->topLevelItem(0));
    dialog->GetButton(CSearchProductDlg::kDetailId)->click();
    address = saved;
    EXPECT_TRUE(ui.openedUrls.isEmpty());
}

}  // namespace
