/*
 * Builds preview pages for made-up goods from a template with comment markers and compares the
 * resulting HTML with expected text. Most tests take one plain data set, change a few fields,
 * build the page in memory and look at the part between two known texts. The tests with the store
 * fixture go the longer way: rows are put into the store, collected into preview data and then
 * built or written to a file. A missing marker shows as an empty optional from the build and as a
 * result code from the writing functions. The template is read and the pages are written in the
 * ANSI code page, so file contents are decoded before they are compared.
 */
#include "app/core/GoodsPreviewPage.h"
#include "app/core/Categories.h"
#include "app/core/GoodsPreviewData.h"
#include "app/core/GoodsPreviewFile.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "platform/AnsiCodec.h"
#include "support/TestRoot.h"
#include "tests/app/SkuModelFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace goods_preview;

// Reads and decodes the file anew on each call, so a test may cut markers out of the returned
// string without changing what the next caller gets.
QString GoodsPreviewTemplate() {
    return platform::FromAnsi(test::ReadBytes(test::DataFile(QStringLiteral("preview/detail.htm"))));
}

// An empty templateText selects the test's own template. A caller that reads a template from
// elsewhere therefore has to check that it is not empty, or a failed read would go unnoticed here.
std::optional<QString> GoodsPreviewBuild(const SGoodsPreviewData& data, const QString& templateText = QString()) {
    return BuildGoodsPreviewPage(templateText.isEmpty() ? GoodsPreviewTemplate() : templateText, data,
                                 CMainLanguage::BuiltIn(), QString());
}

// A fixed-price goods with one selected sale value, so that every marker of the template is used.
SGoodsPreviewData GoodsPreviewPlainData() {
    // The ids tie the parts together: the goods' property blob holds the pair 20:201, the
    // attribute property has id 20, and the value record carries 20 and 201 under the map key 20.
    // Changing one of them alone takes the attribute line out of the page.
    SGoodsPreviewData data;
    data.Goods.Title = QStringLiteral("T");
    data.Goods.AuctionType = QStringLiteral("b");
    data.Goods.SetPropertiesBytes(test::BlobOf({{20, 201}}));
    data.AttributeProperties.resize(1);
    data.AttributeProperties[0].PropertyId = 20;
    data.AttributeProperties[0].AliasName = QStringLiteral("Brand");
    CategoryPropertyValueRecord brand;
    brand.PropertyId = 20;
    brand.ValueId = 201;
    brand.ValueName = QStringLiteral("Own");
    data.AttributeValues.emplace(20, brand);
    SPreviewSaleProperty colour;
    colour.AliasName = QStringLiteral("Colour");
    // This one selected value is what makes the build take the route with the stock part. Tests
    // clear SelectedValues to get the other route.
    colour.SelectedValues.push_back({1, 11, QStringLiteral("Red"), QString()});
    data.SaleProperties.push_back(colour);
    return data;
}

// The goods' part of the page between the first two texts.
QString GoodsPreviewBetween(const QString& page, const QString& from, const QString& to) {
    // Cuts out the text after the first from up to the next to. The search for to starts behind
    // from, so an earlier occurrence does not count. With the page "a[bc]d" and the texts "[" and
    // "]", start is 1, end is 4, and mid(2, 2) gives "bc". A text that is not found comes back as
    // "<no ...>", which names it in the failure message.
    const qsizetype start = page.indexOf(from);
    if (start < 0)
        return QStringLiteral("<no %1>").arg(from);
    const qsizetype end = page.indexOf(to, start + from.size());
    return end < 0 ? QStringLiteral("<no %1>").arg(to) : page.mid(start + from.size(), end - start - from.size());
}

