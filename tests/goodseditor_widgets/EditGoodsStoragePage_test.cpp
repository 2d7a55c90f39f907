// The goods editor's property editor and sale-properties tab over a real member: the category's
// properties and sale values from its goods store, ticked values making the SKU rows, the rows making the
// goods quantity, value pictures within the member's quota and size, the tip on goods with sale values of
// their own, the category's description template, the product buttons at load, and Save writing the
// properties, the value pictures and the SKU rows with the goods in one transaction (or nothing, every
// file and row left as it was), its report naming what is incomplete.

#include "goodseditor/widgets/EditGoodsStoragePage.h"

#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/MoneyEdit.h"
#include "app/widgets/PictureEx.h"
#include "app/widgets/PropertyBizWnd.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/TextFormat.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "support/StoredGoods.h"
#include "support/TestRoot.h"
#include "support/widgets/SellerHands.h"
#include "tests/database/DamagedStorePages.h"
#include "tests/goodseditor_widgets/EditorSaveUnchanged.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QValidator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The property ids return in three forms: as pairs in the goods' blob, as text such as
// "1627207:11" in SKU rows and pictures, and as sale tabs. Size has the lower id but colour the
// lower sort order, so tabs and stored pairs come in different orders.
constexpr int32_t kSaleColour = 1627207;
constexpr int32_t kSaleSize = 20509;
constexpr int32_t kMaterial = 30;  // required, not a sale property
constexpr int kStorageQuantityId = 1034;
constexpr int kStoragePriceId = 1029;

// The 8-byte pairs of a property blob.
QByteArray SalePairsBlob(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    // Each pair takes eight bytes, the property id and then the value id, both little-endian. The
    // pair 30, 301 becomes 1E 00 00 00 2D 01 00 00. The order given is kept, and tests compare
    // whole blobs, so the same pairs in another order count as different.
    QByteArray blob;
    for (const auto& [propertyId, valueId] : pairs) {
        char entry[8];
        qToLittleEndian<int32_t>(propertyId, entry);
        qToLittleEndian<int32_t>(valueId, entry + 4);
        blob.append(entry, 8);
    }
    return blob;
}

class SalePagesTest : public test::EditorWindowTest {
protected:
    // The base SetUp has to run first: it makes the member that the seeding then writes to.
    void SetUp() override {
        EditorWindowTest::SetUp();
        test::SeedEditorReferenceData(*user);
    }

    // The T-shirt category gets colour (3 values, may be renamed) and size (3 values), both required sale
    // properties, and the required material; `features` are the category's features.
    void SeedSaleProperties(const QString& features = QString()) {
        // Writes the category, its properties and their values straight into the member's store.
        // It may be called again with other features, as the tests that run through several
        // categories' rules do.
        CUserDB& store = *user->GetUserDB();
        const CategoryRecord category{test::kEditorCategory, QStringLiteral("T恤"), test::kEditorTopCategory, 2,
                                      features};
        store.UpdateOrInsertCategory(category);
        store.UpdateFeatures(category);
        // Rename and picture rights go to the colour alone, so size serves throughout as the
        // counterexample. The sale flag separates material, which the property editor shows, from
        // colour and size, which get tabs of their own.
        const auto property = [&](int32_t id, const QString& name, int32_t sale, int32_t order) {
            CategoryPropertyRecord record;
            record.CategoryId = test::kEditorCategory;
            record.PropertyId = id;
            record.AliasName = name;
            record.SellProperty = sale;
            record.Required = 1;
            record.CustomerRename = id == kSaleColour ? 1 : 0;
            record.AllowPic = id == kSaleColour ? 1 : 0;
            record.SortOrder = order;
            store.UpdateOrInsertCategoryProperty(record);
        };
        // The sort order equals the value id, so a list shows values by rising id: colours 11, 12
        // and 13 stand in rows 0, 1 and 2. Tests address values by these row numbers.
        const auto value = [&](int32_t propertyId, int32_t id, const QString& name) {
            CategoryPropertyValueRecord record;
            record.CategoryId = test::kEditorCategory;
            record.PropertyId = propertyId;
            record.ValueId = id;
            record.ValueName = name;
            record.SortOrder = id;
            store.UpdateOrInsertCategoryPropertyValue(record);
        };
        property(kMaterial, QStringLiteral("材质"), 0, 1);
        property(kSaleColour, QStringLiteral("颜色"), 1, 2);
        property(kSaleSize, QStringLiteral("尺码"), 1, 3);
        value(kMaterial, 301, QStringLiteral("棉"));
        value(kMaterial, 302, QStringLiteral("麻"));
        value(kSaleColour, 11, QStringLiteral("红色"));
        value(kSaleColour, 12, QStringLiteral("蓝色"));
        value(kSaleColour, 13, QStringLiteral("黑色"));
        value(kSaleSize, 21, QStringLiteral("S"));
        value(kSaleSize, 22, QStringLiteral("M"));
        value(kSaleSize, 23, QStringLiteral("L"));
        // Comes last, after all rows are written, because the member has to read the categories
        // again to see what was put into the store behind it.
        user->ReloadCategories();
    }

    // A T-shirt whose properties are these pairs.
    QString StoreShirt(int seed, const std::vector<std::pair<int32_t, int32_t>>& pairs,
                       const std::function<void(SGoodsRecord&)>& change = {}) {
        // The common defaults are set first and the caller's change runs last, so a change may
        // override any of them, the price included. Aliases and typed-in properties are cleared so
        // that the goods holds no sale data beyond the pairs given.
        return StoreGoods(seed, [&](SGoodsRecord& goods) {
            goods.CategoryId = test::kEditorCategory;
            goods.SetPropertiesBytes(SalePairsBlob(pairs));
            goods.Properties_alias.clear();
            goods.InputPropIds.clear();
            goods.InputPropStr.clear();
            goods.Price = 60.0;
            if (change)
                change(goods);
        });
    }

    // Two colours and three sizes ticked, the material given.
    QString StoreSixSkuShirt(int seed, const std::function<void(SGoodsRecord&)>& change = {}) {
        // Two colours times three sizes give six SKU combinations. The goods is stored without SKU
        // rows; an editor builds them from the ticks.
        return StoreShirt(
            seed,
            {{kMaterial, 301}, {kSaleColour, 11}, {kSaleColour, 12}, {kSaleSize, 21}, {kSaleSize, 22}, {kSaleSize, 23}},
            change);
    }

    // The editor shown with its sale-properties tab current, so that cell editors open and close.
    std::unique_ptr<CEditGoodsDlg> ShownEditor(int32_t position = 0) {
        auto editor = Editor({position});
        // Shown first and then turned to the sale tab: the cell editors and the visibility checks
        // need the page to be really on screen.
        editor->show();
        editor->GetTabs()->setCurrentIndex(CEditGoodsDlg::kSaleTab);
        return editor;
    }

    // Types into a cell of a list as the seller does: the cell's editor opens, takes the text and closes
    // when the focus leaves it.
    static void TypeIntoCell(CListCtrlExt* list, int row, int column, const QString& text) {
        // Acts without the mouse. The FocusOut event is sent straight to the edit, so the text is
        // taken over even when the test window is not the active one. An ASSERT here leaves just
        // this helper, and the test goes on after the failure.
        ASSERT_TRUE(list->OpenCellEditor(row, column)) << row << "," << column;
        CEditEx* edit = list->GetEdit();
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }

    static QStringList Column(const QTableWidget* list, int column) {
        // A cell without an item reads as an empty text, so the result has one entry for each row
        // and can be compared with a list of the expected length.
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << (list->item(row, column) ? list->item(row, column)->text() : QString());
        return texts;
    }

    std::vector<SSkuUnit> StoredSkus(const QString& clientId) {
        // Reads the rows back from the store and not from the editor, so a Save that changed only
        // the page would not pass.
        std::vector<SSkuUnit> skus;
        user->GetUserDB()->GetSkuUnitsByGoodsId(clientId, skus);
        return skus;
    }

    QLineEdit* Quantity(CEditGoodsDlg& editor) { return Control<QLineEdit>(editor.GetBasicPage(), kStorageQuantityId); }

    // The member may give `quota` values of a property a picture of at most `sizeKb` kilobytes.
    void AllowValuePictures(int32_t quota, int32_t sizeKb) {
        // Copies the user info, sets the quota and the size and writes it back. The tests call it
        // before opening the editor, whose picture column depends on both the quota and the
        // category's leave.
        SUserInfo info = user->GetUserInfo();
        info.SkuPicCount = quota;
        info.SkuPicSize = sizeKb;
        user->SetUserInfo(info);
    }

    // A PNG file of exactly `size` bytes in a folder of the test (bytes after the picture's end do not
    // change what it shows); `shade` makes pictures of the same size differ.
    static QString SalePictureFile(const QString& name, qint64 size, int shade = 0) {
        // Encodes a small picture and fills the file up with zero bytes to the wanted size. The
        // size must not be below the length of the encoded picture, or the file would come out
        // longer than asked. The shade is a colour part, so it has to lie between 0 and 255.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(200, shade, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Every call makes a folder of its own, so files of the same name do not overwrite one
        // another.
        const QString path = QDir(test::NewTempFolder()).filePath(name);
        test::WriteBytes(path, bytes + QByteArray(size - bytes.size(), '\0'));
        return path;
    }

    // A value picture of the goods as the store holds it, with its file in the member's picture folder.
    void StoreValuePictureRow(const QString& goodsId, int32_t valueId, const QString& name) {
        // Prepares both halves of a stored value picture, the row and the file, under the same
        // name. The value is tied in through the properties text, for example "1627207:12" for
        // blue, and the value id also serves as the shade, so the files differ in content.
        SPicUnit picture;
        picture.GoodsId = goodsId;
        picture.PicClientId = QStringLiteral("V%1").arg(valueId);
        picture.Type = 1;
        picture.Properties = QStringLiteral("%1:%2").arg(kSaleColour).arg(valueId);
        picture.Name = name;
        picture.ImgStatus = 2;
        user->GetUserDB()->UpdateOrInsertPicUnit(picture);
        QFile::copy(SalePictureFile(name + QStringLiteral(".png"), 300, valueId),
                    GetGoodsPictureFile(user->GetNick(), name));
    }

    // The goods' value pictures as stored: value id -> (name, ImgStatus).
    std::map<int32_t, std::pair<QString, int32_t>> StoredValuePictures(const QString& goodsId) {
        // Keeps the pictures of type 1 and takes the value id from behind the colon, so
        // "1627207:12" gives the key 12. With two pictures for one value the later one read would
        // stand, so a test that counts values also asserts the map's size.
        std::vector<SPicUnit> pictures;
        user->GetUserDB()->GetPicUnitProperty(goodsId, pictures);
        std::map<int32_t, std::pair<QString, int32_t>> byValue;
        for (const SPicUnit& picture : pictures) {
            if (picture.Type == 1)
                byValue[picture.Properties.section(u':', 1).toInt()] = {picture.Name, picture.ImgStatus};
        }
        return byValue;
    }

    bool PictureFileExists(const QString& name) const {
        return QFile::exists(GetGoodsPictureFile(user->GetNick(), name));
    }
};

// The plain reference data give this category no sale properties, since SeedSaleProperties is not
// called. The quantity then stays the seller's own field, open and showing the stored 13, where a
// goods with SKU rows would show their sum.
TEST_F(SalePagesTest, ACategoryWithoutSalePropertiesShowsOnlyItsLabelAndLeavesTheQuantityToTheSeller) {
    StoreGoods(1, [](SGoodsRecord& goods) { goods.CategoryId = test::kEditorCategory; });
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetControlId(page->NoSalePropertiesLabel()), 1194);
    EXPECT_TRUE(page->NoSalePropertiesLabel()->isVisible());
    EXPECT_EQ(page->NoSalePropertiesLabel()->text(), QStringLiteral("您当前选择的类目没有销售属性"));
    EXPECT_FALSE(page->Tabs()->isVisible());
    EXPECT_EQ(page->SkuList()->columnCount(), 0);
    EXPECT_EQ(page->SkuList()->rowCount(), 0);
    EXPECT_TRUE(Quantity(*editor)->isEnabled());
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("13"));
}

