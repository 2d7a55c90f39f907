// The batch editor's category, picture and release pages in the dialog over Chinese demo goods, rendered
// into build/screens/: the category page after a new category was chosen (with the previewed paths), the
// picture page with a local picture in the first slot, the release page set to a timed release every
// two hours, and the property, location, shop-category, postage-template, rebate and recharge-type pages as
// they open, each under its tab's caption.

#include "batchedit/widgets/BatEditCategoryPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "batchedit/widgets/BatEditPicturePage.h"
#include "batchedit/widgets/BatEditTimingReleasePage.h"
#include "tests/screens/EditorScreensFixture.h"
#include "tests/support/TestRoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimeEdit>

#include <memory>

namespace {

// Renders pages of the batch edit dialog to PNG files, over three goods in the stock group. A test
// stores the goods with StoreDemo, opens a dialog for one operation with Dialog, sets the page up
// through its own controls or handlers and then calls Save. The goods have to be stored before the
// dialog is opened, because its source names positions 0 to 2 of the stock group. Choices that
// would need a person, such as a category or a file, are answered in advance by the test.
class BatchPagesScreens : public EditorScreens {
protected:
    void AdjustSeller(SUserInfo& info) override {
        info.PicCount = 5;
        info.PicSize = 500;
    }

    void StoreDemo() {
        const char* titles[] = {"韩版宽松 纯棉短袖T恤 女 夏季新款", "简约百搭 条纹圆领T恤 男女同款",
                                "复古印花 落肩短袖T恤"};
        int n = 0;
        for (const char* title : titles) {
            SGoodsRecord goods;
            goods.Title = QString::fromUtf8(title);
            goods.CategoryId = test::kEditorCategory;
            goods.AuctionType = QStringLiteral("b");
            // The counter gives the goods prices of 59, 69 and 79, so the rows can be told apart.
            goods.Price = 59 + 10 * n;
            goods.Quantity = 20;
            // Only the second goods gets the different status, which leaves the list with mixed
            // values.
            goods.ApproveStatus = n == 1 ? -1010 : 0;
            goods.StartDate = QStringLiteral("2024-04-28 20:00:00");
            user->GetStockGroup()->InsertGoods(goods);
            ++n;
        }
    }

    std::unique_ptr<CBatEditMainDlg> Dialog(batchedit::EOperation operation) {
        SBatchEditSource source;
        // The group is looked up through the fixture at the time of the call, so the fixture must
        // outlive the dialog. It does, as the dialogs are locals of the tests.
        source.group = [this] { return user->GetStockGroup(); };
        source.positions = [] { return std::vector<int32_t>{0, 1, 2}; };
        auto dialog = std::make_unique<CBatEditMainDlg>(operation, std::move(source));
        // A fixed size keeps the pictures comparable from one operation to the next.
        dialog->resize(640, 480);
        return dialog;
    }