// Adds a full set of stored rows to the SKU model fixture. GoldenGoods returns the goods record
// but writes its pictures and SKUs to the store on the way, so it has to run before anything
// collects the preview data. Passing its result as an argument is enough, since arguments are
// evaluated before the called function starts.
class GoodsPreviewStoreTest : public test::SkuModelTest {
protected:
    // The goods of the golden page: two colours (one with an alias and a picture) and one size chosen,
    // a brand attribute, two pictures of its own, two SKUs, and outside text that needs escaping.
    SGoodsRecord GoldenGoods() {
        // The alias text has the form property:value:text, so "1:12:..." renames value 12 of
        // property 1, the colour. Value 11 has no alias here and keeps its catalogue name.
        SGoodsRecord goods = Goods({{test::kColour, 11}, {test::kColour, 12}, {test::kSize, 21}, {test::kBrand, 201}},
                                   QStringLiteral("1:12:深蓝<&>"));
        goods.Title = QStringLiteral("纯棉短袖 <script>alert(1)</script> & co");
        goods.AuctionType = QStringLiteral("b");
        goods.Quantity = 30;
        goods.ShippingOption = 1;
        goods.OrdinaryPostFee = 8;
        goods.FastPostFee = 12;
        goods.EMSPostFee = 25.5;
        goods.Prov = QStringLiteral("浙江");
        goods.City = QStringLiteral("杭州<i>");
        goods.StuffStatus = 0;
        goods.HaveInvoice = 1;
        goods.HaveFastDeliver = 1;
        goods.Description = QStringLiteral("<p>Soft <b>cotton</b></p>");

        // The first entry spells out std::pair so that the element type can be deduced; the second
        // is converted to it. The second name contains a space and parentheses, which have to be
        // percent-encoded once they are part of a file address.
        for (const auto& [index, name] : {std::pair{0, QStringLiteral("abc123")}, {1, QStringLiteral("def 4(5)")}}) {
            SPicUnit picture;
            picture.GoodsId = goods.ClientId;
            picture.PicClientId = QStringLiteral("PIC%1").arg(index);
            picture.PicIndex = index;
            picture.Name = name;
            store->UpdateOrInsertPicUnit(picture);
        }
        SPicUnit valuePicture;
        valuePicture.GoodsId = goods.ClientId;
        valuePicture.PicClientId = QStringLiteral("PICV");
        // Type 1 together with the pair "1:11" ties this picture to colour 11. The two pictures
        // above set neither field and belong to the goods as a whole.
        valuePicture.Type = 1;
        valuePicture.Properties = QStringLiteral("1:11");
        valuePicture.Name = QStringLiteral("f00d");
        valuePicture.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(valuePicture);
        // One row for each colour, both in size 21. The amounts 10 and 20 add up to the 30 in
        // goods.Quantity, so the goods and its SKUs agree.
        StoreSku(QStringLiteral("1:11;2:21"), 59.5, 10);
        StoreSku(QStringLiteral("1:12;2:21"), 61, 20);
        return goods;
    }
};

TEST_F(GoodsPreviewStoreTest, TheGoldenPageFillsEveryMarkerFromTheStoreTheModelAndTheCategoryTree) {
    // The tree is loaded before its address goes to the collector, which takes category
    // information from it.
    CCategories categories(*store);
    categories.Load();
    const SGoodsPreviewData data =
        CollectGoodsPreviewData(GoldenGoods(), *store, &categories, QStringLiteral("/seller/Images/"));
    // The last argument is a fixed path instead of this process's own folder, so the page does not
    // depend on where the test runs.
    const std::optional<QString> page = BuildGoodsPreviewPage(GoodsPreviewTemplate(), data, CMainLanguage::BuiltIn(),
                                                              QStringLiteral("/opt/quillmate/Htemplate"));
    ASSERT_TRUE(page);
    // The value picture lies in the member's picture folder below this process's data root.
    QString shown = *page;
    // The data root differs between runs, so its address is replaced by a fixed one before
    // comparing. It is encoded in full, as in the page, because otherwise a root with special
    // characters would not be found. RootFolder ends with a slash, hence the slash in the
    // replacement.
    shown.replace(QUrl::fromLocalFile(CAppPathes::instance().RootFolder).toString(QUrl::FullyEncoded),
                  QStringLiteral("file:///data-root/"));
    // The expected page is kept in UTF-8, unlike the template, and is therefore decoded
    // differently.
    const QString expected =
        QString::fromUtf8(test::ReadBytes(test::DataFile(QStringLiteral("preview/expected-preview.htm"))));
    // EXPECT instead of ASSERT, so that after a mismatch the test goes on and writes the page that
    // was built.
    EXPECT_EQ(shown, expected);
    if (shown != expected) {
        // For a look at the difference with a diff tool.
        const QString actualFile = test::ProcessDataRoot() + QStringLiteral("/actual-preview.htm");
        test::WriteBytes(actualFile, shown.toUtf8());
        ADD_FAILURE() << "the page built is in " << actualFile.toStdString();
    }
}