// Follows one goods through the whole page: ticks make rows, rows make the quantity, Save stores
// both. A further tick then widens the table and a second Save follows, so the blob is checked
// once with unchanged pairs and once with changed ones.
TEST_F(SalePagesTest, TwoByThreeValuesGiveSixRowsWhoseQuantitiesMakeTheGoodsQuantityAndSaveStoresThemAll) {
    SeedSaleProperties();
    const QString id = StoreSixSkuShirt(1);
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    ASSERT_EQ(page->InfoPages().size(), 2u);
    EXPECT_EQ(page->Tabs()->tabText(0), QStringLiteral("颜色*"));
    EXPECT_EQ(page->Tabs()->tabText(1), QStringLiteral("尺码*"));
    CListCtrlExt* skus = page->SkuList();
    ASSERT_EQ(skus->rowCount(), 6);
    const CSkuTableModel& table = page->SkuTable();
    ASSERT_TRUE(table.HasPriceColumn());
    // No SKU rows are stored yet, so the new rows take the goods' price of 60.00 as their start
    // value.
    EXPECT_EQ(Column(skus, table.PriceColumn()), QStringList(6, QStringLiteral("60.00")));

    // Quantities 1 to 6 add up to 21, the number expected in the goods' field. That field is shut
    // while rows exist, because typing there would contradict the sum.
    for (int row = 0; row < 6; ++row)
        TypeIntoCell(skus, row, table.QuantityColumn(), QString::number(row + 1));
    TypeIntoCell(skus, 4, table.OuterIdColumn(), QStringLiteral("TX-M"));
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("21"));
    EXPECT_FALSE(Quantity(*editor)->isEnabled());

    // The property editor shows the goods' material among the other properties.
    CPropertyBizWnd* properties = editor->GetBasicPage()->GetPropertyEditor();
    ASSERT_NE(properties, nullptr);
    QStringList names;
    // The properties are split over two trees, and either may hold the material, so both are
    // gathered. Colour must be in neither, as it is chosen on its sale tab.
    for (QTreeWidget* tree : {properties->KeyTreeWidget(), properties->OtherTreeWidget()})
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            names << (*it)->text(0);
    EXPECT_TRUE(names.join(u' ').contains(QStringLiteral("材质"))) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.join(u' ').contains(QStringLiteral("颜色"))) << names.join(u' ').toStdString();

    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
    const SGoodsRecord stored = Stored(id);
    EXPECT_EQ(stored.Quantity, 21);
    // The same pairs: the blob as the goods held it.
    EXPECT_EQ(stored.PropertiesBytes(), SalePairsBlob({{kMaterial, 301},
                                                       {kSaleColour, 11},
                                                       {kSaleColour, 12},
                                                       {kSaleSize, 21},
                                                       {kSaleSize, 22},
                                                       {kSaleSize, 23}}));
    const std::vector<SSkuUnit> rows = StoredSkus(id);
    ASSERT_EQ(rows.size(), 6u);
    int64_t total = 0;
    int withCode = 0;
    for (const SSkuUnit& sku : rows) {
        total += sku.Quantity;
        withCode += sku.Outcode == QStringLiteral("TX-M") ? 1 : 0;
    }
    // The rows come back from the store in an order the test does not rely on, so it compares the
    // sum of quantities and the number of rows with the outer id.
    EXPECT_EQ(total, 21);
    EXPECT_EQ(withCode, 1);

    // Ticking the third colour adds its three sizes, each with no quantity yet.
    QTableWidget* colours = page->InfoPages()[0]->ValueList();
    colours->item(2, CEditGoodsStorageInfoPage::kNameColumn)->setCheckState(Qt::Checked);
    // Three colours times three sizes make nine rows. The six old rows keep their quantities and
    // the three new ones have none, so the sum stays 21.
    EXPECT_EQ(skus->rowCount(), 9);
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("21"));
    // Other pairs: the property editor's, then the sale pairs by property.
    ASSERT_TRUE(editor->Save());
    // Changed pairs are written anew: the material first, then the sale pairs by rising property
    // id. Size, 20509, therefore comes before colour, 1627207, although colour is the first tab.
    EXPECT_EQ(Stored(id).PropertiesBytes(), SalePairsBlob({{kMaterial, 301},
                                                           {kSaleSize, 21},
                                                           {kSaleSize, 22},
                                                           {kSaleSize, 23},
                                                           {kSaleColour, 11},
                                                           {kSaleColour, 12},
                                                           {kSaleColour, 13}}));
}

// Tries the limit of 999999 through the sum of two rows, then through a quantity already stored.
// In both ways the number is shown uncut and Save refuses it with the same text, and a number at
// the limit passes.
TEST_F(SalePagesTest, ASkuTotalBeyondTheMarketplacesLimitIsShownWholeAndSaveRefusesItNamingTheLimit) {
    SeedSaleProperties();
    struct Case {
        const char* first;  // the quantities typed into the first two rows; the others hold none
        const char* second;
        const char* total;
        bool refused;
    };
    // 999999 + 1 = 1000000 is the smallest refused total, and 999998 + 1 = 999999 the greatest
    // accepted one. The third row exceeds the limit with one cell alone.
    const Case cases[] = {{"999999", "1", "1000000", true},
                          {"600000", "650000", "1250000", true},
                          {"9999999", "0", "9999999", true},
                          {"999998", "1", "999999", false}};
    // The refusal is a heading followed by one numbered line. The expected text is built from the
    // same message table as the editor's, with number 1 and the limit 999999.
    const QString refusal =
        CEditGoodsDlg::kMarketRefusesHeading + FormatMessageText(&SMessageTexts::Err_BscEdt_QuantityLimit, {1, 999999});
    int32_t position = 0;
    for (const Case& c : cases) {
        const QString id = StoreSixSkuShirt(position + 1);
        // Goods of earlier cases stay in the group, so the position moves on with each case. The
        // seed above is taken before the increment: the second case is seed 2 at position 1.
        auto editor = ShownEditor(position++);
        CListCtrlExt* skus = editor->GetStoragePage()->SkuList();
        const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
        ASSERT_EQ(skus->rowCount(), 6) << c.total;
        TypeIntoCell(skus, 0, table.QuantityColumn(), QString::fromLatin1(c.first));
        TypeIntoCell(skus, 1, table.QuantityColumn(), QString::fromLatin1(c.second));
        EXPECT_EQ(Quantity(*editor)->text(), QString::fromLatin1(c.total));
        EXPECT_FALSE(Quantity(*editor)->isEnabled());

        // Refused, there is nothing to answer but OK, and nothing is written; whatever a Yes would have
        // done is not offered.
        const test::SStoredGoods before = test::ReadStoredGoods(*user->GetUserDB(), id);
        ui.messageBoxes.clear();
        // A Yes lies ready on purpose. If the refusal were an ordinary question, this answer would
        // let the Save go through, and the comparison with the snapshot would show it.
        ui.messageBoxAnswers = {EMsgAnswer::Yes};
        EXPECT_EQ(editor->Save(), !c.refused) << c.total;
        if (c.refused) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.total;
            EXPECT_EQ(ui.messageBoxes.front().text, refusal) << c.total;
            EXPECT_EQ(ui.messageBoxes.front().buttons, EMsgButtons::Ok) << c.total;
            EXPECT_EQ(test::StoredGoodsDifferences(before, test::ReadStoredGoods(*user->GetUserDB(), id)),
                      QStringList())
                << c.total;
            EXPECT_FALSE(editor->IsSaved()) << c.total;
        } else {
            // The report of what is incomplete may come (the SKU rows without a price), without the limit.
            for (const SMessageBox& box : ui.messageBoxes) {
                // For the accepted total a report may still come, but it has to be a question and
                // must not mention the limit.
                EXPECT_EQ(box.buttons, EMsgButtons::YesNo) << c.total << ": " << box.text.toStdString();
                EXPECT_FALSE(box.text.contains(QStringLiteral("999999"))) << c.total << ": " << box.text.toStdString();
            }
            int64_t total = 0;
            for (const SSkuUnit& sku : StoredSkus(id))
                total += sku.Quantity;
            EXPECT_EQ(total, 999999);
            EXPECT_EQ(Stored(id).Quantity, 999999);
        }
    }

    // A quantity stored beyond the limit is shown as it is and refused the same way until the seller
    // types one the marketplace takes (at most six digits).
    const QString plainId = StoreGoods(position + 1, [](SGoodsRecord& goods) {
        goods.CategoryId = test::kEditorCategory;
        goods.Quantity = 1250000;
    });
    auto plain = Editor({position});
    EXPECT_EQ(Quantity(*plain)->text(), QStringLiteral("1250000"));
    ui.messageBoxes.clear();
    EXPECT_FALSE(plain->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().text, refusal);
    EXPECT_EQ(Stored(plainId).Quantity, 1250000);
    const QValidator* typed = Quantity(*plain)->validator();
    ASSERT_NE(typed, nullptr);
    // The validator judges typing only: six digits pass, a seventh digit or a letter is refused at
    // once. The stored seven-digit value gets into the field all the same, since setText does not
    // ask the validator.
    for (const auto& [text, state] : {std::pair{"123456", QValidator::Acceptable},
                                      {"1234567", QValidator::Invalid},
                                      {"12a", QValidator::Invalid}}) {
        // validate() takes the text and the cursor position as changeable references, so both need
        // to be variables of their own.
        QString input = QString::fromLatin1(text);
        int at = int(input.size());
        EXPECT_EQ(typed->validate(input, at), state) << text;
    }
    Quantity(*plain)->setText(QStringLiteral("999999"));
    ui.messageBoxes.clear();
    EXPECT_TRUE(plain->Save());
    for (const SMessageBox& box : ui.messageBoxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("999999"))) << box.text.toStdString();
    EXPECT_EQ(Stored(plainId).Quantity, 999999);
}

// The ticks still give six rows, but for an auction they do not count: the quantity stays the
// stored 13 and open, and the rows and the sale tabs are shown shut.
TEST_F(SalePagesTest, AnAuctionKeepsItsQuantityEditableAndItsSalePropertiesShut) {
    SeedSaleProperties();
    StoreSixSkuShirt(1, [](SGoodsRecord& goods) { goods.AuctionType = QStringLiteral("a"); });
    auto editor = ShownEditor();
    EXPECT_EQ(editor->GetStoragePage()->SkuList()->rowCount(), 6);
    EXPECT_TRUE(Quantity(*editor)->isEnabled());
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("13"));
    EXPECT_FALSE(editor->GetStoragePage()->SkuList()->isEnabled());
    EXPECT_FALSE(editor->GetStoragePage()->Tabs()->isEnabled());
}

// The category's feature says that SKUs cost what the goods costs. The price column then falls
// away, and Save fills in each row's price from the goods' field.
TEST_F(SalePagesTest, ACategoryPricingSkusAtTheGoodsPriceHasNoPriceColumnAndSaveGivesEverySkuThatPrice) {
    SeedSaleProperties(QStringLiteral("sku_price:1"));
    const QString id = StoreSixSkuShirt(1);
    auto editor = ShownEditor();
    const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
    EXPECT_FALSE(table.HasPriceColumn());
    CListCtrlExt* skus = editor->GetStoragePage()->SkuList();
    ASSERT_EQ(skus->rowCount(), 6);
    // Four columns: the two sale properties, the quantity and the outer id. The price column would
    // be a fifth.
    EXPECT_EQ(skus->columnCount(), 4);
    for (int row = 0; row < 6; ++row)
        TypeIntoCell(skus, row, table.QuantityColumn(), QStringLiteral("2"));
    // Typed after the rows exist, so the new 88.50 has to reach rows that were built while the
    // goods still cost 60.00.
    Control<CMoneyEdit>(editor->GetBasicPage(), kStoragePriceId)->setText(QStringLiteral("88.50"));

    ASSERT_TRUE(editor->Save());
    const std::vector<SSkuUnit> rows = StoredSkus(id);
    ASSERT_EQ(rows.size(), 6u);
    for (const SSkuUnit& sku : rows)
        EXPECT_DOUBLE_EQ(sku.Price, 88.5);
    EXPECT_DOUBLE_EQ(Stored(id).Price, 88.5);
}

// Each case holds one flaw that the report must name. All are answered No, and the store is
// checked for being unchanged, with no SKU rows written.
TEST_F(SalePagesTest, SaveNamesUntickedRequiredPropertiesAndAGoodsPriceOutsideTheSkuPrices) {
    SeedSaleProperties();
    const QString& messages = CMainLanguage::BuiltIn().Messages.GoodInforHalfbaked;
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        std::vector<const char*> skuPrices;  // typed into the rows in turn
        QString expected;
    };
    // The goods costs 60.00. With rows at 70 and 80.5 it lies below the range, and the report
    // names both ends; with both rows at 45 there is no range, and another message names the
    // single price.
    const Case cases[] = {
        {"no size ticked, no material", {{kSaleColour, 11}}, {}, QStringLiteral("材质")},
        {"no size ticked", {{kMaterial, 301}, {kSaleColour, 11}}, {}, QStringLiteral("您还没有输入这些销售属性")},
        {"the prices differ",
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}},
         {"70", "80.5"},
         FormatMessageText(&SMessageTexts::Err_BscEdt_Range, {1, 70.0, 80.5})},
        {"one price",
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}},
         {"45", "45"},
         FormatMessageText(&SMessageTexts::Err_BscEdt_RangePrice, {1, 45.0})},
    };
    int seed = 1;
    for (const Case& c : cases) {
        ui.messageBoxes.clear();
        const QString id = StoreShirt(seed++, c.pairs);
        const SGoodsRecord before = Stored(id);
        auto editor = ShownEditor();
        const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
        CListCtrlExt* skus = editor->GetStoragePage()->SkuList();
        // Without a ticked size there are no rows, so the first two cases expect 0. The other two
        // have one colour and two sizes, two rows for two prices.
        ASSERT_EQ(size_t(skus->rowCount()), c.skuPrices.size()) << c.name;
        for (size_t row = 0; row < c.skuPrices.size(); ++row) {
            TypeIntoCell(skus, int(row), table.PriceColumn(), QString::fromLatin1(c.skuPrices[row]));
            TypeIntoCell(skus, int(row), table.QuantityColumn(), QStringLiteral("1"));
        }
        if (c.skuPrices.empty())
            Quantity(*editor)->setText(QStringLiteral("5"));
        ui.messageBoxAnswers = {EMsgAnswer::No};
        EXPECT_FALSE(editor->Save()) << c.name;
        ASSERT_EQ(ui.messageBoxes.size(), 1) << c.name;
        const QString& text = ui.messageBoxes.front().text;
        EXPECT_TRUE(text.startsWith(messages)) << c.name;
        EXPECT_TRUE(text.contains(c.expected)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(Stored(id).PropertiesBytes(), before.PropertiesBytes()) << c.name;
        EXPECT_TRUE(StoredSkus(id).empty()) << c.name;
        // The editor is closed before the goods is deleted. The next goods stored is then again
        // the one at position 0, which ShownEditor opens by default.
        editor.reset();
        stock->DeleteGoods({0});
    }
}