    static void Save(QWidget& window, const QString& name) {
        // One round of events after show lets the layout and first paint happen before the grab.
        window.show();
        QApplication::processEvents();
        const QPixmap picture = window.grab();
        EXPECT_GE(picture.width(), 120) << name.toStdString();
        EXPECT_TRUE(picture.save(screens::ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
    }
};

TEST_F(BatchPagesScreens, CategoryPageAfterANewCategoryWasChosen) {
    StoreDemo();
    auto dialog = Dialog(batchedit::EOperation::Category);
    auto* page = qobject_cast<CBatEditCategoryPage*>(dialog->Pages().front());
    ASSERT_NE(page, nullptr);
    // The chooser is replaced before OnChooseCategory runs. The lambda fills in the id and the
    // path and returns true, as if the seller had confirmed a choice, so no dialog has to be
    // answered.
    page->SetCategoryChooser([](int64_t& id, QString& path, QWidget*) {
        id = test::kEditorFeatureCategory;
        path = QStringLiteral("女装/女士精品>>连衣裙");
        return true;
    });
    page->OnChooseCategory();
    dialog->Preview();
    Save(*dialog, QStringLiteral("batchedit_category"));
}

TEST_F(BatchPagesScreens, PicturePageWithALocalPictureInTheFirstSlot) {
    StoreDemo();
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(250, 236, 210));
    QPainter painter(&image);
    painter.setBrush(QColor(200, 60, 60));
    painter.drawEllipse(40, 40, 160, 160);
    // The painter must let go of the image before the file is written, so that the drawing is
    // finished.
    painter.end();
    const QString folder = test::ProcessDataRoot() + QStringLiteral("/chosen");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/T恤主图.png");
    // Without the file the rest of the test would have nothing to pick, so a failed save ends it
    // here.
    ASSERT_TRUE(image.save(path));
    auto dialog = Dialog(batchedit::EOperation::Pictures);
    auto* page = qobject_cast<CBatEditPicturePage*>(dialog->Pages().front());
    ASSERT_NE(page, nullptr);
    // The answer is queued before the page asks for a file, since OnLocalFile runs straight
    // through to its end.
    ui.fileDialogAnswers.push_back({path});
    page->OnLocalFile();
    Save(*dialog, QStringLiteral("batchedit_picture"));
    // The same dialog is used again: the second entry of the slot list is selected, OnDelete acts
    // on it, and a second picture is saved.
    page->SlotCombo()->setCurrentIndex(1);
    page->OnDelete();
    Save(*dialog, QStringLiteral("batchedit_picture_deleted"));
}

TEST_F(BatchPagesScreens, ReleasePageTimedEveryTwoHours) {
    StoreDemo();
    auto dialog = Dialog(batchedit::EOperation::Release);
    auto* page = qobject_cast<CBatEditTimingReleasePage*>(dialog->Pages().front());
    ASSERT_NE(page, nullptr);
    page->ModeCombo()->setCurrentIndex(1);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to let the page react to the new mode.
    emit page->ModeCombo()->activated(1);
    page->DatePicker()->setDate(QDate(2024, 5, 1));
    page->WithTimeCheck()->setChecked(true);
    page->TimePicker()->setTime(QTime(10, 0));
    page->StaggerCheck()->setChecked(true);
    page->CountEdit()->setText(QStringLiteral("2"));
    // The unit is looked up by its data, so the order of the list does not matter. A count of 2
    // with a unit of 3600 seconds makes the two hours.
    page->UnitCombo()->setCurrentIndex(page->UnitCombo()->findData(3600));
    dialog->Preview();
    Save(*dialog, QStringLiteral("batchedit_release"));
}

TEST_F(BatchPagesScreens, TheOtherFieldPagesUnderTheirCaptions) {
    StoreDemo();
    // A further page is covered by adding a row with its operation and picture name.
    const struct {
        batchedit::EOperation operation;
        const char* name;
    } pages[] = {
        {batchedit::EOperation::Properties, "batchedit_property"},
        {batchedit::EOperation::Location, "batchedit_location"},
        {batchedit::EOperation::ShopCategories, "batchedit_shopcategory"},
        {batchedit::EOperation::PostageTemplate, "batchedit_postagetemplate"},
        {batchedit::EOperation::ActionPoint, "batchedit_actionpoint"},
        {batchedit::EOperation::AutoFill, "batchedit_autofill"},
    };
    for (const auto& page : pages) {
        auto dialog = Dialog(page.operation);
        // A dialog without tabs ends the whole test here, before front() is called on its list of
        // pages.
        ASSERT_GE(dialog->Tabs()->count(), 1) << page.name;
        EXPECT_FALSE(dialog->Tabs()->tabText(0).trimmed().isEmpty()) << page.name;
        // A list that offers choices shows its first one, as after the seller picked it.
        for (QComboBox* combo : dialog->Pages().front()->findChildren<QComboBox*>()) {
            // Disabled lists, empty lists and lists that already show a choice are left as they
            // are.
            if (combo->isEnabled() && combo->count() > 0 && combo->currentIndex() < 0)
                combo->setCurrentIndex(0);
        }
        Save(*dialog, QString::fromLatin1(page.name));
    }
}

}  // namespace