// Runs the whole way from the goods to a file. WriteGoodsPreview finds the template itself and
// hands the path of the page back through pageFile, so the template has to be in the program's
// folder before the call.
TEST_F(GoodsPreviewStoreTest, ThePageGoesIntoTheMembersTemporaryFolderInTheAnsiCodePage) {
    const QString templateFolder = CAppPathes::instance().RootFolder + QStringLiteral("Htemplate/");
    QDir().mkpath(templateFolder);
    // The template lies in the program's folder, which every test of the process shares: a copy an earlier
    // run of this test left would stop the copy (it never replaces a file).
    QFile::remove(GetGoodsPreviewTemplateFile());
    ASSERT_TRUE(QFile::copy(test::DataFile(QStringLiteral("preview/detail.htm")), GetGoodsPreviewTemplateFile()));
    // The place beside the program where no page may appear; the check below would catch a page
    // written there instead of in the member's folder.
    const QString programPage = CAppPathes::instance().RootFolder + QStringLiteral("preview.htm");

    QString pageFile;
    ASSERT_EQ(WriteGoodsPreview(*member, GoldenGoods(), pageFile), EGoodsPreviewResult::Written);
    // absolutePath() returns the folder without a final slash, while the folder names here end
    // with one, so it is added before comparing.
    EXPECT_EQ(QFileInfo(pageFile).absolutePath() + u'/',
              CAppPathes::instance().GetUserFolder(test::TestNick()) + QStringLiteral("Temporary/"));
    EXPECT_FALSE(QFile::exists(programPage));
    // Decoding with the ANSI code page is itself part of the check: had the page been written in
    // another encoding, the Chinese text of the title would not come back as expected.
    const QString written = platform::FromAnsi(test::ReadBytes(pageFile));
    EXPECT_TRUE(written.contains(QStringLiteral("<TITLE>Zanvel网--纯棉短袖 &lt;script&gt;")));
    // The template's own files are found from the member's folder through the base address.
    EXPECT_TRUE(written.contains(QStringLiteral("<head><base href=\"") +
                                 QUrl::fromLocalFile(templateFolder).toString(QUrl::FullyEncoded) +
                                 QStringLiteral("\">")));

    // A second preview replaces the page.
    SGoodsRecord other = GoldenGoods();
    // The expected text runs up to the closing tag, so a title in which something of the first,
    // longer one remained would not match.
    other.Title = QStringLiteral("Second");
    ASSERT_EQ(WriteGoodsPreview(*member, other, pageFile), EGoodsPreviewResult::Written);
    EXPECT_TRUE(platform::FromAnsi(test::ReadBytes(pageFile)).contains(QStringLiteral("Zanvel网--Second</TITLE>")));
}

