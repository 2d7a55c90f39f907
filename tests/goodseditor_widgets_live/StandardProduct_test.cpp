// The goods editor's use of a standard product against the stand-in: the property editor's download
// button reaches the editor, the basic data page downloads the product of the key values and fills an
// empty title and a zero price from it, the sale-properties tab ticks the product's sale values, and a
// product that is not applied (a mall seller's unusable one) fills nothing; Save gives an empty description
// the one of the relation the property editor applied.

#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/MoneyEdit.h"
#include "app/widgets/PropertyBizWnd.h"
#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "goodseditor/widgets/EditGoodsStoragePage.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

constexpr int64_t kProductCategory = 500103;
constexpr int kProductTitleId = 1010;
constexpr int kProductPriceId = 1029;

class EditorStandardProductTest : public live::DataServiceTest {
protected:
    void SetUp() override {
        live::DataServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadCategoryForMallSeller(kProductCategory);
    }

    // A goods of the headphone category with the brand 星河 and the model value given.
    void StoreHeadphones(int32_t modelValue, const QString& title, double price,
                         const QString& description = QString()) {
        SGoodsRecord goods;
        goods.Description = description;
        goods.CategoryId = kProductCategory;
        goods.Title = title;
        goods.Price = price;
        goods.AuctionType = QStringLiteral("b");
        QByteArray keys;
        for (const auto& [pid, vid] : {std::pair{20000, 3050001}, std::pair{21541, modelValue}}) {
            char record[8];
            qToLittleEndian<int32_t>(pid, record);
            qToLittleEndian<int32_t>(vid, record + 4);
            keys.append(record, 8);
        }
        goods.SetPropertiesBytes(keys);
        user->GetStockGroup()->InsertGoods(goods);
    }

    std::unique_ptr<CEditGoodsDlg> Editor() {
        SGoodsEditorSource source;
        IGoodsGroup* stock = user->GetStockGroup();
        source.group = [stock] { return stock; };
        source.positions = [] { return std::vector<int32_t>{0}; };
        return std::make_unique<CEditGoodsDlg>(std::move(source));
    }

    template <typename Widget>
    static Widget* BasicControl(CEditGoodsDlg& editor, int id) {
        for (Widget* widget : editor.GetBasicPage()->findChildren<Widget*>()) {
            if (GetControlId(widget) == id)
                return widget;
        }
        return nullptr;
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(EditorStandardProductTest, TheDownloadButtonFillsOnlyTheEmptyTitleAndTheZeroPriceAndTicksTheSaleValues) {
    const struct {
        const char* name;
        int32_t modelValue;
        QString title;
        double price;
        QString expectedTitle;
        QString expectedPrice;
        int skuRows;
        int boxes;  // the mall seller's question when the product is not applied
    } cases[] = {
        {"empty fields", 3055001, QString(), 0.0, QStringLiteral("星河 H1 降噪耳机"), QStringLiteral("199.00"), 2, 0},
        {"fields of its own", 3055001, QStringLiteral("自己的标题"), 88.0, QStringLiteral("自己的标题"),
         QStringLiteral("88.00"), 2, 0},
        {"an unusable product", 3055002, QString(), 0.0, QString(), QStringLiteral("0.00"), 0, 1},
    };
    for (const auto& c : cases) {
        ui.messageBoxes.clear();
        StoreHeadphones(c.modelValue, c.title, c.price);
        auto editor = Editor();
        CPropertyBizWnd* properties = editor->GetBasicPage()->GetPropertyEditor();
        ASSERT_TRUE(properties->DownloadButton()->isEnabled()) << c.name;
        properties->DownloadButton()->click();
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << c.name << ": the progress dialog has closed";
        EXPECT_EQ(BasicControl<QComboBox>(*editor, kProductTitleId)->currentText(), c.expectedTitle) << c.name;
        EXPECT_EQ(BasicControl<CMoneyEdit>(*editor, kProductPriceId)->text(), c.expectedPrice) << c.name;
        EXPECT_EQ(editor->GetStoragePage()->SkuList()->rowCount(), c.skuRows) << c.name;
        EXPECT_EQ(ui.messageBoxes.size(), c.boxes) << c.name;
        editor.reset();
        user->GetStockGroup()->DeleteGoods({0});
    }
}

TEST_F(EditorStandardProductTest, SaveGivesAnEmptyDescriptionTheDescriptionOfTheAppliedRelation) {
    const QString described = QStringLiteral("<p>星河 H2 头戴耳机，舒适佩戴，长久续航</p>");
    SPropertyValueRelation relation;
    relation.CategoryId = kProductCategory;
    relation.SPUId = 880302;
    relation.Properties = QStringLiteral("20000:3050001;21541:3055002");
    relation.AffectedProperties = QStringLiteral("20021:3040103");
    relation.Description = described;
    Store().UpdateOrInsertPropertyValueRelation(relation);
    // Every goods of the key values takes it; the seller's own description stays.
    for (const QString& own :
         {QString(), QStringLiteral("<P>&nbsp;</P>"), QStringLiteral("<p>卖家自己写的宝贝描述</p>")}) {
        SCOPED_TRACE(own.toStdString());
        StoreHeadphones(3055002, QStringLiteral("头戴耳机"), 299.0, own);
        auto editor = Editor();
        ui.messageBoxAnswers = {EMsgAnswer::Yes};
        ASSERT_TRUE(editor->Save());
        std::vector<int64_t> rowIds;
        user->GetStockGroup()->GetRowIdsAtPositions({0}, rowIds);
        ASSERT_EQ(rowIds.size(), 1u);
        EXPECT_EQ(StoredGoods(rowIds[0]).Description, own.startsWith(QStringLiteral("<p>")) ? own : described);
        editor.reset();
        user->GetStockGroup()->DeleteGoods({0});
    }
}

}  // namespace