// Brings the page into a state with ticks but no rows, three sizes and no colour. Save must name
// the colour alone and leave the sizes ticked, so that the seller can go on from where he was.
TEST_F(SalePagesTest, ARefusedSaveChangesNothingOfThePageAndItsReportNamesOnlyWhatIsMissing) {
    SeedSaleProperties();
    const QString id =
        StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}, {kSaleSize, 23}});
    const SGoodsRecord before = Stored(id);
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    ASSERT_EQ(page->InfoPages().size(), 2u);
    QTableWidget* colours = page->InfoPages()[0]->ValueList();
    QTableWidget* sizes = page->InfoPages()[1]->ValueList();
    // Gives the row numbers of the ticked values. Comparing these lists also shows which value is
    // ticked, which a mere count would not.
    const auto ticked = [](QTableWidget* list) {
        QList<int> rows;
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, CEditGoodsStorageInfoPage::kNameColumn)->checkState() == Qt::Checked)
                rows << row;
        return rows;
    };
    ASSERT_EQ(page->SkuList()->rowCount(), 3);

    // Every colour unticked, the three sizes still ticked: no SKU rows.
    colours->item(0, CEditGoodsStorageInfoPage::kNameColumn)->setCheckState(Qt::Unchecked);
    // No colour times three sizes leaves no combination, so the last unticked colour empties the
    // table although the sizes keep their ticks.
    ASSERT_EQ(page->SkuList()->rowCount(), 0);
    Quantity(*editor)->setText(QStringLiteral("5"));

    // Twice: a refused Save leaves the page as the next Save finds it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ui.messageBoxes.clear();
        ui.messageBoxAnswers = {EMsgAnswer::No};
        EXPECT_FALSE(editor->Save()) << attempt;
        ASSERT_EQ(ui.messageBoxes.size(), 1) << attempt;
        const QString& text = ui.messageBoxes.front().text;
        EXPECT_TRUE(text.contains(QStringLiteral("您还没有输入这些销售属性: 颜色；"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("尺码"))) << text.toStdString();
        EXPECT_EQ(ticked(colours), QList<int>()) << attempt;
        EXPECT_EQ(ticked(sizes), (QList<int>{0, 1, 2})) << attempt;
        EXPECT_EQ(page->SkuList()->rowCount(), 0) << attempt;
    }
    EXPECT_EQ(Stored(id).PropertiesBytes(), before.PropertiesBytes());
    EXPECT_TRUE(StoredSkus(id).empty());

    // Ticking a colour again gives a row for each size still ticked, and Save then stores them.
    colours->item(1, CEditGoodsStorageInfoPage::kNameColumn)->setCheckState(Qt::Checked);
    // One colour times the three sizes that stayed ticked. It is blue now instead of red, so the
    // stored pairs differ from before and are written anew, sizes ahead of the colour.
    ASSERT_EQ(page->SkuList()->rowCount(), 3);
    EXPECT_EQ(Column(page->SkuList(), 0),
              (QStringList{QStringLiteral("蓝色"), QStringLiteral("蓝色"), QStringLiteral("蓝色")}));
    for (int row = 0; row < 3; ++row)
        TypeIntoCell(page->SkuList(), row, page->SkuTable().QuantityColumn(), QStringLiteral("2"));
    ui.messageBoxes.clear();
    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
    EXPECT_EQ(StoredSkus(id).size(), 3u);
    EXPECT_EQ(Stored(id).PropertiesBytes(),
              SalePairsBlob({{kMaterial, 301}, {kSaleSize, 21}, {kSaleSize, 22}, {kSaleSize, 23}, {kSaleColour, 12}}));
}

// The first editor saves six rows, so that there is something to lose. The second changes the
// title, one good row and one row the database refuses, and all three changes have to be undone
// together.
TEST_F(SalePagesTest, AFailingSkuWriteLeavesTheGoodsItsPicturesAndItsSkusAsTheyWere) {
    SeedSaleProperties();
    const QString id = StoreSixSkuShirt(1);
    auto first = ShownEditor();
    for (int row = 0; row < 6; ++row)
        TypeIntoCell(first->GetStoragePage()->SkuList(), row, first->GetStoragePage()->SkuTable().QuantityColumn(),
                     QStringLiteral("1"));
    ASSERT_TRUE(first->Save());
    first.reset();
    const SGoodsRecord before = Stored(id);
    const std::vector<SSkuUnit> skusBefore = StoredSkus(id);
    std::vector<SPicUnit> picturesBefore;
    user->GetUserDB()->GetPicUnitProperty(id, picturesBefore);

    // The trigger makes SQLite abort the insert of a row whose outer id is "boom". This brings
    // about a failure inside the running Save, after the page's own checks have passed.
    user->GetUserDB()->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_editor_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto editor = ShownEditor();
    const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
    CListCtrlExt* skus = editor->GetStoragePage()->SkuList();
    TypeIntoCell(skus, 0, table.QuantityColumn(), QStringLiteral("9"));
    // The refused row is the last one, so rows before it may already have been written when the
    // insert fails. Row 0 with its quantity of 9 shows whether they are taken back.
    TypeIntoCell(skus, 5, table.OuterIdColumn(), QStringLiteral("boom"));
    Control<QComboBox>(editor->GetBasicPage(), 1010)->setEditText(QStringLiteral("没有保存的标题"));

    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().buttons, EMsgButtons::Ok);
    const SGoodsRecord after = Stored(id);
    EXPECT_EQ(after.Title, before.Title);
    EXPECT_EQ(after.Quantity, before.Quantity);
    EXPECT_EQ(after.PropertiesBytes(), before.PropertiesBytes());
    const std::vector<SSkuUnit> skusAfter = StoredSkus(id);
    ASSERT_EQ(skusAfter.size(), skusBefore.size());
    // Compared by position: the sizes were asserted equal above, and both lists come from the same
    // read of the store.
    for (size_t i = 0; i < skusAfter.size(); ++i) {
        EXPECT_EQ(skusAfter[i].Properties, skusBefore[i].Properties);
        EXPECT_EQ(skusAfter[i].Quantity, skusBefore[i].Quantity);
        EXPECT_EQ(skusAfter[i].Outcode, skusBefore[i].Outcode);
    }
    std::vector<SPicUnit> picturesAfter;
    user->GetUserDB()->GetPicUnitProperty(id, picturesAfter);
    ASSERT_EQ(picturesAfter.size(), picturesBefore.size());
    EXPECT_FALSE(editor->IsSaved());
}

// The goods' SKU rows lie on a page that changed on the disk: the page names the failure where it would
// say the category has no sale properties, and Save is refused with it, writing nothing: the goods keeps
// the sale values and SKU rows it holds.
TEST_F(SalePagesTest, SalePropertiesThatCannotBeReadAreNamedAndASaveKeepsWhatTheGoodsHolds) {
    SeedSaleProperties();
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    SSkuUnit sku;
    sku.GoodsId = id;
    sku.Properties = QStringLiteral("1627207:11;20509:21");
    sku.Price = 60.0;
    sku.Quantity = 13;
    user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    const SGoodsRecord before = Stored(id);
    CUserDB& store = *user->GetUserDB();
    const std::vector<int64_t> pages = test::StorePagesOf(store, QStringLiteral("SkuUnit"), QStringLiteral("leaf"));
    // One small SKU row fits on a single leaf page, so changing this page spoils just the SKU
    // table's content. With more pages the test could hit one that the goods' row is not on.
    ASSERT_EQ(pages.size(), 1u);
    const int64_t pageSize = test::StorePageBytes(store);
    const QString path = store.GetDatabasePath();
    // Database pages count from 1, so page n starts at (n - 1) times the page size: page 5 of 4096
    // bytes begins at byte 16384.
    const qsizetype at = qsizetype((pages.front() - 1) * pageSize);
    // The store is closed before its file is read and changed. An open one could go on answering
    // from pages in memory, and the damage would not be noticed.
    user->CloseUserData();
    const QByteArray sound = test::ReadBytes(path).mid(at, qsizetype(pageSize));
    test::FlipBitInStorePage(pages.front(), pageSize, path);
    user->OpenUserData();
    // The user data was closed and opened again, so the stock group has to be fetched anew before
    // an editor is made on it; the same holds after the repair below.
    stock = user->GetStockGroup();

    const QString expected =
        FormatMessageText(&SMessageTexts::SalePropertiesUnreadable, {QString::fromUtf16(kDamagedStoreText)});
    {
        // The inner block ends the editor's life before the user data is closed again. The same
        // text is expected in two places, on the label of the page and within Save's box.
        auto editor = ShownEditor();
        CEditGoodsStoragePage* page = editor->GetStoragePage();
        EXPECT_TRUE(page->NoSalePropertiesLabel()->isVisible());
        EXPECT_EQ(page->NoSalePropertiesLabel()->text(), expected);
        EXPECT_FALSE(editor->Save());
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_TRUE(ui.messageBoxes.front().text.contains(expected)) << ui.messageBoxes.front().text.toStdString();
    }

    // The page's sound bytes back: the goods holds its sale values and its SKU row as before.
    user->CloseUserData();
    // Just the spoilt page is put back into the file, so everything else in it is as the refused
    // Save left it. A write by that Save would still be seen in the goods.
    QByteArray file = test::ReadBytes(path);
    file.replace(at, qsizetype(pageSize), sound);
    test::WriteBytes(path, file);
    user->OpenUserData();
    stock = user->GetStockGroup();
    EXPECT_EQ(Stored(id).PropertiesBytes(), before.PropertiesBytes());
    const std::vector<SSkuUnit> skus = StoredSkus(id);
    ASSERT_EQ(skus.size(), 1u);
    EXPECT_EQ(skus[0].Properties, sku.Properties);
    EXPECT_EQ(skus[0].Quantity, 13);
}

TEST_F(SalePagesTest, GoodsOfACategoryMissingFromTheReferenceDataKeepTheirPropertiesAndSkus) {
    // No properties are known for the category: nothing the editor cannot show may be lost by a Save.
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}}, [](SGoodsRecord& goods) {
        goods.Properties_alias = QStringLiteral("1627207:11:酒红");
    });
    // The goods gets an SKU row that matches its pairs, and an alias besides. The reference data
    // know neither property, so the page cannot show any of the three, and Save has to leave them
    // alone.
    SSkuUnit sku;
    sku.GoodsId = id;
    sku.Properties = QStringLiteral("1627207:11;20509:21");
    sku.Price = 60.0;
    sku.Quantity = 13;
    user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    const SGoodsRecord before = Stored(id);
    auto editor = ShownEditor();
    ASSERT_TRUE(editor->Save());
    const SGoodsRecord after = Stored(id);
    EXPECT_EQ(after.PropertiesBytes(), before.PropertiesBytes());
    EXPECT_EQ(after.Properties_alias, before.Properties_alias);
    EXPECT_EQ(StoredSkus(id).size(), 1u);
}