// Goes through the failure results one after another, using the same data, and checks after the
// first two that no page file came into being.
TEST_F(GoodsPreviewStoreTest, AMissingTemplateOrAnUnwritablePageIsReportedAndAMissingMarkerWritesNothing) {
    const QString pageFile = test::NewTempFolder() + QStringLiteral("/preview.htm");
    const SGoodsPreviewData data = GoodsPreviewPlainData();
    // The template path names a file that nobody has created in a fresh folder, so reading it
    // fails before there is anything to build.
    EXPECT_EQ(WriteGoodsPreviewFile(test::NewTempFolder() + QStringLiteral("/detail.htm"), pageFile, data,
                                    CMainLanguage::BuiltIn()),
              EGoodsPreviewResult::TemplateUnreadable);
    EXPECT_FALSE(QFile::exists(pageFile));

    const QString broken = test::NewTempFolder() + QStringLiteral("/detail.htm");
    // The marker is removed from the decoded text and the rest is encoded again, because the
    // writer expects the template in the ANSI code page. The plain data has no description text,
    // yet its marker is still required.
    test::WriteBytes(broken, platform::ToAnsi(GoodsPreviewTemplate().remove(QString::fromUtf16(kDescription))));
    EXPECT_EQ(WriteGoodsPreviewFile(broken, pageFile, data, CMainLanguage::BuiltIn()),
              EGoodsPreviewResult::MarkerMissing);
    // A build that stops at a missing marker must not leave a partly filled page behind.
    EXPECT_FALSE(QFile::exists(pageFile));

    // The template is intact here, so the missing folder is the one thing that can fail. The
    // writer reports it and does not create the folders.
    EXPECT_EQ(WriteGoodsPreviewFile(test::DataFile(QStringLiteral("preview/detail.htm")),
                                    test::NewTempFolder() + QStringLiteral("/no/such/folder/preview.htm"), data,
                                    CMainLanguage::BuiltIn()),
              EGoodsPreviewResult::PageUnwritable);
}

// Puts the same text with all five HTML special characters into the fields that come from the
// seller or the catalogue, then counts its escaped form. The description is left out, since it is
// HTML by intent and has its own test.
TEST(GoodsPreviewPage, EveryTextFromOutsideIsEscapedWhereItIsInserted) {
    const QString hostile = QStringLiteral("<script>x()</script>&\"'");
    const QString escaped = QStringLiteral("&lt;script&gt;x()&lt;/script&gt;&amp;&quot;&#39;");
    SGoodsPreviewData data = GoodsPreviewPlainData();
    data.Goods.Title = hostile;
    data.Goods.Prov = hostile;
    data.Goods.City = hostile;
    data.CategoryPath = hostile;
    data.SaleProperties[0].AliasName = hostile;
    data.SaleProperties[0].SelectedValues[0].Text = hostile;
    data.AttributeProperties[0].AliasName = hostile;
    data.AttributeValues.begin()->second.ValueName = hostile;
    data.Skus.push_back({hostile, 1.0, 1});
    const std::optional<QString> page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    // The search text includes x(), so a script element belonging to the template itself would not
    // be mistaken for the inserted one.
    EXPECT_FALSE(page->contains(QStringLiteral("<script>x()")));
    // Title twice, province and city, path, property name twice, value text twice, attribute name and
    // value, SKU.
    EXPECT_EQ(page->count(escaped), 12);
}

// Formats are judged one by one: two of the three replacements fall back to the built-in text
// while the third stays in use within the same page.
TEST(GoodsPreviewPage, CatalogueFormatsThatDoNotFitTheirValuesGiveWayToTheBuiltInOnes) {
    CMainLanguage catalogue = CMainLanguage::BuiltIn();
    // Asks for more values than a price offers, and for %n, which in C's printf stores a count
    // through a pointer instead of printing.
    catalogue.Strings.StrongPriceFmt = QStringLiteral("<b>%s%s%n</b>");
    // The %d asks for a number where the values are texts, the province and the city.
    catalogue.Strings.ProductLocation = QStringLiteral("%d in %s %s");
    // Takes one floating-point value, as the built-in format does, so it is accepted: a fee of 3
    // becomes "3.0 yuan".
    catalogue.Strings.MoneyFmt = QStringLiteral("%.1f yuan");
    SGoodsPreviewData data = GoodsPreviewPlainData();
    data.Goods.Price = 12.5;
    data.Goods.ShippingOption = 1;
    data.Goods.OrdinaryPostFee = 3;
    data.Goods.Prov = QStringLiteral("P");
    data.Goods.City = QStringLiteral("C");
    const std::optional<QString> page = BuildGoodsPreviewPage(GoodsPreviewTemplate(), data, catalogue, QString());
    ASSERT_TRUE(page);
    // The built-in format shows 12.5 with two decimals. The accepted one-decimal money format does
    // not reach this price.
    EXPECT_TRUE(page->contains(QStringLiteral("<STRONG id=\"J_StrPrice\">12.50</STRONG>元")));
    EXPECT_TRUE(page->contains(QStringLiteral("<SPAN>所 在 地：</SPAN><EM>PC</EM>")));
    // A replacement that fits its value is used.
    EXPECT_TRUE(page->contains(QStringLiteral("平邮:3.0 yuan")));
}

