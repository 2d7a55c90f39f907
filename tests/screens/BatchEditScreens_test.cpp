// The batch edit dialog as the seller sees it, rendered into build/screens/: five demo goods with the title
// page after a prefix was previewed, and the price page after a formula was calculated (two goods with
// sale properties left out, the page's note saying so); the stuff-status page of a seller who has not signed
// the consumer-protection agreement, with its reminder; the quantity page noting the goods it leaves out.

#include "batchedit/widgets/BatEditFieldPages.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "common/widgets/ControlIds.h"
#include "tests/screens/EditorScreensFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <typename Widget>
Widget* BatchControl(QWidget* parent, int id) {
    for (Widget* widget : parent->findChildren<Widget*>())
        if (GetControlId(widget) == id)
            return widget;
    return nullptr;
}

class BatchEditScreens : public EditorScreens {
protected:
    void AdjustSeller(SUserInfo& info) override { info.UserType = 1; }

    // Five demo goods in the stock group; the last two have sale properties.
    void StoreDemoGoods() {
        const struct {
            const char16_t* title;
            double price;
        } goods[] = {
            {u"韩版宽松 纯棉短袖T恤 女 夏季新款", 59}, {u"雪纺碎花连衣裙 收腰显瘦 中长款", 159},
            {u"高腰阔腿牛仔裤 女 九分 显瘦", 129.9},   {u"真丝印花衬衫 长袖 通勤百搭", 268},
            {u"针织开衫 薄款 防晒外搭", 89.5},
        };
        IGoodsGroup* stock = user->GetStockGroup();
        int n = 0;
        for (const auto& g : goods) {
            SGoodsRecord record;
            record.Title = QString::fromUtf16(g.title);
            record.Price = g.price;
            record.AuctionType = QStringLiteral("b");
            record.CategoryId = test::kEditorCategory;
            record.Quantity = 20;
            stock->InsertGoods(record);
            if (++n > 3) {
                SSkuUnit sku;
                sku.GoodsId = record.ClientId;
                sku.Price = g.price;
                sku.Quantity = 5;
                sku.Properties = QStringLiteral("1627207:28320");
                user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
            }
        }
    }

    std::unique_ptr<CBatEditMainDlg> Open(batchedit::EOperation operation) {
        SBatchEditSource source;
        IGoodsGroup* stock = user->GetStockGroup();
        source.group = [stock] { return stock; };
        source.positions = [] { return std::vector<int32_t>{0, 1, 2, 3, 4}; };
        return std::make_unique<CBatEditMainDlg>(operation, std::move(source));
    }

    static void Save(QWidget& window, const QString& name) {
        window.show();
        QApplication::processEvents();
        const QPixmap picture = window.grab();
        EXPECT_GE(picture.width(), 600) << name.toStdString();
        EXPECT_TRUE(picture.save(screens::ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
    }
};

TEST_F(BatchEditScreens, TitlePageAfterAPrefixPreview) {
    StoreDemoGoods();
    auto dialog = Open(batchedit::EOperation::Title);
    QWidget* page = dialog->Pages().front();
    BatchControl<QCheckBox>(page, CBatEditLikeStringPage::kPrefixCheckId)->setChecked(true);
    BatchControl<QLineEdit>(page, CBatEditLikeStringPage::kPrefixEditId)->setText(QStringLiteral("【包邮】"));
    dialog->Preview();
    Save(*dialog, QStringLiteral("batchedit_title"));
}

TEST_F(BatchEditScreens, PricePageAfterAFormulaWithGoodsLeftOut) {
    StoreDemoGoods();
    auto dialog = Open(batchedit::EOperation::Price);
    ASSERT_EQ(dialog->WorkingGoods().size(), 3u);
    QWidget* page = dialog->Pages().front();
    BatchControl<QRadioButton>(page, CBatEditLikePricePage::kFormulaRadioId)->setChecked(true);
    auto* combo = BatchControl<QComboBox>(page, CBatEditLikePricePage::kOperatorComboId);
    combo->setCurrentIndex(combo->findData(3));
    BatchControl<QLineEdit>(page, CBatEditLikePricePage::kOperandEditId)->setText(QStringLiteral("0.9"));
    dialog->Preview();
    Save(*dialog, QStringLiteral("batchedit_price"));
}

// A small seller without the consumer-protection agreement: the option pages remind it to sign.
class BatchOptionScreens : public BatchEditScreens {
protected:
    void AdjustSeller(SUserInfo& info) override {
        info.UserType = 0;
        info.Is_Service_W_Shop = 0;
    }
};

TEST_F(BatchOptionScreens, StuffStatusPageWithTheReminderAfterAPreview) {
    StoreDemoGoods();
    auto dialog = Open(batchedit::EOperation::StuffStatus);
    QWidget* page = dialog->Pages().front();
    EXPECT_FALSE(BatchControl<QLabel>(page, CBatEditLikeOptionPage::kReminderLabelId)->isHidden());
    auto* combo = BatchControl<QComboBox>(page, CBatEditLikeOptionPage::kOptionComboId);
    // As the seller's choice does: the page tells the dialog, which offers Save.
    combo->setCurrentIndex(combo->findData(1));
    emit combo->activated(combo->currentIndex());
    dialog->Preview();
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    Save(*dialog, QStringLiteral("batchedit_stuffstatus"));
}

TEST_F(BatchEditScreens, QuantityPageNotingTheGoodsWithSaleProperties) {
    StoreDemoGoods();
    auto dialog = Open(batchedit::EOperation::Quantity);
    ASSERT_EQ(dialog->WorkingGoods().size(), 3u);
    QWidget* page = dialog->Pages().front();
    EXPECT_FALSE(BatchControl<QLabel>(page, CBatEditQuantityPage::kNoteLabelId)->text().isEmpty());
    auto* quantity = BatchControl<QLineEdit>(page, CBatEditQuantityPage::kQuantityEditId);
    quantity->setText(QStringLiteral("50"));
    emit quantity->textEdited(quantity->text());
    dialog->Preview();
    EXPECT_TRUE(dialog->SaveButton()->isEnabled());
    Save(*dialog, QStringLiteral("batchedit_quantity"));
}

}  // namespace