// Follows the link between a value's own name and its tick, which works in one direction: giving a
// name ticks the value, taking the name away does not untick it.
TEST_F(SalePagesTest, ANameGivenToAnUntickedValueTicksItAndClearingTheNameKeepsItTicked) {
    SeedSaleProperties();
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    CListCtrlExt* colours = page->InfoPages()[0]->ValueList();
    ASSERT_EQ(colours->columnCount(), 2);
    ASSERT_EQ(page->SkuList()->rowCount(), 1);

    // Row 1 is blue, which is not ticked. The name is typed with blanks around it and must come
    // out trimmed in the list, in the SKU rows and in the stored alias.
    TypeIntoCell(colours, 1, CEditGoodsStorageInfoPage::kAliasColumn, QStringLiteral("  酒红  "));
    EXPECT_EQ(colours->item(1, CEditGoodsStorageInfoPage::kAliasColumn)->text(), QStringLiteral("酒红"));
    EXPECT_EQ(colours->item(1, CEditGoodsStorageInfoPage::kNameColumn)->checkState(), Qt::Checked);
    ASSERT_EQ(page->SkuList()->rowCount(), 2);
    EXPECT_TRUE(Column(page->SkuList(), 0).contains(QStringLiteral("酒红")));
    TypeIntoCell(page->SkuList(), 0, page->SkuTable().QuantityColumn(), QStringLiteral("3"));
    TypeIntoCell(page->SkuList(), 1, page->SkuTable().QuantityColumn(), QStringLiteral("4"));
    ASSERT_TRUE(editor->Save());
    // An alias is stored as property, value and name with colons between. Red keeps its listed
    // name and gets no entry.
    EXPECT_EQ(Stored(id).Properties_alias, QStringLiteral("1627207:12:酒红"));

    TypeIntoCell(colours, 1, CEditGoodsStorageInfoPage::kAliasColumn, QString());
    EXPECT_EQ(colours->item(1, CEditGoodsStorageInfoPage::kNameColumn)->checkState(), Qt::Checked);
    EXPECT_EQ(page->SkuList()->rowCount(), 2);
    // Sizes may not be renamed.
    EXPECT_EQ(page->InfoPages()[1]->ValueList()->columnCount(), 1);
}

// Two conditions have to meet: the category allows pictures for the property, and the member has a
// quota above 0. Size fails the first in all cases, and colour fails the second with quota 0.
TEST_F(SalePagesTest, ValuePicturesNeedTheCategorysLeaveAndTheMembersQuota) {
    SeedSaleProperties();
    StoreSixSkuShirt(1);
    struct Case {
        int32_t quota;
        bool colourPictures;  // the colour allows pictures, the size never
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        AllowValuePictures(c.quota, 50);
        auto editor = ShownEditor();
        const std::vector<CEditGoodsStorageInfoPage*>& pages = editor->GetStoragePage()->InfoPages();
        ASSERT_EQ(pages.size(), 2u);
        editor->GetStoragePage()->Tabs()->setCurrentIndex(0);
        CEditGoodsStorageInfoPage* colours = pages[0];
        EXPECT_EQ(colours->PicturesShown(), c.colourPictures) << c.quota;
        // Name and alias make two columns, the picture adds a third. The buttons and the preview
        // follow the same condition as the column.
        EXPECT_EQ(colours->ValueList()->columnCount(), c.colourPictures ? 3 : 2) << c.quota;
        for (QPushButton* button :
             {colours->LocalPictureButton(), colours->SpacePictureButton(), colours->DeletePictureButton()})
            EXPECT_EQ(button->isVisible(), c.colourPictures) << c.quota;
        EXPECT_EQ(colours->Picture()->isVisible(), c.colourPictures) << c.quota;
        if (c.colourPictures) {
            EXPECT_EQ(colours->ValueList()->horizontalHeaderItem(colours->PictureColumn())->text(),
                      QStringLiteral("图片"));
        }
        EXPECT_FALSE(pages[1]->PicturesShown()) << c.quota;
        EXPECT_EQ(pages[1]->ValueList()->columnCount(), 1) << c.quota;
    }
}

// The quota is one picture and the size 1 KB, so that a single file reaches either limit. The
// steps build on each other: refusal, taking, quota reached, replacing, and deleting with and
// without consent.
TEST_F(SalePagesTest, AValuePictureIsTakenWithinTheSizeAndTheQuotaTicksItsValueAndIsDeletedOnlyWhenConfirmed) {
    SeedSaleProperties();
    StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    AllowValuePictures(1, 1);
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    CEditGoodsStorageInfoPage* colours = page->InfoPages()[0];
    CListCtrlExt* list = colours->ValueList();
    const int pictureColumn = colours->PictureColumn();
    ASSERT_EQ(pictureColumn, 2);
    ASSERT_EQ(page->SkuList()->rowCount(), 1);

    // One byte over the member's size is refused with its box.
    colours->SelectRow(2);
    EXPECT_FALSE(colours->TakeLocalPicture(SalePictureFile(QStringLiteral("大.png"), 1025)));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("上传至图片空间的图片大小不能超过 1 KB"));
    EXPECT_EQ(ui.messageBoxes[0].caption, CMainLanguage::BuiltIn().Strings.TxtDescr_MainPage_MainAppName);
    EXPECT_EQ(colours->PictureCount(), 0);
    EXPECT_TRUE(colours->Picture()->Surface().isNull());
    // A file that is no picture is not taken either.
    const QString text = QDir(test::NewTempFolder()).filePath(QStringLiteral("说明.png"));
    test::WriteBytes(text, "not a picture");
    // The name ends in .png but the content is text, so the file's content has to be what decides.
    EXPECT_FALSE(colours->TakeLocalPicture(text));

    // Exactly the size: taken, shown, marked and ticked, so the black value gets its SKU row.
    const QString black = SalePictureFile(QStringLiteral("黑色.png"), 1024);
    // 1024 bytes are exactly 1 KB and still pass, where 1025 did not. Taking the picture ticks
    // black, and with one size the table grows from one row to two.
    EXPECT_TRUE(colours->TakeLocalPicture(black));
    EXPECT_EQ(list->item(2, pictureColumn)->text(), QStringLiteral("有"));
    EXPECT_EQ(list->item(2, CEditGoodsStorageInfoPage::kNameColumn)->checkState(), Qt::Checked);
    EXPECT_EQ(colours->PictureCount(), 1);
    EXPECT_FALSE(colours->Picture()->Surface().isNull());
    EXPECT_EQ(page->SkuList()->rowCount(), 2);

    // The quota is reached: another value asks for none, and no file dialog opens.
    ui.messageBoxes.clear();
    colours->SelectRow(1);
    // The preview follows the selected row, so it is empty for blue while black keeps its picture.
    EXPECT_TRUE(colours->Picture()->Surface().isNull());
    colours->ChooseLocalPicture();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("宝贝图片张数超过限制！"));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
    EXPECT_TRUE(ui.fileDialogs.isEmpty());
    EXPECT_EQ(list->item(1, pictureColumn)->text(), QString());

    // The value that has one may change it through the file dialog.
    colours->SelectRow(2);
    EXPECT_FALSE(colours->Picture()->Surface().isNull());
    ui.fileDialogAnswers.push_back({SalePictureFile(QStringLiteral("黑色2.png"), 900, 90)});
    colours->ChooseLocalPicture();
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    EXPECT_TRUE(ui.fileDialogs[0].fileMustExist);
    EXPECT_EQ(colours->PictureCount(), 1);

    // Deleting asks first: Cancel keeps the picture, OK removes it and frees the quota.
    ui.messageBoxes.clear();
    // The answers are used up in turn: the first deletion meets Cancel, the second OK.
    ui.messageBoxAnswers = {EMsgAnswer::Cancel, EMsgAnswer::Ok};
    colours->DeletePicture();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("是否确定删除图片？"));
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::OkCancel);
    EXPECT_EQ(colours->PictureCount(), 1);
    colours->DeletePicture();
    EXPECT_EQ(colours->PictureCount(), 0);
    EXPECT_EQ(list->item(2, pictureColumn)->text(), QString());
    EXPECT_TRUE(colours->Picture()->Surface().isNull());
    // Still ticked: the value stays offered without its picture.
    EXPECT_EQ(list->item(2, CEditGoodsStorageInfoPage::kNameColumn)->checkState(), Qt::Checked);
}