// The description is already HTML. Escaping it would show its tags as text and turn the stored
// &amp; into &amp;amp;.
TEST(GoodsPreviewPage, TheDescriptionGoesInAsStored) {
    SGoodsPreviewData data = GoodsPreviewPlainData();
    data.Goods.Description = QStringLiteral("<p>A <b>bold</b> &amp; plain</p>");
    const std::optional<QString> page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    EXPECT_EQ(GoodsPreviewBetween(*page, QStringLiteral("id=\"ItemDesc\">"), QStringLiteral("</div>")),
              data.Goods.Description);
}

TEST(GoodsPreviewPage, PicturePathsBecomeEscapedFileUrlsWhateverTheirCase) {
    // Space, parentheses and apostrophe become %20, %28, %29 and %27, while upper and lower case
    // stay as they are, which matters on file systems that tell them apart.
    EXPECT_EQ(PreviewFileUrl(QStringLiteral("/Data/Users/Demo/Images/Ab C(1)'x.zvi")),
              QStringLiteral("file:///Data/Users/Demo/Images/Ab%20C%281%29%27x.zvi"));
    // Shows the two stages in order. Percent-encoding turns the quotation mark into %22 and leaves
    // the ampersand, which HTML escaping then turns into &amp;. The other way round, the quotation
    // mark would already have become an entity before it could be encoded.
    EXPECT_EQ(PreviewFileUrl(QStringLiteral("/a/b&c\".zvi")), QStringLiteral("file:///a/b&amp;c%22.zvi"));
}

TEST(GoodsPreviewPage, EachMarkerTheGoodsNeedsStopsTheBuildWhenTheTemplateLacksIt) {
    const SGoodsPreviewData data = GoodsPreviewPlainData();
    // With the complete template the build succeeds, so a failure in the loop comes from the
    // removed marker and not from the data.
    ASSERT_TRUE(GoodsPreviewBuild(data));
    // The list includes markers whose content is empty for this data, such as the thumbnails and
    // the SKU map: having nothing to show does not make them optional. The loop also proves that
    // the template contains each listed marker, since removing an absent one would change nothing
    // and the build would succeed.
    for (const char16_t* marker : {kTitleEnd, kCategoryPath, kHeading, kPrice, kShipping, kSaleProperties, kStock,
                                   kBuyOrBid, kLocation, kNewOrOld, kMainPicture, kThumbnails, kAttributes,
                                   kDescription, kInvoice, kGuarantee, kFastDeliver, kSkuMap}) {
        const QString text = GoodsPreviewTemplate().remove(QString::fromUtf16(marker));
        EXPECT_FALSE(GoodsPreviewBuild(data, text)) << QString::fromUtf16(marker).toStdString();
    }
    // Markers only some goods need.
    SGoodsPreviewData unselected = data;
    // Without a selected value the requirement switches: the stock marker may be missing, but the
    // marker for goods without SKUs becomes necessary.
    unselected.SaleProperties[0].SelectedValues.clear();
    EXPECT_TRUE(GoodsPreviewBuild(unselected, GoodsPreviewTemplate().remove(QString::fromUtf16(kStock))));
    EXPECT_FALSE(GoodsPreviewBuild(unselected, GoodsPreviewTemplate().remove(QString::fromUtf16(kNoSkus))));
    SGoodsPreviewData noAttributes = data;
    // An empty property blob means that the goods has no attributes, even though the category
    // still offers some, so the attribute marker is no longer looked for.
    noAttributes.Goods.SetPropertiesBytes(QByteArray());
    EXPECT_TRUE(GoodsPreviewBuild(noAttributes, GoodsPreviewTemplate().remove(QString::fromUtf16(kAttributes))));
}

