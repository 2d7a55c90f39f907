// The standard products of the stand-in's catalogue: by key properties, by search pages and by id.

#include "DataServiceFixture.h"

namespace live {

namespace {

// Keeps the order of the rows and their repeats, so comparing the result with a list checks order
// and doubles as well as the ids.
std::vector<int64_t> SpuIds(const std::vector<ProductRecord>& rows) {
    std::vector<int64_t> ids;
    for (const ProductRecord& row : rows)
        ids.push_back(row.product_id);
    return ids;
}

}  // namespace

using StandardProductsTest = DataServiceTest;

TEST_F(StandardProductsTest, TheProductOfTheKeyPropertiesIsCopiedWithTheCategoryAndTextAskedFor) {
    const QString asked = QStringLiteral("20000:3050001;21541:3052001;20021:3040101");
    SStandardProductRecord product;
    // Put in before the call: desc is not among the fields asked for, so finding it empty below
    // shows that the record is reset first and not just filled over.
    product.desc = QStringLiteral("旧的描述");
    bool found = false;
    QString code, message;
    WebKiss().GetProduct(500101, asked, 1, found, product, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(found);
    EXPECT_EQ(product.cid, 500101);
    // props holds the three pairs of the request, while binds has just the two key properties of
    // the product: 20021:3040101 is in the first and not in the second.
    EXPECT_EQ(product.props, asked);
    EXPECT_EQ(product.product_id, 880101);
    EXPECT_EQ(product.binds, QStringLiteral("20000:3050001;21541:3052001"));
    EXPECT_EQ(product.binds_str, QStringLiteral("品牌:星河;型号:S3 系列"));
    EXPECT_EQ(product.name, QStringLiteral("星河 S3 原装硅胶壳"));
    EXPECT_DOUBLE_EQ(product.price, 25.0);
    EXPECT_EQ(product.status, 3);
    EXPECT_EQ(product.vertical_market, 2);
    EXPECT_EQ(product.sale_props, QStringLiteral("1627207:28340;1627207:28341"));
    EXPECT_TRUE(product.desc.isEmpty());
    const auto requests = MethodRequests("zanvel.product.get");
    ASSERT_EQ(requests.size(), 1u);
    // The list is compared as one string, so the order of the fields counts too.
    EXPECT_EQ(requests[0]["params"].value("fields", std::string()),
              "product_id,name,binds,binds_str,price,status,sale_props,vertical_market");
    EXPECT_EQ(requests[0]["params"].value("props", std::string()), asked.toStdString());

    // No product of these properties: the record stays reset and nothing is found.
    WebKiss().GetProduct(500101, QStringLiteral("20000:9"), 0, found, product, code, message);
    // found and product still hold the first call's values here, so the checks below show that a
    // failed call clears them itself. The reset status is -1, not 0.
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    EXPECT_FALSE(found);
    EXPECT_TRUE(product.name.isEmpty());
    EXPECT_TRUE(product.binds.isEmpty());
    EXPECT_EQ(product.price, 0.0);
    EXPECT_EQ(product.status, -1);
}

TEST_F(StandardProductsTest, SearchPagesAreAppendedBehindTheRowsTheListHolds) {
    // One row the caller already holds. Its id of 1 lies outside the catalogue ids expected below,
    // so it can be told from the appended rows.
    std::vector<ProductRecord> rows(1);
    rows[0].product_id = 1;
    rows[0].name = QStringLiteral("已有的行");
    int64_t total = -1;
    QString code, message;
    WebKiss().SearchProducts(500101, QString(), QString(), 0, 20, 1, rows, total, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(total, 4);
    // The total counts the four matches of the search, not the five rows the list holds
    // afterwards.
    EXPECT_EQ(SpuIds(rows), (std::vector<int64_t>{1, 880101, 880102, 880103, 880104}));
    EXPECT_EQ(rows[0].name, QStringLiteral("已有的行"));
    EXPECT_EQ(rows[1].cid, 500101);
    EXPECT_EQ(rows[1].props, QStringLiteral("20000:3050001;21541:3052001"));
    EXPECT_EQ(rows[1].props_str, QStringLiteral("品牌:星河;型号:S3 系列"));
    EXPECT_DOUBLE_EQ(rows[1].price, 25.0);
    EXPECT_EQ(rows[1].authorized, 0);
    EXPECT_TRUE(rows[1].status.isEmpty());

    // The status, vertical market and keyword narrow it; a page past the end brings nothing but the total.
    std::vector<ProductRecord> narrowed;
    // Without the keyword, status 3 and vertical market 2, the same category gave four products;
    // 880103 drops out and the total falls to 3 with it.
    WebKiss().SearchProducts(500101, QStringLiteral("星河"), QStringLiteral("3"), 2, 20, 1, narrowed, total, code,
                             message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(SpuIds(narrowed), (std::vector<int64_t>{880101, 880102, 880104}));
    EXPECT_EQ(total, 3);
    std::vector<ProductRecord> beyond;
    // With 20 rows to a page, the four products end on page 1, so page 2 is answered with success,
    // no rows and the unchanged total.
    WebKiss().SearchProducts(500101, QString(), QString(), 0, 20, 2, beyond, total, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_TRUE(beyond.empty());
    EXPECT_EQ(total, 4);
    const auto requests = MethodRequests("zanvel.products.search");
    // The log is in the order of the calls: 0 is the plain search, 1 the narrowed one, 2 the page
    // past the end. Three calls making three requests also shows that a search reads one page and
    // does not go on to the next.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2]["params"].value("page_no", std::string()), "2");
    EXPECT_EQ(requests[2]["params"].value("page_size", std::string()), "20");
    EXPECT_EQ(requests[1]["params"].value("vertical_market", std::string()), "2");

    // A failed search appends nothing.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.products.search"}, {"code", 7}});
    // rows still holds its five entries from the first search, so a size of 5 afterwards means
    // nothing was added or dropped.
    WebKiss().SearchProducts(500101, QString(), QString(), 0, 20, 1, rows, total, code, message);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    EXPECT_EQ(rows.size(), 5u);
}

TEST_F(StandardProductsTest, AProductByIdFillsOnlyTheCategoryAndKeyPropertiesOfTheRow) {
    // These three values differ from what the product's own data would be expected to give, so
    // their survival shows that the call does not overwrite the whole row.
    ProductRecord row;
    row.name = QStringLiteral("对话框的行");
    row.price = 3.5;
    row.authorized = 1;
    QString code, message;
    WebKiss().GetProductById(880201, row, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(row.cid, 500102);
    EXPECT_EQ(row.product_id, 880201);
    EXPECT_EQ(row.props, QStringLiteral("20000:3050002;20930:3053001"));
    EXPECT_EQ(row.props_str, QStringLiteral("品牌:云图;接口类型:Micro USB"));
    EXPECT_EQ(row.name, QStringLiteral("对话框的行"));
    EXPECT_DOUBLE_EQ(row.price, 3.5);
    EXPECT_EQ(row.authorized, 1);

    // An unknown product leaves the row as it was.
    const ProductRecord before = row;
    WebKiss().GetProductById(42, row, code, message);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    EXPECT_EQ(row.cid, before.cid);
    EXPECT_EQ(row.props, before.props);
}

}  // namespace live