// All kinds of picture change at once are put into one Save that fails and one that succeeds: red
// is replaced, blue deleted, black added. The rows and the files must move together, so both are
// checked after each Save.
TEST_F(SalePagesTest, SaveWritesTheValuePicturesWithTheGoodsAndAFailedSaveLeavesEveryFileAndRowAsItWas) {
    SeedSaleProperties();
    AllowValuePictures(3, 50);
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleColour, 12}, {kSaleSize, 21}});
    StoreValuePictureRow(id, 11, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa11"));
    StoreValuePictureRow(id, 12, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa12"));
    const auto before = StoredValuePictures(id);
    ASSERT_EQ(before.size(), 2u);
    // The same kind of database trigger as for the SKU test: a row with the outer id "boom" makes
    // the Save fail after its checks.
    user->GetUserDB()->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_editor_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    CEditGoodsStorageInfoPage* colours = page->InfoPages()[0];
    EXPECT_EQ(colours->PictureCount(), 2);
    // Red gets a new picture, blue loses its own, black gets one.
    const QString red = SalePictureFile(QStringLiteral("红.png"), 2000, 1);
    const QString black = SalePictureFile(QStringLiteral("黑.png"), 2000, 3);
    colours->SelectRow(0);
    ASSERT_TRUE(colours->TakeLocalPicture(red));
    colours->SelectRow(1);
    ui.messageBoxAnswers = {EMsgAnswer::Ok};
    colours->DeletePicture();
    colours->SelectRow(2);
    ASSERT_TRUE(colours->TakeLocalPicture(black));
    const CSkuTableModel& table = page->SkuTable();
    // The three colours with the single size give three rows. Blue stays ticked although its
    // picture was deleted, and black was ticked by getting one.
    ASSERT_EQ(page->SkuList()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        TypeIntoCell(page->SkuList(), row, table.QuantityColumn(), QStringLiteral("1"));
    TypeIntoCell(page->SkuList(), 2, table.OuterIdColumn(), QStringLiteral("boom"));

    ui.messageBoxes.clear();
    EXPECT_FALSE(editor->Save());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::Ok);
    // After the failure the old rows and both old files are still there, and neither of the new
    // files is left behind in the member's folder.
    EXPECT_EQ(StoredValuePictures(id), before);
    EXPECT_TRUE(PictureFileExists(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa11")));
    EXPECT_TRUE(PictureFileExists(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa12")));
    EXPECT_FALSE(PictureFileExists(GetFileMD5(red)));
    EXPECT_FALSE(PictureFileExists(GetFileMD5(black)));
    EXPECT_TRUE(StoredSkus(id).empty());

    // The seller's pictures are still there to save once the row is accepted.
    TypeIntoCell(page->SkuList(), 2, table.OuterIdColumn(), QStringLiteral("TX-L"));
    ui.messageBoxes.clear();
    ASSERT_TRUE(editor->Save());
    const auto after = StoredValuePictures(id);
    ASSERT_EQ(after.size(), 2u);
    // A saved picture is named by the MD5 of its file, which links the row to the file on disk.
    // The entries now belong to values 11 and 13; blue, 12, has none.
    EXPECT_EQ(after.at(11), std::make_pair(GetFileMD5(red), 2));
    EXPECT_EQ(after.at(13), std::make_pair(GetFileMD5(black), 2));
    EXPECT_TRUE(PictureFileExists(GetFileMD5(red)));
    EXPECT_TRUE(PictureFileExists(GetFileMD5(black)));
    EXPECT_FALSE(PictureFileExists(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa11")));
    EXPECT_FALSE(PictureFileExists(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa12")));
    EXPECT_EQ(StoredSkus(id).size(), 3u);
    // A second Save finds nothing new to take in.
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(StoredValuePictures(id), after);
}

// The file is taken while it exists and removed before Save, so the editor first finds out when it
// copies the file. The goods' new title must not be stored either.
TEST_F(SalePagesTest, AChosenValuePictureThatWentAwayIsNamedAndNothingIsSaved) {
    SeedSaleProperties();
    AllowValuePictures(3, 50);
    const QString id = StoreSixSkuShirt(1);
    const SGoodsRecord before = Stored(id);
    auto editor = ShownEditor();
    CEditGoodsStorageInfoPage* colours = editor->GetStoragePage()->InfoPages()[0];
    const QString gone = SalePictureFile(QStringLiteral("会删除.png"), 600);
    colours->SelectRow(0);
    ASSERT_TRUE(colours->TakeLocalPicture(gone));
    QFile::remove(gone);
    Control<QComboBox>(editor->GetBasicPage(), 1010)->setEditText(QStringLiteral("没有保存的标题"));
    ui.messageBoxes.clear();
    EXPECT_FALSE(editor->Save());
    // The report of what is incomplete (answered Yes), then the failure.
    ASSERT_FALSE(ui.messageBoxes.isEmpty());
    // The last box is the one to look at, since the report of incomplete data may come ahead of
    // it. It names the full path of the file.
    EXPECT_EQ(ui.messageBoxes.back().text, FormatMessageText(&SMessageTexts::EditSaveFileMissing, {gone}));
    EXPECT_EQ(Stored(id).Title, before.Title);
    EXPECT_TRUE(StoredValuePictures(id).empty());
}

// An SKU row whose first pair is not one of the category's marks the goods as having sale values
// of its own. The value lists then lose their check boxes, and a click explains why.
TEST_F(SalePagesTest, GoodsWithSaleValuesOfTheirOwnShowNoCheckBoxesAndTheTipOnEveryClick) {
    SeedSaleProperties();
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    SSkuUnit sku;
    sku.GoodsId = id;
    sku.Properties = QStringLiteral("-1:-11;20509:21");
    sku.Quantity = 2;
    user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
    auto editor = ShownEditor();
    CEditGoodsStorageInfoPage* colours = editor->GetStoragePage()->InfoPages()[0];
    QTableWidget* list = colours->ValueList();
    ASSERT_GT(list->rowCount(), 1);
    for (int row = 0; row < list->rowCount(); ++row)
        EXPECT_FALSE(
            list->item(row, CEditGoodsStorageInfoPage::kNameColumn)->flags().testFlag(Qt::ItemIsUserCheckable));
    // The signal is emitted directly in place of a mouse click. Two clicks must give two tips, so
    // the tip is not limited to the first time.
    emit list->cellClicked(1, 0);
    emit list->cellClicked(0, 0);
    ASSERT_EQ(ui.balloons.size(), 2);
    for (const SBalloonTip& tip : ui.balloons) {
        EXPECT_EQ(tip.text, CEditGoodsStorageInfoPage::kCustomValuesTip);
        EXPECT_EQ(tip.control, list);
    }
    // Goods of ordinary values hear no tip.
    editor.reset();
    // The tips are cleared and a goods with listed values takes the first one's place, so the tip
    // is shown to depend on the goods and not on the category.
    ui.balloons.clear();
    stock->DeleteGoods({0});
    StoreShirt(2, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    auto ordinary = ShownEditor();
    emit ordinary->GetStoragePage()->InfoPages()[0]->ValueList()->cellClicked(1, 0);
    EXPECT_TRUE(ui.balloons.isEmpty());
}

// The template path is found in the category's features and handed on to the description page. It
// has to be there after loading and has to go when the seller turns to a category without one.
TEST_F(SalePagesTest, TheCategorysDescriptionTemplateReachesTheDescriptionPageAlsoAfterACategoryChange) {
    SeedSaleProperties(QStringLiteral("desc_guide_c:desc/50010850.html"));
    StoreSixSkuShirt(1);
    auto editor = ShownEditor();
    auto* page = editor->findChild<CEditGoodsDescPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TemplatePath(), QStringLiteral("desc/50010850.html"));

    // The dress category has no template.
    auto* category = Control<QComboBox>(editor->GetBasicPage(), 1012);
    // Adding an entry does not count as a choice, so activated is emitted by hand with the new
    // entry's index, the last one.
    category->addItem(QStringLiteral("女装/女士精品>>连衣裙"), QVariant::fromValue(test::kEditorFeatureCategory));
    emit category->activated(category->count() - 1);
    EXPECT_EQ(page->TemplatePath(), QString());
    EXPECT_TRUE(editor->GetStoragePage()->NoSalePropertiesLabel()->isVisibleTo(editor->GetStoragePage()));
}

// One editor is turned from a goods with key properties to selections without usable ones. The
// buttons must go off again each time and not keep the state of the goods before.
TEST_F(SalePagesTest, TheProductButtonsAreOffAtEveryLoadUntilTheGoodsOwnKeyPropertiesAreShown) {
    SeedSaleProperties();
    // A key brand for the T-shirts.
    CategoryPropertyRecord brand;
    brand.CategoryId = test::kEditorCategory;
    brand.PropertyId = 20000;
    brand.AliasName = QStringLiteral("品牌");
    brand.KeyProperty = 1;
    brand.IsEnumProp = 1;
    user->GetUserDB()->UpdateOrInsertCategoryProperty(brand);
    CategoryPropertyValueRecord own;
    own.CategoryId = test::kEditorCategory;
    own.PropertyId = 20000;
    own.ValueId = 2001;
    own.ValueName = QStringLiteral("自有品牌");
    user->GetUserDB()->UpdateOrInsertCategoryPropertyValue(own);
    user->ReloadCategories();
    StoreShirt(1, {{20000, 2001}, {kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
    StoreGoods(2, [](SGoodsRecord& goods) { goods.CategoryId = test::kEditorFeatureCategory; });

    const auto buttonsOn = [](CEditGoodsDlg& editor) {
        CPropertyBizWnd* properties = editor.GetBasicPage()->GetPropertyEditor();
        return std::vector<bool>{properties->DownloadButton()->isEnabled(), properties->SearchButton()->isEnabled(),
                                 properties->NewProductButton()->isEnabled()};
    };
    auto editor = Editor({0});
    EXPECT_EQ(buttonsOn(*editor), (std::vector<bool>{true, true, true}));
    const struct {
        const char* name;
        std::vector<int32_t> positions;
    } cases[] = {{"goods of two categories", {0, 1}}, {"no goods", {}}};
    // A source is a pair of functions, one giving the group and one the positions. The positions
    // are copied into the function, so it does not depend on the loop's variable, and the source
    // itself is moved into the editor.
    for (const auto& c : cases) {
        SGoodsEditorSource source;
        source.group = [this] { return stock; };
        source.positions = [positions = c.positions] { return positions; };
        editor->SetSource(std::move(source));
        EXPECT_EQ(buttonsOn(*editor), (std::vector<bool>{false, false, false})) << c.name;
    }
}

// An SKU of the marketplace: its properties and their names, quantity, price and outer id.
struct SMarketSku {
    // The property texts are UTF-16 literals because they hold Chinese names, while price and
    // outer id are plain Latin text.
    const char16_t* properties;
    const char16_t* names;
    int32_t quantity;
    const char* price;
    const char* outerId;
};

// Goods as a download stores them: SKU rows converted from the marketplace's SKUs.
class DownloadedGoodsPagesTest : public SalePagesTest {
protected:
    // The SKU rows of the goods as a download stores them.
    void StoreMarketSkus(const QString& goodsId, const std::vector<SMarketSku>& skus) {
        // The rows go through ConvertItemSku, the conversion for marketplace items, instead of
        // being filled in field by field. They therefore carry the names and the extension too,
        // which a Save must keep.
        for (const SMarketSku& market : skus) {
            ZopItemSku item;
            item.properties = QString::fromUtf16(market.properties);
            item.properties_name = QString::fromUtf16(market.names);
            item.quantity = market.quantity;
            item.price = QString::fromLatin1(market.price);
            item.outer_id = QString::fromLatin1(market.outerId);
            SSkuUnit sku = ConvertItemSku(item);
            sku.GoodsId = goodsId;
            user->GetUserDB()->UpdateOrInsertSkuUnit(sku);
        }
    }
    test::SStoredGoods Snapshot(const QString& goodsId) { return test::ReadStoredGoods(*user->GetUserDB(), goodsId); }

    // A third sale property of the T-shirts, between colour and size.
    void AddStyleProperty() {
        CUserDB& store = *user->GetUserDB();
        CategoryPropertyRecord style;
        style.CategoryId = test::kEditorCategory;
        style.PropertyId = kSaleStyle;
        style.AliasName = QStringLiteral("款式");
        style.SellProperty = 1;
        // The sort order is the same as the colour's, and the id, 20600, is lower than 1627207.
        // The style therefore becomes the first tab, and colour moves on to index 1 in tests that
        // call this.
        style.SortOrder = 2;
        store.UpdateOrInsertCategoryProperty(style);
        CategoryPropertyValueRecord value;
        value.CategoryId = test::kEditorCategory;
        value.PropertyId = kSaleStyle;
        value.ValueId = 601;
        value.ValueName = QStringLiteral("圆领");
        store.UpdateOrInsertCategoryPropertyValue(value);
        user->ReloadCategories();
    }

    static constexpr int32_t kSaleStyle = 20600;

    // The names of a property's values in its list, each with "+" when ticked.
    static QStringList ValueTicks(CEditGoodsStorageInfoPage* page) {
        // Writes one text for each row with a plus sign for a tick, so a single comparison covers
        // the names, their order and the ticks.
        QStringList ticks;
        QTableWidget* list = page->ValueList();
        for (int row = 0; row < list->rowCount(); ++row) {
            const QTableWidgetItem* name = list->item(row, CEditGoodsStorageInfoPage::kNameColumn);
            ticks << name->text() + (name->checkState() == Qt::Checked ? QStringLiteral("+") : QString());
        }
        return ticks;
    }
};

// The goods' pairs know red only; the second colour exists just in its SKU rows, under the value
// id -1 and a name of the seller's. The page has to gather it from there, show it ticked and give
// it back unchanged.
TEST_F(DownloadedGoodsPagesTest, TheSellersOwnColourIsTickedUnderItsNameWithItsRowsAndSaveKeepsEveryRow) {
    SeedSaleProperties();
    const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}},
                                  [](SGoodsRecord& goods) { goods.Quantity = 205; });
    // The quantities 50, 62, 40 and 53 add up to 205, the goods' own quantity. Were they
    // different, an unchanged Save would already alter the goods.
    StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 50, "60.00", "MUG-R-S"},
                         {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 62, "60.00", "MUG-R-M"},
                         {u"1627207:-1;20509:21", u"1627207:-1:颜色:天空蓝;20509:21:尺码:S", 40, "65.00", "MUG-B-S"},
                         {u"1627207:-1;20509:22", u"1627207:-1:颜色:天空蓝;20509:22:尺码:M", 53, "65.00", "MUG-B-M"}});
    const test::SStoredGoods before = Snapshot(id);
    auto editor = ShownEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    ASSERT_EQ(page->InfoPages().size(), 2u);
    EXPECT_EQ(ValueTicks(page->InfoPages()[0]), (QStringList{QStringLiteral("红色+"), QStringLiteral("蓝色"),
                                                             QStringLiteral("黑色"), QStringLiteral("天空蓝+")}));
    EXPECT_EQ(ValueTicks(page->InfoPages()[1]),
              (QStringList{QStringLiteral("S+"), QStringLiteral("M+"), QStringLiteral("L")}));
    CListCtrlExt* skus = page->SkuList();
    const CSkuTableModel& table = page->SkuTable();
    ASSERT_EQ(skus->rowCount(), 4);
    // Rows in the order of their texts: the seller's value's id sorts first.
    EXPECT_EQ(Column(skus, 0), (QStringList{QStringLiteral("天空蓝"), QStringLiteral("天空蓝"), QStringLiteral("红色"),
                                            QStringLiteral("红色")}));
    EXPECT_EQ(Column(skus, 1),
              (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("M")}));
    EXPECT_EQ(Column(skus, table.QuantityColumn()),
              (QStringList{QStringLiteral("40"), QStringLiteral("53"), QStringLiteral("50"), QStringLiteral("62")}));
    EXPECT_EQ(Column(skus, table.PriceColumn()), (QStringList{QStringLiteral("65.00"), QStringLiteral("65.00"),
                                                              QStringLiteral("60.00"), QStringLiteral("60.00")}));
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("205"));

    // Saved without a change, the goods is as it was in every field, its rows too.
    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
    EXPECT_EQ(test::StoredGoodsDifferences(before, Snapshot(id)), QStringList());

    // The seller's row takes a quantity, a price and an outer id like any other.
    TypeIntoCell(skus, 1, table.QuantityColumn(), QStringLiteral("30"));
    TypeIntoCell(skus, 1, table.PriceColumn(), QStringLiteral("66.5"));
    TypeIntoCell(skus, 1, table.OuterIdColumn(), QStringLiteral("SKY-M"));
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("182"));
    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
    const test::SStoredGoods after = Snapshot(id);
    EXPECT_EQ(after.Goods.Quantity, 182);
    ASSERT_EQ(after.Skus.size(), 4u);
    // The rows are compared by index, before against after. Just the one with
    // "1627207:-1;20509:22" may differ, and in quantity, price and outer id alone; its names and
    // its extension stay.
    for (size_t i = 0; i < 4; ++i) {
        const SSkuUnit& was = before.Skus[i];
        const SSkuUnit& is = after.Skus[i];
        EXPECT_EQ(is.Properties, was.Properties);
        EXPECT_EQ(is.Properties_name, was.Properties_name);
        EXPECT_EQ(is.Extension, was.Extension);
        const bool edited = is.Properties == QStringLiteral("1627207:-1;20509:22");
        EXPECT_EQ(is.Quantity, edited ? 30 : was.Quantity) << is.Properties.toStdString();
        EXPECT_EQ(is.Price, edited ? 66.5 : was.Price) << is.Properties.toStdString();
        EXPECT_EQ(is.Outcode, edited ? QStringLiteral("SKY-M") : was.Outcode) << is.Properties.toStdString();
    }
}

// Runs the same round, load and save without a change, over goods whose own values stand in
// different places of the SKU text. What is displayed is checked as well as what is stored, since
// a value that was dropped silently might still leave the store as it was.
TEST_F(DownloadedGoodsPagesTest, SellerValuesInAnyPlaceOfTheSkusAreShownTickedAndASaveWithoutAChangeKeepsTheGoods) {
    SeedSaleProperties();
    // Negative value ids are the seller's own. They do not appear in the goods' pairs, so in the
    // fourth case the pairs hold the material alone and all sale values come from the SKU rows.
    const struct {
        const char* name;
        bool style;  // the category sells by style too
        std::vector<std::pair<int32_t, int32_t>> pairs;
        std::vector<SMarketSku> skus;
        std::vector<QStringList> ticks;  // per sale property, in tab order
    } cases[] = {
        {"the first pair",
         false,
         {{kMaterial, 301}, {kSaleColour, 12}, {kSaleSize, 23}},
         {{u"1627207:-2;20509:23", u"1627207:-2:颜色:薄荷绿;20509:23:尺码:L", 7, "60.00", "A1"},
          {u"1627207:12;20509:23", u"1627207:12:颜色:蓝色;20509:23:尺码:L", 8, "60.00", "A2"}},
         {{QStringLiteral("红色"), QStringLiteral("蓝色+"), QStringLiteral("黑色"), QStringLiteral("薄荷绿+")},
          {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L+")}}},
        {"the last pair",
         false,
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 22}},
         {{u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 5, "60.00", "C1"},
          {u"1627207:11;20509:-3", u"1627207:11:颜色:红色;20509:-3:尺码:加大码", 6, "62.00", "C2"}},
         {{QStringLiteral("红色+"), QStringLiteral("蓝色"), QStringLiteral("黑色")},
          {QStringLiteral("S"), QStringLiteral("M+"), QStringLiteral("L"), QStringLiteral("加大码+")}}},
        {"several in one SKU, on both sale properties",
         false,
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}},
         {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 1, "60.00", ""},
          {u"1627207:11;20509:-2", u"1627207:11:颜色:红色;20509:-2:尺码:均码", 2, "60.00", ""},
          {u"1627207:-1;20509:21", u"1627207:-1:颜色:奶茶色;20509:21:尺码:S", 3, "60.00", ""},
          {u"1627207:-1;20509:-2", u"1627207:-1:颜色:奶茶色;20509:-2:尺码:均码", 4, "60.00", ""}},
         {{QStringLiteral("红色+"), QStringLiteral("蓝色"), QStringLiteral("黑色"), QStringLiteral("奶茶色+")},
          {QStringLiteral("S+"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("均码+")}}},
        {"only the seller's values",
         false,
         {{kMaterial, 301}},
         {{u"1627207:-1;20509:-2", u"1627207:-1:颜色:樱花粉;20509:-2:尺码:均码", 9, "60.00", "D1"},
          {u"1627207:-3;20509:-2", u"1627207:-3:颜色:天空蓝;20509:-2:尺码:均码", 10, "60.00", "D2"}},
         {{QStringLiteral("红色"), QStringLiteral("蓝色"), QStringLiteral("黑色"), QStringLiteral("樱花粉+"),
           QStringLiteral("天空蓝+")},
          {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("均码+")}}},
        // Last: the third sale property stays in the category.
        {"the middle pair",
         true,
         {{kMaterial, 301}, {kSaleColour, 13}, {kSaleStyle, 601}, {kSaleSize, 21}},
         {{u"1627207:13;20600:-5;20509:21", u"1627207:13:颜色:黑色;20600:-5:款式:一字领;20509:21:尺码:S", 3, "60.00",
           ""},
          {u"1627207:13;20600:601;20509:21", u"1627207:13:颜色:黑色;20600:601:款式:圆领;20509:21:尺码:S", 4, "60.00",
           ""}},
         // The style's sort order is the colour's, and its id the lower.
         {{QStringLiteral("圆领+"), QStringLiteral("一字领+")},
          {QStringLiteral("红色"), QStringLiteral("蓝色"), QStringLiteral("黑色+")},
          {QStringLiteral("S+"), QStringLiteral("M"), QStringLiteral("L")}}},
    };
    int seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messageBoxes.clear();
        if (c.style)
            AddStyleProperty();
        // The goods gets the sum of its rows as quantity, 7 + 8 = 15 in the first case, so that
        // the field the editor sums up agrees with what is stored.
        int32_t total = 0;
        for (const SMarketSku& sku : c.skus)
            total += sku.quantity;
        const QString id = StoreShirt(seed++, c.pairs, [total](SGoodsRecord& goods) { goods.Quantity = total; });
        StoreMarketSkus(id, c.skus);
        const test::SStoredGoods before = Snapshot(id);
        {
            auto editor = ShownEditor();
            CEditGoodsStoragePage* page = editor->GetStoragePage();
            ASSERT_EQ(page->InfoPages().size(), c.ticks.size());
            for (size_t p = 0; p < c.ticks.size(); ++p)
                EXPECT_EQ(ValueTicks(page->InfoPages()[p]), c.ticks[p]) << p;
            EXPECT_EQ(size_t(page->SkuList()->rowCount()), c.skus.size());
            EXPECT_EQ(Quantity(*editor)->text(), QString::number(total));
            ASSERT_TRUE(editor->Save());
            EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
        }
        EXPECT_EQ(test::StoredGoodsDifferences(before, Snapshot(id)), QStringList());
        stock->DeleteGoods({0});
    }
}

// The goods' brand is an id that the category's list does not hold. It still counts as given, so
// Save does not ask for it; the other case has no usable brand and must be asked about.
TEST_F(DownloadedGoodsPagesTest, ABrandTheCategorysListLacksIsTheGoodsBrandAndSaveDoesNotAskForIt) {
    SeedSaleProperties();
    // The T-shirts' brand may be typed ("其他"); the list holds only the shop's own brand, as a mall
    // seller's reference data do.
    CategoryPropertyRecord brand;
    brand.CategoryId = test::kEditorCategory;
    brand.PropertyId = 20000;
    brand.AliasName = QStringLiteral("品牌");
    brand.KeyProperty = 1;
    brand.IsEnumProp = 1;
    // The brand is required and may also be typed. Both flags are needed for the second case,
    // where typing was chosen but no text was given.
    brand.IsInputProp = 1;
    brand.Required = 1;
    user->GetUserDB()->UpdateOrInsertCategoryProperty(brand);
    CategoryPropertyValueRecord own;
    own.CategoryId = test::kEditorCategory;
    own.PropertyId = 20000;
    own.ValueId = 2001;
    own.ValueName = QStringLiteral("自有品牌");
    user->GetUserDB()->UpdateOrInsertCategoryPropertyValue(own);
    user->ReloadCategories();

    const struct {
        const char* name;
        int32_t brandValue;
        bool asked;
    } cases[] = {
        {"a brand of the marketplace the list lacks", 2002, false},
        {"\"其他\" chosen and nothing typed", 0x7FFFFFFF, true},
    };
    int seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messageBoxes.clear();
        const QString id =
            StoreShirt(seed++, {{20000, c.brandValue}, {kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}});
        StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 13, "60.00", ""}});
        const SGoodsRecord before = Stored(id);
        {
            auto editor = ShownEditor();
            ui.messageBoxAnswers = {EMsgAnswer::No};
            EXPECT_EQ(editor->Save(), !c.asked);
        }
        // The expected text is built with the number 1 and then loses its first five characters,
        // the numbering "(1): ", because the brand may stand at another place in the report.
        const QString missing = FormatMessageText(&SMessageTexts::Err_BscEdt_Property, {1, QStringLiteral("品牌")});
        const bool asked = !ui.messageBoxes.isEmpty() && ui.messageBoxes.front().text.contains(missing.mid(5));
        EXPECT_EQ(asked, c.asked) << (ui.messageBoxes.isEmpty() ? std::string()
                                                                : ui.messageBoxes.front().text.toStdString());
        // The brand goes back as the goods held it.
        EXPECT_EQ(Stored(id).PropertiesBytes().left(8), before.PropertiesBytes().left(8));
        stock->DeleteGoods({0});
    }
}