TEST(GoodsPreviewPage, WithoutASelectedSaleValueTheBlocksAndTheStockPartAreLeftOut) {
    SGoodsPreviewData data = GoodsPreviewPlainData();
    data.SaleProperties[0].SelectedValues.clear();
    // A number that is not expected anywhere else in the page, so its absence proves that the
    // quantity is not shown.
    data.Goods.Quantity = 77;
    const std::optional<QString> page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    // The marker and the buy block are direct neighbours here, which shows that the stock part
    // between them was cut out completely.
    EXPECT_TRUE(page->contains(QStringLiteral("<div class=\"skin\"><!--IFHaveNoSKUs-->\n<div class=\"buy\">")));
    EXPECT_FALSE(page->contains(QStringLiteral("J_SpanStock")));
    EXPECT_FALSE(page->contains(QStringLiteral("Colour")));
    EXPECT_FALSE(page->contains(QStringLiteral("77")));
    // No SKU lines: the map stays as in the template.
    EXPECT_TRUE(page->contains(QStringLiteral("{\"skuMap\":{}};")));
}

TEST(GoodsPreviewPage, PicturesWithoutAMainPictureMarkNoThumbnailSelected) {
    // One picture list with the two page fragments expected for it. The position in files counts:
    // the first entry is the main picture, and an empty string stands for a place without a
    // picture.
    struct Case {
        QStringList files;
        const char* main;
        const char* thumbnails;
    };
    // No pictures give the placeholder and one empty list item. With the first place empty, the
    // placeholder stays and picture b is listed without being selected. With a, nothing, c,
    // picture a is both the main picture and the selected thumbnail, and the gap in the middle
    // produces no list item. The space in "<li >" remains when no class is inserted.
    const Case cases[] = {
        {{}, " src=\"template2.files/no_picture.svg\" width=\"310\" height=\"310\"", "<li ></li>"},
        {{QString(), QStringLiteral("/i/b.zvi")},
         " src=\"template2.files/no_picture.svg\" width=\"310\" height=\"310\"",
         "<li ><a href=\"#\" class=\"pic\"><img src=\"file:///i/b.zvi\" width=\"40\" height=\"40\" /></a></li>"},
        {{QStringLiteral("/i/a.zvi"), QString(), QStringLiteral("/i/c.zvi")},
         " src=\"file:///i/a.zvi\" width=\"310\" height=\"310\"",
         "<li class=\"selected\"><a href=\"#\" class=\"pic\"><img src=\"file:///i/a.zvi\" width=\"40\" height=\"40\" "
         "/></a></li><li ><a href=\"#\" class=\"pic\"><img src=\"file:///i/c.zvi\" width=\"40\" height=\"40\" "
         "/></a></li>"},
    };
    for (const Case& c : cases) {
        SGoodsPreviewData data = GoodsPreviewPlainData();
        data.PictureFiles = c.files;
        const std::optional<QString> page = GoodsPreviewBuild(data);
        ASSERT_TRUE(page);
        EXPECT_EQ(GoodsPreviewBetween(*page, QStringLiteral("id=\"J_ImgBooth\""), QStringLiteral(" alt=")),
                  QString::fromUtf8(c.main));
        EXPECT_EQ(GoodsPreviewBetween(*page, QStringLiteral("class=\"thumb clearfix\">"), QStringLiteral("</ul>")),
                  QString::fromUtf8(c.thumbnails));
    }
}

