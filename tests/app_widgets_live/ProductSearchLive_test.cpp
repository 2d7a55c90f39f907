// The product search dialog against the stand-in marketplace: the marketplace is asked once per page
// seen, and a product fetch that fails ends the dialog with an error.

#include "app/widgets/SearchProductDlg.h"

#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace live {

namespace {

constexpr int64_t kProductSearchCategory = 500101;

// Builds the dialog from the fixture user's categories and store, and records message boxes
// instead of showing them, so a failing fetch cannot block the test.
class ProductSearchLiveTest : public DataServiceTest {
protected:
    std::unique_ptr<CSearchProductDlg> Open() {
        SSearchProductContext context;
        context.WebKiss = &WebKiss();
        context.Categories = user->GetCategories();
        context.Store = user->GetUserDB();
        // A property none of the stand-in's products names: every product may be chosen.
        context.BrandPropertyId = 1;
        ProductRecord goods;
        goods.cid = kProductSearchCategory;
        return std::make_unique<CSearchProductDlg>(context, goods, kProductSearchCategory);
    }
    // Declared before scopedUi, which holds its address: members are destroyed in reverse order,
    // so the recorder outlives the scope that uses it.
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(ProductSearchLiveTest, ThePageIsAskedForOnceUntilTheNextSearch) {
    // Opening the dialog already runs the first search, so one request is logged before any click.
    auto dialog = Open();
    EXPECT_EQ(dialog->GetPageCount(), 1);
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 4);
    ASSERT_EQ(MethodRequests("zanvel.products.search").size(), 1u);
    EXPECT_EQ(MethodRequests("zanvel.products.search")[0]["params"].value("page_no", std::string()), "1");
    EXPECT_EQ(MethodRequests("zanvel.products.search")[0]["params"].value("cid", std::string()), "500101");

    // A click on Search asks the marketplace again, and the four rows replace the old ones instead
    // of being added to them.
    dialog->GetButton(CSearchProductDlg::kSearchId)->click();
    EXPECT_EQ(MethodRequests("zanvel.products.search").size(), 2u);
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 4);
}

TEST_F(ProductSearchLiveTest, ChoosingFetchesTheProductAndAFailedFetchEndsWithAnError) {
    auto dialog = Open();
    QTreeWidget* list = dialog->GetList();
    ASSERT_GT(list->topLevelItemCount(), 0);
    // The choose button works on the current row, so one is selected before the click.
    list->setCurrentItem(list->topLevelItem(0));
    dialog->GetButton(CSearchProductDlg::kChooseId)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(MethodRequests("zanvel.product.get").size(), 1u);
    EXPECT_EQ(dialog->GetChosenProduct().cid, kProductSearchCategory);
    EXPECT_FALSE(dialog->GetChosenProduct().props.isEmpty());

    // The fault hits only the product fetch. The search still answers, so the second dialog opens
    // with its rows and fails only when one is chosen.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.product.get"}, {"code", 15}});
    auto failing = Open();
    failing->GetList()->setCurrentItem(failing->GetList()->topLevelItem(0));
    failing->GetButton(CSearchProductDlg::kChooseId)->click();
    EXPECT_EQ(failing->result(), QDialog::Rejected);
    // The recorder is shared by both dialogs, so a count of 1 also shows that the successful
    // choice raised no box.
    EXPECT_EQ(ui.messageBoxes.size(), 1);
}

}  // namespace

}  // namespace live