// Each case gives the goods one thing the editor would not set up by itself, or that the page does
// not show. An unchanged Save must neither ask a question nor alter a field.
TEST_F(DownloadedGoodsPagesTest, ASaveWithoutAChangeKeepsWhatTheMarketplaceGaveTheGoods) {
    const struct {
        const char* name;
        const char* features;  // the category's
        int32_t userType;
        std::function<void(SGoodsRecord&)> change;
        bool video;
    } cases[] = {
        {"relisting off", "", 0, [](SGoodsRecord& g) { g.AutoRepost = 0; }, false},
        {"an auction whose buyer pays postage, with its sale values and rows", "", 0,
         [](SGoodsRecord& g) {
             g.AuctionType = QStringLiteral("a");
             g.ShippingOption = 1;
             g.PostPageId = 0;
             g.Increment = 1.0;
         },
         false},
        {"SKU prices of their own where the category prices SKUs at the goods price", "sku_price:1", 0, {}, false},
        {"a video where the category shows no video tab", "", 0, {}, true},
        {"a mall seller's goods the marketplace keeps out of the showcase", "", 1,
         [](SGoodsRecord& g) { g.InShopWindow = 0; }, false},
    };
    int seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messageBoxes.clear();
        // Seeded again in each round, since the category's features differ from case to case. The
        // user type is set as well, so no case takes over the former one's.
        SeedSaleProperties(QString::fromLatin1(c.features));
        SUserInfo info = user->GetUserInfo();
        info.UserType = c.userType;
        user->SetUserInfo(info);
        const QString id = StoreShirt(seed++, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}},
                                      [&](SGoodsRecord& goods) {
                                          goods.Quantity = 9;
                                          goods.Price = 60.0;
                                          if (c.change)
                                              c.change(goods);
                                      });
        // The rows cost 60.00 and 65.00. In the case where SKUs are priced at the goods' price no
        // price column is shown, and the 65.00 must still survive the Save. Their quantities, 4
        // and 5, give the goods' 9.
        StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 4, "60.00", "S1"},
                             {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 5, "65.00", "S2"}});
        if (c.video) {
            // The video belongs to the goods by its id only. The category shows no video tab, so
            // the page has no control for it, and Save must leave the row in the store.
            SVideoUnit video;
            video.GoodsId = id;
            video.VideoClientId = QStringLiteral("V0V0V0V0V0V0V0V0V0V0V0V0V0V0V0V0");
            video.VideoServerId = 88;
            video.VideoId = 77;
            video.VideoStatus = 1;
            user->GetUserDB()->UpdateOrInsertVideoUnit(video);
        }
        // As the round trip saves every goods of a shop.
        test::CEditorSaveUnchanged saver(*stock, *user->GetUserDB(), ui);
        const test::SUnchangedSave outcome = saver.Save(0, id);
        EXPECT_TRUE(outcome.Saved);
        EXPECT_EQ(outcome.Questions, QStringList());
        EXPECT_EQ(outcome.Differences, QStringList());
        stock->DeleteGoods({0});
    }
}

// The marketplace may give a goods a sale value without any SKU: the table builds no row from it, so only a
// page the seller touched may write the sale values anew.
TEST_F(DownloadedGoodsPagesTest, ASaleValueWithoutSkusStaysThroughASaveWithoutAChange) {
    SeedSaleProperties(QString());
    // A colour without a size gives no combination, so the table is empty although the goods holds
    // a sale value. The quantity of 7 and the alias would be lost if an untouched page were
    // written from its empty table.
    const QString id = StoreShirt(41, {{kMaterial, 301}, {kSaleColour, 11}}, [](SGoodsRecord& goods) {
        goods.Quantity = 7;
        goods.Price = 60.0;
        goods.Properties_alias = QStringLiteral("1627207:11:正红");
    });
    test::CEditorSaveUnchanged saver(*stock, *user->GetUserDB(), ui);
    const test::SUnchangedSave outcome = saver.Save(0, id);
    EXPECT_TRUE(outcome.Saved);
    EXPECT_EQ(outcome.Differences, QStringList());
    stock->DeleteGoods({0});
}