TEST(GoodsPreviewPage, PriceShippingConditionAndServicesFollowTheGoods) {
    SGoodsPreviewData data = GoodsPreviewPlainData();
    // Type "a" switches from the fixed price of the plain data to bidding: the page gains a
    // starting price and an increment, and the buy picture gives way to the bid picture.
    data.Goods.AuctionType = QStringLiteral("a");
    data.Goods.Price = 10;
    data.Goods.Increment = 0.5;
    data.Goods.ShippingOption = 2;
    data.Goods.StuffStatus = 7;
    std::optional<QString> page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    // The line break in the end text is needed. The fragment itself contains "</LI></UL>" between
    // its two lists, and without the break the cut would end there. The price of 10 appears both
    // as the current and as the starting price.
    EXPECT_EQ(GoodsPreviewBetween(*page, QStringLiteral("class=\"detail-price\" >"), QStringLiteral("</LI></UL>\n")),
              QStringLiteral("<SPAN>当前价格：</SPAN><STRONG id=\"J_StrPrice\">10.00</STRONG>元</LI></UL>"
                             "<UL class=\"other clearfix\"><LI><SPAN>起始价格：</SPAN>10.00元</LI><LI><SPAN>"
                             "加价幅度：</SPAN>0.50元"));
    EXPECT_TRUE(page->contains(QStringLiteral("clearfix\"><SPAN>运　　费：</SPAN>卖家承担运费</LI></UL>")));
    EXPECT_TRUE(page->contains(QStringLiteral("<img alt=\"出价\" src=\"template2.files/bid_v2.png\"/>")));
    // An unknown condition leaves its marker.
    EXPECT_TRUE(page->contains(QStringLiteral("<li><!--NewOrOld--></li>")));
    // The plain data sets none of the three services, so these lines show the texts for goods that
    // do not offer them.
    EXPECT_TRUE(page->contains(QStringLiteral("<SPAN>发票:</SPAN>无")));
    EXPECT_TRUE(page->contains(QStringLiteral("<SPAN>保修:</SPAN>无")));
    EXPECT_TRUE(page->contains(QStringLiteral("<SPAN>闪电发货:</SPAN>不支持")));

    // ShippingOption is still 2 from above, so this also shows that a postage template takes
    // precedence over the seller paying for shipping.
    data.Goods.PostPageId = 3;  // a postage template: no shipping text
    data.Goods.StuffStatus = 2;
    page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->contains(QStringLiteral("class=\"delivery clearfix\"></UL>")));
    EXPECT_TRUE(page->contains(QStringLiteral("<li><SPAN>宝贝类型：</SPAN><EM> 闲置 </EM></li>")));
}

// Covers the attribute list in one go: free texts, single and multiple values, unknown values,
// unused properties and child properties that refer back to their parents.
TEST(GoodsPreviewPage, AttributesShowInputTextsValuesAndChildPropertiesOnce) {
    SGoodsPreviewData data = GoodsPreviewPlainData();
    // The three flags are, in order, choice from a list, several choices and free input. Note is
    // free input alone, Model takes a choice or a text, and Fabric takes several choices plus a
    // text.
    auto property = [](int32_t id, const char* name, int32_t isEnum, int32_t multi, int32_t input) {
        CategoryPropertyRecord record;
        record.PropertyId = id;
        record.AliasName = QString::fromUtf8(name);
        record.IsEnumProp = isEnum;
        record.MultiSelect = multi;
        record.IsInputProp = input;
        return record;
    };
    auto value = [](int32_t propertyId, int32_t valueId, const char* name) {
        CategoryPropertyValueRecord record;
        record.PropertyId = propertyId;
        record.ValueId = valueId;
        record.ValueName = QString::fromUtf8(name);
        return record;
    };
    data.AttributeProperties = {property(30, "Note", 0, 0, 1), property(31, "Model", 1, 0, 1),
                                property(32, "Fabric", 1, 1, 1), property(33, "Absent", 1, 0, 0),
                                property(34, "Kind", 1, 0, 0)};
    data.AttributeValues = {{32, value(32, 1, "Silk")}, {32, value(32, 2, "Wool")}, {34, value(34, 5, "Top")}};
    // The values of Fabric are listed as 2, 1, 9. The page follows this order and not that of the
    // value table, giving Wool before Silk, and skips 9, which has no record. Property 33 does not
    // occur, so Absent gets no line. The pair 35:50 belongs to a property that appears only
    // through the child lookup.
    data.Goods.SetPropertiesBytes(test::BlobOf({{30, 0}, {31, 0}, {32, 2}, {32, 1}, {32, 9}, {34, 5}, {35, 50}}));
    data.Goods.InputPropIds = QStringLiteral("30,31,32");
    // Commas separate the texts for the ids 30, 31 and 32. Note takes its text up to the first
    // semicolon. Model's text splits into its own value X1, then the name and value pair Size and
    // L, and a final Left that has no partner and is dropped. Fabric gets "extra" after its chosen
    // values.
    data.Goods.InputPropStr = QStringLiteral("free <text>;ignored,X1;Size;L;Left,extra");
    // The child properties of Kind:Top name Kind again and Sleeve; Sleeve's value names Kind once more.
    int lookups = 0;
    // Stands in for the category lookup. For pairs other than the two below, it leaves both
    // outputs as they were passed in, which means no child properties.
    data.ChildAttributes = [&](int32_t propertyId, int32_t valueId, std::vector<CategoryPropertyRecord>& properties,
                               std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
        ++lookups;
        if ((propertyId == 34 && valueId == 5) || (propertyId == 35 && valueId == 50)) {
            properties = {property(34, "Kind", 1, 0, 0), property(35, "Sleeve", 1, 0, 0)};
            values = {{34, value(34, 5, "Top")}, {35, value(35, 50, "Long")}};
        }
    };
    const std::optional<QString> page = GoodsPreviewBuild(data);
    ASSERT_TRUE(page);
    // The last three lines of list items show how the expansion ends. Kind:Top from the goods
    // brings the first block with Kind and Sleeve; Sleeve:Long in it brings the second. There both
    // pairs have already been expanded, so they are shown but bring nothing further.
    EXPECT_EQ(GoodsPreviewBetween(*page, QStringLiteral("id=\"ItemAttributes\">"), QStringLiteral("</div>")),
              QStringLiteral("<UL><LI>Note：free &lt;text&gt;</LI>"
                             "<LI>Model：X1</LI><LI>Size：L</LI>"
                             "<LI>Fabric：Wool Silk extra </LI>"
                             "<LI>Kind：Top </LI>"
                             "<LI>Kind：Top </LI><LI>Sleeve：Long </LI>"
                             "<LI>Kind：Top </LI><LI>Sleeve：Long </LI>"
                             "</UL>"));
    // A generous upper bound: it does not fix the exact number of lookups but fails if the
    // circular child properties are followed again and again.
    EXPECT_LT(lookups, 10);
}

// The template the program ships (shell/Htemplate, copied beside the program) holds every marker, in
// an order the build can follow, for goods with and without chosen sale values.
TEST(GoodsPreviewPage, TheShippedTemplateTakesGoodsWithAndWithoutSaleValues) {
    const QByteArray bytes = test::ReadBytes(test::DataFile(QStringLiteral("../../shell/Htemplate/detail.htm")));
    // Stops here if the file could not be read. An empty text would make GoodsPreviewBuild use the
    // test's own template, and the checks below would then say nothing about the shipped one.
    ASSERT_FALSE(bytes.isEmpty());
    const QString shipped = platform::FromAnsi(bytes);
    // A fixed Chinese text of the template, found only if the bytes were decoded with the right
    // code page.
    EXPECT_TRUE(shipped.contains(QStringLiteral("宝贝详情")));
    SGoodsPreviewData data = GoodsPreviewPlainData();
    data.Goods.Title = QStringLiteral("预览宝贝");
    const std::optional<QString> withValues = GoodsPreviewBuild(data, shipped);
    ASSERT_TRUE(withValues.has_value());
    EXPECT_TRUE(withValues->contains(QStringLiteral("<h3>预览宝贝</h3>")));
    // The plain data sets no quantity, so the stock part is present and shows 0.
    EXPECT_TRUE(withValues->contains(QStringLiteral("id=\"J_SpanStock\">0</span>")));
    // Removes the sale property itself, where other tests only clear its selected values. The
    // build takes the same route without the stock part.
    data.SaleProperties.clear();
    const std::optional<QString> withoutValues = GoodsPreviewBuild(data, shipped);
    ASSERT_TRUE(withoutValues.has_value());
    EXPECT_FALSE(withoutValues->contains(QStringLiteral("J_SpanStock")));
    // The buy button follows the removed part and must survive the cut.
    EXPECT_TRUE(withoutValues->contains(QStringLiteral("buy_now_v2.png")));
}

}  // namespace