// What the editor shows nowhere or cannot show as it is: pairs of properties the member's reference data
// lacks (among known ones, first, last), a province or a city without the other, a description the seller did not touch
// (relative and protocol-relative picture addresses, control characters, entities, CDATA, tabs and CR LF). A Save
// without a change keeps every field of the goods as the download stored it; one with a change elsewhere (the price, an
// SKU cell) changes only the fields that change is for.
TEST_F(DownloadedGoodsPagesTest, ASaveKeepsPairsOfUnknownPropertiesAndAPlaceWithoutItsOtherHalf) {
    SeedSaleProperties(QString());
    constexpr int32_t kUnknownProperty = 7777777;
    // Each goods goes through three saves: unchanged, with a new price and with a new SKU
    // quantity. The description defaults to an ordinary text, so only the first case brings the
    // awkward one.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> otherPairs;  // beside colour 11 in sizes 21 and 22
        const char* prov;
        const char* city;
        const char16_t* description = u"<p>纯棉短袖 T恤，面料舒适，做工精细</p>";
    };
    const Case cases[] = {
        {"an untouched description",
         {{kMaterial, 301}},
         "浙江",
         "杭州",
         u"<p>\t前面一个制表符  两个空格\t</p>\r\n<img src=\"i2/1001/g3.png\"><img src=i1/2/a.jpg>"
         u"<table background=\"i1/3/b.gif\"><tr><td style=\"background:url(//img.example/c.png)\">5 &lt 6"
         u"\x01\x08\x0b\x0c &#0; <![CDATA[ x ]]></td></tr></table><P>&nbsp;</P>   "},
        {"an unknown property among known ones", {{kMaterial, 301}, {kUnknownProperty, 8888888}}, "浙江", "杭州"},
        {"unknown properties first and last",
         {{kUnknownProperty, 8888888}, {kMaterial, 302}, {4444, 5}},
         "浙江",
         "杭州"},
        {"a province abroad without a city", {{kMaterial, 301}}, "海外", ""},
        {"a province without a city", {{kMaterial, 301}}, "浙江", ""},
        {"a city without a province", {{kMaterial, 301}}, "", "杭州"},
    };
    enum class EChange { None, Price, SkuCell };
    for (const Case& c : cases) {
        for (const EChange change : {EChange::None, EChange::Price, EChange::SkuCell}) {
            const std::string name = std::string(c.name) + " / change " + std::to_string(int(change));
            std::vector<std::pair<int32_t, int32_t>> pairs = c.otherPairs;
            // Puts the sale pairs behind the first of the case's pairs, so there must be at least
            // one. The third case becomes the unknown property, colour, two sizes, the material
            // and the last unknown one: unknown pairs at both ends.
            pairs.insert(pairs.begin() + 1, {{kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}});
            const QString id = StoreShirt(51, pairs, [&](SGoodsRecord& goods) {
                goods.Quantity = 9;
                goods.Prov = QString::fromUtf8(c.prov);
                goods.City = QString::fromUtf8(c.city);
                goods.Description = QString::fromUtf16(c.description);
            });
            StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 4, "60.00", "S1"},
                                 {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 5, "60.00", "S2"}});
            const test::SStoredGoods before = Snapshot(id);
            auto editor = ShownEditor();
            QStringList expected;  // the goods fields the change is for
            // A changed price touches the price and the upload state. A changed cell turns 4 + 5
            // into 7 + 5, so the goods' quantity goes from 9 to 12, and the upload state changes
            // with it.
            if (change == EChange::Price) {
                Control<CMoneyEdit>(editor->GetBasicPage(), kStoragePriceId)->setText(QStringLiteral("61.50"));
                expected = {QStringLiteral("Price"), QStringLiteral("UploadStatus")};
            } else if (change == EChange::SkuCell) {
                const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
                ASSERT_EQ(editor->GetStoragePage()->SkuList()->rowCount(), 2) << name;
                TypeIntoCell(editor->GetStoragePage()->SkuList(), 0, table.QuantityColumn(), QStringLiteral("7"));
                expected = {QStringLiteral("Quantity"), QStringLiteral("UploadStatus")};
            }
            ui.messageBoxes.clear();
            ui.messageBoxAnswers.clear();  // every question takes its first button: save as it is
            EXPECT_TRUE(editor->Save()) << name;
            const test::SStoredGoods after = Snapshot(id);
            const QStringList differences = test::StoredGoodsDifferences(before, after);
            QStringList changed;
            // A difference reads like "goods.Price: ...". The first six characters and everything
            // from the colon on are cut off, which leaves the field's name. Differences of SKU
            // rows are left out of this list.
            for (const QString& difference : differences) {
                if (difference.startsWith(QStringLiteral("goods.")))
                    changed << difference.mid(6).section(u':', 0, 0);
            }
            EXPECT_EQ(changed, expected) << name << ":\n" << differences.join(u'\n').toStdString();
            if (change == EChange::None) {
                EXPECT_EQ(differences, QStringList()) << name;
            }
            // Checked in all three rounds: the blob has to be the same bytes in the same order
            // even when another field was changed. As hex text a mismatch can be read in the log.
            EXPECT_EQ(after.Goods.PropertiesBytes().toHex(), before.Goods.PropertiesBytes().toHex()) << name;
            EXPECT_EQ(after.Goods.Description, before.Goods.Description) << name;
            editor.reset();
            stock->DeleteGoods({0});
        }
    }
}

// A value of a known property that the member's reference data does not list (they are older than the
// goods, or the category withdrew it) is shown under its property as a value the category lacks, and a
// Save without a change, or with a change elsewhere, writes it back as the goods held it.
TEST_F(DownloadedGoodsPagesTest, AValueTheCategoryDoesNotListIsShownAndKeptBySave) {
    SeedSaleProperties(QString());
    // A property with several values at once is shown as check boxes, while the material is a list
    // with one choice. The test needs both, since an unlisted value has to be added to either
    // kind.
    constexpr int32_t kSeason = 40;  // several values at once, not required
    CategoryPropertyRecord season;
    season.CategoryId = test::kEditorCategory;
    season.PropertyId = kSeason;
    season.AliasName = QStringLiteral("季节");
    season.MultiSelect = 1;
    season.SortOrder = 4;
    user->GetUserDB()->UpdateOrInsertCategoryProperty(season);
    for (const auto& [valueId, name] : {std::pair{401, u"春"}, std::pair{402, u"夏"}}) {
        CategoryPropertyValueRecord value;
        value.CategoryId = test::kEditorCategory;
        value.PropertyId = kSeason;
        value.ValueId = valueId;
        value.ValueName = QString::fromUtf16(name);
        user->GetUserDB()->UpdateOrInsertCategoryPropertyValue(value);
    }
    user->ReloadCategories();
    // Builds the text the editor shows for a value without a name; the value's id is part of it.
    // The cases use it for both kinds of control.
    const auto unlisted = [](int32_t valueId) { return FormatStringText(&SStringTexts::PropValueUnlisted, {valueId}); };
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pairs;  // beside colour 11 in sizes 21 and 22
        QString material;                                // what the material's list shows
        QStringList seasons;                             // the season's ticked boxes
    };
    // Ids 398, 399, 498 and 499 are in no list that was seeded. The last case also puts the season
    // ahead of the material, against their sort order, and the blob has to keep that order.
    const Case cases[] = {
        {"a material the list lacks", {{kMaterial, 399}}, unlisted(399), {}},
        {"a listed season and one the list lacks",
         {{kMaterial, 301}, {kSeason, 401}, {kSeason, 499}},
         QStringLiteral("棉"),
         {QStringLiteral("春"), unlisted(499)}},
        {"only a season the list lacks, before the material the list lacks",
         {{kSeason, 498}, {kMaterial, 398}},
         unlisted(398),
         {unlisted(498)}},
    };
    for (const Case& c : cases) {
        for (const bool skuChanged : {false, true}) {
            const std::string name = std::string(c.name) + (skuChanged ? " / an SKU's quantity typed" : " / unchanged");
            std::vector<std::pair<int32_t, int32_t>> pairs = c.pairs;
            pairs.insert(pairs.end(), {{kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}});
            const QString id = StoreShirt(61, pairs, [](SGoodsRecord& goods) { goods.Quantity = 9; });
            StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 4, "60.00", "S1"},
                                 {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 5, "60.00", "S2"}});
            const test::SStoredGoods before = Snapshot(id);
            auto editor = ShownEditor();

            CPropertyBizWnd* properties = editor->GetBasicPage()->GetPropertyEditor();
            ASSERT_NE(properties, nullptr);
            CPropertyModel* model = properties->Model();
            SPropertyItem* material = model->FindItem(kMaterial);
            ASSERT_NE(material, nullptr) << name;
            // qobject_cast gives null if the editor of this property is some other widget, and the
            // assertion below turns that into a failure with the case's name.
            auto* materialList = qobject_cast<QComboBox*>(properties->EditorOf(*material));
            ASSERT_NE(materialList, nullptr) << name;
            EXPECT_EQ(materialList->currentText(), c.material) << name;
            SPropertyItem* seasons = model->FindItem(kSeason);
            ASSERT_NE(seasons, nullptr) << name;
            QWidget* seasonBoxes = properties->EditorOf(*seasons);
            ASSERT_NE(seasonBoxes, nullptr) << name;
            QStringList ticked;
            for (const QCheckBox* box : seasonBoxes->findChildren<QCheckBox*>())
                if (box->isChecked())
                    ticked << box->text();
            EXPECT_EQ(ticked, c.seasons) << name;

            QStringList expected;  // the goods fields the change is for
            if (skuChanged) {
                const CSkuTableModel& table = editor->GetStoragePage()->SkuTable();
                TypeIntoCell(editor->GetStoragePage()->SkuList(), 0, table.QuantityColumn(), QStringLiteral("7"));
                // The typed 7 replaces 4 in the first row, so the goods' quantity and one SKU row
                // change. The material and the seasons, though rebuilt on the page, are not among
                // the changes.
                expected = {QStringLiteral("Quantity"), QStringLiteral("UploadStatus"), QStringLiteral("sku")};
            }
            ui.messageBoxes.clear();
            ui.messageBoxAnswers.clear();  // every question takes its first button: save as it is
            EXPECT_TRUE(editor->Save()) << name;
            QStringList questions;
            for (const auto& box : ui.messageBoxes)
                questions << box.text;
            EXPECT_EQ(questions, QStringList()) << name;
            const test::SStoredGoods after = Snapshot(id);
            QStringList changed;  // the goods fields, and "sku" for a change of an SKU row
            // Several differences of SKU rows are folded into a single "sku", so the expected list
            // does not depend on how many fields of a row are reported.
            for (const QString& difference : test::StoredGoodsDifferences(before, after)) {
                const QString field = difference.section(u':', 0, 0);
                if (field.startsWith(QStringLiteral("goods.")))
                    changed << field.mid(6);
                else if (!changed.contains(QStringLiteral("sku")))
                    changed << QStringLiteral("sku");
            }
            EXPECT_EQ(changed, expected) << name;
            EXPECT_EQ(after.Goods.PropertiesBytes().toHex(), before.Goods.PropertiesBytes().toHex()) << name;
            editor.reset();
            stock->DeleteGoods({0});
        }
    }
}

// The SKUs a goods holds are the rows the table lists and a Save without a change writes, also when a
// sale value the goods holds is in none of them or two of its values are in no SKU together: no row the
// seller was not shown, and none the goods did not have. Once the seller changes a tick, the ticks make
// the rows, which the table then lists.
TEST_F(DownloadedGoodsPagesTest, ASaleValueNoSkuTakesMakesNoRowUntilTheSellerChangesTheTicks) {
    SeedSaleProperties(QString());
    // The table has two sources for its rows: the stored SKUs as long as no tick was changed, and
    // all combinations of the ticks afterwards. The cases are goods for which the two give
    // different numbers.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        std::vector<SMarketSku> skus;
        int ticksRows;  // the rows once a tick changed: every combination of the ticked values
    };
    // The first two goods tick two colours and two sizes, four combinations, but have two SKUs.
    // The third ticks two colours and one size, two combinations, with one SKU whose text names
    // the size first.
    const Case cases[] = {
        {"a colour none of the SKUs takes",
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleColour, 12}, {kSaleSize, 21}, {kSaleSize, 22}},
         {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 4, "60.00", "S1"},
          {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 5, "61.00", "S2"}},
         4},
        {"a size and a colour no SKU takes together",
         {{kMaterial, 301}, {kSaleColour, 11}, {kSaleColour, 12}, {kSaleSize, 21}, {kSaleSize, 22}},
         {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 4, "60.00", "S1"},
          {u"1627207:12;20509:22", u"1627207:12:颜色:蓝色;20509:22:尺码:M", 5, "60.00", "S2"}},
         4},
        {"a colour none of the SKUs takes, and its SKUs' properties in the other order",
         {{kSaleSize, 21}, {kSaleColour, 13}, {kMaterial, 302}, {kSaleColour, 11}},
         {{u"20509:21;1627207:11", u"20509:21:尺码:S;1627207:11:颜色:红色", 7, "60.00", ""}},
         2},
    };
    int seed = 71;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t total = 0;
        for (const SMarketSku& sku : c.skus)
            total += sku.quantity;
        const QString id = StoreShirt(seed++, c.pairs, [total](SGoodsRecord& goods) { goods.Quantity = total; });
        StoreMarketSkus(id, c.skus);
        const test::SStoredGoods before = Snapshot(id);
        auto editor = ShownEditor();
        CEditGoodsStoragePage* page = editor->GetStoragePage();
        EXPECT_EQ(size_t(page->SkuList()->rowCount()), c.skus.size());
        EXPECT_EQ(Quantity(*editor)->text(), QString::number(total));

        ui.messageBoxes.clear();
        ui.messageBoxAnswers.clear();
        EXPECT_TRUE(editor->Save());
        EXPECT_TRUE(ui.messageBoxes.empty()) << ui.messageBoxes.front().text.toStdString();
        EXPECT_EQ(test::StoredGoodsDifferences(before, Snapshot(id)), QStringList());

        // Size L ticked and unticked again: the ticks make the rows, and Save writes what the table lists.
        CEditGoodsStorageInfoPage* sizes = page->InfoPages()[1];
        QTableWidgetItem* large = sizes->ValueList()->item(2, CEditGoodsStorageInfoPage::kNameColumn);
        ASSERT_EQ(large->text(), QStringLiteral("L"));
        // After both steps the ticks are the same as before, so the new rows come from the change
        // itself and not from another set of values.
        large->setCheckState(Qt::Checked);
        large->setCheckState(Qt::Unchecked);
        EXPECT_EQ(page->SkuList()->rowCount(), c.ticksRows);
        ASSERT_TRUE(editor->Save());
        // Save now stores what the table lists, so the combinations the goods lacked become rows
        // of their own: two SKUs turn into four in the first case.
        EXPECT_EQ(StoredSkus(id).size(), size_t(c.ticksRows));
        editor.reset();
        stock->DeleteGoods({0});
    }
}

// The seller's hands on the shown, active editor: a click on a cell of the SKU list, keys into the edit it
// opened, keys into whatever holds the focus.
class SellerHandsTest : public DownloadedGoodsPagesTest {
protected:
    std::unique_ptr<CEditGoodsDlg> ActiveEditor() {
        // Key events go to the widget with the focus, and that needs an active window. The window
        // system activates it at some later time, so events are processed for up to ten seconds
        // until it has happened.
        auto editor = ShownEditor();
        editor->activateWindow();
        const QDeadlineTimer deadline(10000);
        while (!editor->isActiveWindow() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(editor->isActiveWindow());
        return editor;
    }
    // Opens the cell's edit with a click and types the text; the edit stays open.
    static CEditEx* ClickAndType(CListCtrlExt* list, int row, int column, const QString& text) {
        // The cell's place is given in coordinates of the viewport, the inner widget that paints
        // the cells, so the click has to go there and not to the list itself.
        test::ClickAt(list->viewport(), list->visualRect(list->model()->index(row, column)).center());
        CEditEx* edit = list->GetEdit();
        EXPECT_NE(edit, nullptr);
        // Returns null after the failed expectation instead of using the pointer; the callers
        // assert on the result before they press a key.
        if (!edit)
            return nullptr;
        EXPECT_TRUE(edit->hasFocus());
        test::TypeText(edit, text);
        return edit;
    }
    static QStringList Headers(const QTableWidget* list) {
        QStringList headers;
        // Read through the model, which answers for each column, also where the table has no
        // header item of its own.
        for (int column = 0; column < list->columnCount(); ++column)
            headers << list->model()->headerData(column, Qt::Horizontal).toString();
        return headers;
    }
    static QStringList Row(const QTableWidget* list, int row) {
        QStringList cells;
        // A cell without an item is written as "(none)" here, unlike in Column(), so that it can
        // be told from a cell with an empty text.
        for (int column = 0; column < list->columnCount(); ++column)
            cells << (list->item(row, column) ? list->item(row, column)->text() : QStringLiteral("(none)"));
        return cells;
    }
    // A cup of four SKUs as the marketplace gives them: colour and size only, two of them on the seller's
    // own colour, in a category that also sells by style (its middle sale property).
    QString StoreCupWithSellerColour() {
        // The style is added to the category but not to the goods or its SKUs, which leaves a sale
        // column without values. The quantities 55, 57, 33 and 57 add up to the goods' 202.
        SeedSaleProperties();
        AddStyleProperty();
        const QString id = StoreShirt(1, {{kMaterial, 301}, {kSaleColour, 11}, {kSaleSize, 21}, {kSaleSize, 22}},
                                      [](SGoodsRecord& goods) { goods.Quantity = 202; });
        StoreMarketSkus(id, {{u"1627207:11;20509:21", u"1627207:11:颜色:红色;20509:21:尺码:S", 55, "60.00", "ZV-1"},
                             {u"1627207:11;20509:22", u"1627207:11:颜色:红色;20509:22:尺码:M", 57, "60.00", "ZV-2"},
                             {u"1627207:-1;20509:21", u"1627207:-1:颜色:天空蓝;20509:21:尺码:S", 33, "62.00", ""},
                             {u"1627207:-1;20509:22", u"1627207:-1:颜色:天空蓝;20509:22:尺码:M", 57, "62.00", "ZV-4"}});
        return id;
    }
};

// Checks the table by its headers and then types into each row with mouse and keys. Values shifted
// by the empty style column would show up either on the page or in the stored rows.
TEST_F(SellerHandsTest, EveryCellStandsUnderItsHeaderAndEachTypedCellLandsInThatFieldOfThatSku) {
    const QString id = StoreCupWithSellerColour();
    auto editor = ActiveEditor();
    CEditGoodsStoragePage* page = editor->GetStoragePage();
    CListCtrlExt* skus = page->SkuList();
    // The seller's own colour is among the colours to tick, ticked (the style's tab comes first: its sort
    // order is the colour's, and its id the lower).
    ASSERT_EQ(page->InfoPages().size(), 3u);
    EXPECT_EQ(ValueTicks(page->InfoPages()[1]), (QStringList{QStringLiteral("红色+"), QStringLiteral("蓝色"),
                                                             QStringLiteral("黑色"), QStringLiteral("天空蓝+")}));
    EXPECT_EQ(Headers(skus), (QStringList{"款式", "颜色", "尺码", "价格", "数量", "商家编码"}));
    ASSERT_EQ(skus->rowCount(), 4);
    // No SKU has a style: its cells are empty and nothing moves left into them.
    const QStringList rows[] = {{"", "天空蓝", "S", "62.00", "33", ""},
                                {"", "天空蓝", "M", "62.00", "57", "ZV-4"},
                                {"", "红色", "S", "60.00", "55", "ZV-1"},
                                {"", "红色", "M", "60.00", "57", "ZV-2"}};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Row(skus, row), rows[row]) << row;

    // An outer id typed into each row, the empty one of the first row too: each lands in that SKU's outer
    // id, no quantity changes, and nothing crashes.
    const int outerId = int(Headers(skus).indexOf(QStringLiteral("商家编码")));
    for (int row = 0; row < 4; ++row) {
        CEditEx* edit = ClickAndType(skus, row, outerId, QStringLiteral("K%1").arg(row));
        ASSERT_NE(edit, nullptr);
        test::PressKey(edit, Qt::Key_Return);
    }
    for (int row = 0; row < 4; ++row) {
        QStringList expected = rows[row];
        // Index 5 is the outer id, the last of the six columns. The remaining cells must read as
        // before the typing.
        expected[5] = QStringLiteral("K%1").arg(row);
        EXPECT_EQ(Row(skus, row), expected) << row;
    }
    EXPECT_EQ(Quantity(*editor)->text(), QStringLiteral("202"));
    ASSERT_TRUE(editor->Save());
    // Keyed by the SKU's properties, so the comparison does not depend on the order in which the
    // store gives the rows. K0 to K3 follow the rows on screen, where sky blue comes first.
    std::map<QString, std::pair<int32_t, QString>> stored;
    for (const SSkuUnit& sku : StoredSkus(id))
        stored[sku.Properties] = {sku.Quantity, sku.Outcode};
    const std::map<QString, std::pair<int32_t, QString>> expected = {
        {QStringLiteral("1627207:-1;20509:21"), {33, QStringLiteral("K0")}},
        {QStringLiteral("1627207:-1;20509:22"), {57, QStringLiteral("K1")}},
        {QStringLiteral("1627207:11;20509:21"), {55, QStringLiteral("K2")}},
        {QStringLiteral("1627207:11;20509:22"), {57, QStringLiteral("K3")}}};
    EXPECT_EQ(stored, expected);
}

// Esc has two meanings one after the other: it first drops the text in the open cell, and just the
// next one closes the dialog. The 77 typed over the 57 must leave no trace, not even an unsaved
// change.
TEST_F(SellerHandsTest, EscInACellsEditTakesBackThatCellOnlyAndTheEditorStaysOpen) {
    const QString id = StoreCupWithSellerColour();
    const test::SStoredGoods before = Snapshot(id);
    auto editor = ActiveEditor();
    CListCtrlExt* skus = editor->GetStoragePage()->SkuList();
    const int quantity = editor->GetStoragePage()->SkuTable().QuantityColumn();
    CEditEx* edit = ClickAndType(skus, 1, quantity, QStringLiteral("77"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("77"));
    test::PressKey(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(skus->item(1, quantity)->text(), QStringLiteral("57"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(ui.messageBoxes.empty());
    // Nothing was changed: the editor closes on the next Esc without a question, and stored nothing.
    EXPECT_FALSE(editor->HasUnsavedChanges());
    // The key goes to whatever holds the focus once the cell's edit is gone; the list takes it if
    // nothing does.
    test::PressKey(QApplication::focusWidget() ? QApplication::focusWidget() : skus, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(test::StoredGoodsDifferences(before, Snapshot(id)), QStringList());
}

// Crosses three ways of closing with four kinds of change, twelve rounds. Each round with a change
// closes twice, answered No and then Yes, and the goods in the store has to stay the same through
// all of them.
TEST_F(SellerHandsTest, ClosingWithUnsavedChangesAsksWhetherToDropThemAndWithoutChangesClosesAtOnce) {
    const QString id = StoreCupWithSellerColour();
    const test::SStoredGoods before = Snapshot(id);
    const QString question = CEditGoodsDlg::kDropChangesQuestion;
    enum class EClose { Esc, CloseBox, Cancel };
    enum class EChange { None, SkuCell, Title, ValueTick };
    const auto close = [this](CEditGoodsDlg& editor, EClose how) {
        switch (how) {
        case EClose::Esc:
            // An Esc in a cell's open edit closes that edit only; the next one is the editor's.
            if (auto* edit = qobject_cast<CEditEx*>(QApplication::focusWidget())) {
                const qsizetype boxes = ui.messageBoxes.size();
                test::PressKey(edit, Qt::Key_Escape);
                EXPECT_FALSE(edit->isVisible());
                EXPECT_TRUE(editor.isVisible());
                EXPECT_EQ(ui.messageBoxes.size(), boxes);
            }
            test::PressKey(QApplication::focusWidget() ? QApplication::focusWidget() : &editor, Qt::Key_Escape);
            break;
        case EClose::CloseBox:
            editor.close();
            QApplication::processEvents();
            break;
        case EClose::Cancel:
            test::ClickAt(editor.GetCancelButton(), editor.GetCancelButton()->rect().center());
            break;
        }
    };
    for (const EClose how : {EClose::Esc, EClose::CloseBox, EClose::Cancel}) {
        for (const EChange change : {EChange::None, EChange::SkuCell, EChange::Title, EChange::ValueTick}) {
            SCOPED_TRACE(testing::Message() << "close " << int(how) << ", change " << int(change));
            ui.messageBoxes.clear();
            // Each round opens a new editor on the same goods. No round saves, so the snapshot
            // taken at the start stays valid for all of them.
            auto editor = ActiveEditor();
            CEditGoodsStoragePage* page = editor->GetStoragePage();
            switch (change) {
            case EChange::None:
                break;
            case EChange::SkuCell: {
                CEditEx* edit =
                    ClickAndType(page->SkuList(), 2, page->SkuTable().QuantityColumn(), QStringLiteral("9"));
                ASSERT_NE(edit, nullptr);
                // Return closes the edit and takes the text over. Without it the change would
                // still lie in the open cell, and Esc would discard it.
                test::PressKey(edit, Qt::Key_Return);
                break;
            }
            case EChange::Title:
                Control<QComboBox>(editor->GetBasicPage(), 1010)->setEditText(QStringLiteral("新的标题"));
                break;
            case EChange::ValueTick: {
                // The colours are the second page here, as the style's tab comes first. Row 1 is
                // blue, the first colour that is not ticked yet.
                QTableWidgetItem* blue =
                    page->InfoPages()[1]->ValueList()->item(1, CEditGoodsStorageInfoPage::kNameColumn);
                blue->setCheckState(Qt::Checked);
                break;
            }
            }
            EXPECT_EQ(editor->HasUnsavedChanges(), change != EChange::None);
            if (change == EChange::None) {
                close(*editor, how);
                EXPECT_FALSE(editor->isVisible());
                EXPECT_TRUE(ui.messageBoxes.empty());
                continue;
            }
            // Kept: the editor stays with the seller's change.
            ui.messageBoxAnswers = {EMsgAnswer::No};
            close(*editor, how);
            ASSERT_EQ(ui.messageBoxes.size(), 1);
            EXPECT_EQ(ui.messageBoxes.front().text, question);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(editor->HasUnsavedChanges());
            // Dropped: the editor closes and the goods is as it was.
            ui.messageBoxAnswers = {EMsgAnswer::Yes};
            close(*editor, how);
            // One box came with No and one with Yes, and the list was cleared at the start of the
            // round, so two in all.
            EXPECT_EQ(ui.messageBoxes.size(), 2);
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(test::StoredGoodsDifferences(before, Snapshot(id)), QStringList());
        }
    }
    // Saved, the change is no longer unsaved: the editor closes without a question.
    ui.messageBoxes.clear();
    auto editor = ActiveEditor();
    Control<QComboBox>(editor->GetBasicPage(), 1010)->setEditText(QStringLiteral("新的标题"));
    ASSERT_TRUE(editor->Save());
    // Save may have asked about incomplete data. Clearing the boxes makes sure that the last check
    // is about the closing alone.
    ui.messageBoxes.clear();
    EXPECT_FALSE(editor->HasUnsavedChanges());
    close(*editor, EClose::Cancel);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(ui.messageBoxes.empty());
}

}  // namespace
