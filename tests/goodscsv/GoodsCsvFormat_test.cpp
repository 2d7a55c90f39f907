/*
 * Checks the conversions between goods values and the text of CSV fields one function at a time,
 * with no store, member or file behind them. Scalar rules are tables of an input and its expected
 * result, walked in a loop whose failure message prints the input, so a new edge case is one more
 * row. The list tests for pictures, videos and SKUs write units to text, compare that text
 * literally and read it back, which pins the written form and the reader together. The splitting
 * tests keep fields raw, quotes included, since taking the quotes off is a separate step.
 */
#include "goodscsv/GoodsCsvFormat.h"

#include "goodscsv/GoodsCsvLines.h"
#include "goodscsv/GoodsCsvReader.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace goodscsv;

// An empty text still becomes a field of two quotes, and a lone quote becomes four: one on each
// side and the inner one doubled. Separators and line breaks pass through unchanged, because the
// surrounding quotes are what protects them.
TEST(GoodsCsvFormat, QuotedFieldsDoubleEveryQuoteAndUnquoteBack) {
    const struct {
        QString text;
        QString field;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\""), QStringLiteral("\"\"\"\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a,b\tc\nd\r\ne"), QStringLiteral("\"a,b\tc\nd\r\ne\"")},
        {QStringLiteral("中文\"引号"), QStringLiteral("\"中文\"\"引号\"")},
    };
    // Each row is checked in both directions, so quoting and unquoting stay exact inverses for the
    // texts listed here.
    for (const auto& c : cases) {
        EXPECT_EQ(CsvQuotedField(c.text), c.field) << c.text.toStdString();
        EXPECT_EQ(CsvUnquote(c.field), c.text) << c.text.toStdString();
    }
}

// Codes up to 0x14 are dropped and 0x15 is the first one kept, so the first two checks stand on
// both sides of that limit. Tab, line feed and carriage return lie below it and are exempt.
TEST(GoodsCsvFormat, UnquotingDropsLowControlCharactersButKeepsTabsAndLineBreaks) {
    EXPECT_EQ(CsvUnquote(QStringLiteral("\"a\x01\x14z\"")), QStringLiteral("az"));
    EXPECT_EQ(CsvUnquote(QStringLiteral("\"a\x15\x1F\"")), QStringLiteral("a\x15\x1F"));
    EXPECT_EQ(CsvUnquote(QStringLiteral("\"a\tb\nc\rd\"")), QStringLiteral("a\tb\nc\rd"));
    // Without a leading quote the text is taken as it is; a lone quote unquotes to nothing.
    EXPECT_EQ(CsvUnquote(QStringLiteral("no quotes")), QStringLiteral("no quotes"));
    EXPECT_EQ(CsvUnquote(QStringLiteral("\"")), QString());
}

// A number is read as far as the text looks like one: leading blanks and a sign are taken, and
// reading stops at the first character that does not belong. The field is raw, so "12" in quotes
// starts with a quote and gives 0. The integer readings stop at the decimal point, which makes
// 8.25e1 an 8 there but 82.5 as a fraction.
TEST(GoodsCsvFormat, NumbersAreReadFromTheStartOfTheRawField) {
    const struct {
        const char* field;
        // Values out of range stop at the type's limit and do not wrap: 123456789012 gives
        // INT32_MAX here while the 64-bit reading holds it exactly.
        int32_t int32;
        int64_t int64;
        double fraction;
    } cases[] = {
        {"42", 42, 42, 42.0},
        {"  -7x", -7, -7, -7.0},
        {"+3.5", 3, 3, 3.5},
        {"\"12\"", 0, 0, 0.0},
        {"", 0, 0, 0.0},
        {"9223372036854775807", INT32_MAX, INT64_MAX, 9223372036854775807.0},
        {"-9223372036854775808", INT32_MIN, INT64_MIN, -9223372036854775808.0},
        {"123456789012", INT32_MAX, 123456789012LL, 123456789012.0},
        {"\t 8.25e1 ", 8, 8, 82.5},
        {"12.5元", 12, 12, 12.5},
        {"元12", 0, 0, 0.0},
        // Longer than any buffer a number of the usual length is read in.
        {"10000000000000000000000000000000000000000000000000000000000000000000000.5", INT32_MAX, INT64_MAX, 1e70},
    };
    for (const auto& c : cases) {
        const QString field = QString::fromUtf8(c.field);
        EXPECT_EQ(CsvInt32(field), c.int32) << c.field;
        EXPECT_EQ(CsvInt64(field), c.int64) << c.field;
        // The comparison allows a few units in the last place. The .5 at the end of the 71-digit
        // number is far below what a double can hold at that size, so 1e70 is the expected value.
        EXPECT_DOUBLE_EQ(CsvFraction(field), c.fraction) << c.field;
    }
    EXPECT_EQ(CsvFractionText(12.5), QStringLiteral("12.500000"));
    EXPECT_EQ(CsvFractionText(0), QStringLiteral("0.000000"));
}

// Padding needs both a date and a time: 2026-1-5 8:07 gains zeros in month, day and hour and then
// :00 for the seconds, while a date alone is returned as it came. A complete time passes
// unchanged, so normalising twice does no harm.
TEST(GoodsCsvFormat, TimesGainTheirMissingZerosAndSeconds) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"2026-1-5 8:07", "2026-01-05 08:07:00"},
        {"2026-11-5 8:07", "2026-11-05 08:07:00"},
        {"2026-1-15 18:07", "2026-01-15 18:07:00"},
        {"2026-01-05 08:07", "2026-01-05 08:07:00"},
        {"2026-01-05 08:07:09", "2026-01-05 08:07:09"},
        {"2026-1-5", "2026-1-5"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseCsvTime(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(GoodsCsvFormat, PropertyPairsKeepTheirOrderAndIgnoreTextAfterTheLastSemicolon) {
    SGoodsRecord goods;
    PropertiesFromCsv(QStringLiteral("20:30;1:-2;5:6;tail"), goods);
    // Three pairs take eight bytes each. The word tail has no semicolon after it, so it adds no
    // fourth pair and is absent from the text written below.
    EXPECT_EQ(goods.PropertiesBytes().size(), 24);
    EXPECT_EQ(PropertiesToCsv(goods), QStringLiteral("20:30;1:-2;5:6;"));
    SGoodsRecord empty;
    PropertiesFromCsv(QString(), empty);
    EXPECT_EQ(PropertiesToCsv(empty), QString());
}

TEST(GoodsCsvFormat, PictureAndVideoListsSkipLocallyDeletedUnitsAndReadBack) {
    std::vector<SPicUnit> pictures(3);
    pictures[0].Name = QStringLiteral("aa11");
    pictures[0].Type = 0;
    pictures[0].PicIndex = 1;
    pictures[0].Url = QStringLiteral("http://img.example/i1/a.jpg");
    pictures[1].Name = QStringLiteral("bb22");
    pictures[1].Type = 1;
    pictures[1].Properties = QStringLiteral("1627207:28341");
    pictures[1].ImgStatus = 1;
    pictures[2].Name = QStringLiteral("gone");
    // Status 3 keeps this unit out of the written text, so three units go in and two come back.
    pictures[2].ImgStatus = 3;
    const QString text = PicturesToCsv(pictures);
    // The layout is name:type:index:properties|address; for each unit. The first unit has no
    // properties, so its bar follows the colon directly, and the colons of its address do no harm
    // because they stand after the bar. The bar is written even when no address follows, as the
    // second unit shows.
    EXPECT_EQ(text, QStringLiteral("aa11:0:1:|http://img.example/i1/a.jpg;bb22:1:0:1627207:28341|;"));
    std::vector<SPicUnit> read;
    PicturesFromCsv(text, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Url, pictures[0].Url);
    EXPECT_EQ(read[1].Properties, pictures[1].Properties);
    EXPECT_EQ(read[1].Type, 1);
    // The text carries no status, so a unit written with status 1 comes back as 2, the same value
    // for every unit checked here.
    EXPECT_EQ(read[1].ImgStatus, 2);
    // Without a bar the rest is the properties.
    read.clear();
    // The first three colons separate name, type and index. The rest is kept whole, which lets the
    // properties 1:2 hold a colon of their own.
    PicturesFromCsv(QStringLiteral("cc:0:2:1:2;"), read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Properties, QStringLiteral("1:2"));
    EXPECT_TRUE(read[0].Url.isEmpty());

    std::vector<SVideoUnit> videos(2);
    videos[0].VideoId = 77;
    videos[0].VideoPreviewName = QStringLiteral("prev");
    videos[0].VideoURL = QStringLiteral("http://v.example/77.swf");
    videos[0].VideoStatus = 1;
    videos[1].VideoStatus = 3;
    const QString videoText = VideosToCsv(videos);
    // The address is the last part and runs up to the semicolon, so the colon in it does not split
    // it. The second video has status 3 and is left out.
    EXPECT_EQ(videoText, QStringLiteral("77:prev:http://v.example/77.swf;"));
    std::vector<SVideoUnit> readVideos;
    VideosFromCsv(videoText, readVideos);
    ASSERT_EQ(readVideos.size(), 1u);
    EXPECT_EQ(readVideos[0].VideoId, 77);
    EXPECT_EQ(readVideos[0].VideoURL, videos[0].VideoURL);
    EXPECT_EQ(readVideos[0].VideoStatus, 2);
}

TEST(GoodsCsvFormat, SkuListsCarryPricesCodesPairsAndNames) {
    std::vector<SSkuUnit> skus(2);
    skus[0].Price = 9.5;
    skus[0].Quantity = 3;
    skus[0].Outcode = QStringLiteral("A-1");
    skus[0].Properties = QStringLiteral("1627207:28341;20509:-1001");
    skus[0].Extension = QStringLiteral("1");
    skus[0].Properties_name = QStringLiteral("颜色:红色;尺码:自定义");
    skus[1].Price = 10;
    skus[1].Quantity = 0;
    skus[1].Properties = QStringLiteral("1627207:28320");
    const QString text = SkusToCsv(skus);
    // A semicolon ends a property pair as well as an entry, so the list cannot be split at
    // semicolons alone. The names stand between two $ signs because they hold colons and
    // semicolons too. An empty outer id leaves two colons side by side, as in 0::1627207.
    EXPECT_EQ(text, QStringLiteral("9.500000:3:A-1:1627207:28341;20509:-1001;$颜色:红色;尺码:自定义$;"
                                   "10.000000:0::1627207:28320;"));
    std::vector<SSkuUnit> read;
    SkusFromCsv(text, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_DOUBLE_EQ(read[0].Price, 9.5);
    EXPECT_EQ(read[0].Quantity, 3);
    EXPECT_EQ(read[0].Outcode, QStringLiteral("A-1"));
    EXPECT_EQ(read[0].Properties, skus[0].Properties);
    // The extension is not in the text. It is recovered from the negative value of the last pair,
    // -1001, and stays empty for the second SKU, whose value is positive.
    EXPECT_EQ(read[0].Extension, QStringLiteral("1"));
    EXPECT_EQ(read[0].Properties_name, skus[0].Properties_name);
    EXPECT_EQ(read[1].Outcode, QString());
    EXPECT_EQ(read[1].Properties, skus[1].Properties);
    EXPECT_TRUE(read[1].Extension.isEmpty());
}

// A list read whole is what was written; one whose text was passed over in part says so, and a goods
// whose SKUs the list cannot hold as they are is told apart before it is written.
TEST(GoodsCsvFormat, AListReadOtherwiseThanWrittenIsToldApart) {
    const struct {
        const char16_t* text;
        bool whole;
    } lists[] = {
        {u"9.5:3:A-1:1:2;$颜色:红$;10:0::3:4;", true},
        {u"", true},
        {u"39.000000:10:R:1:1627207:28326;", false},  // an outer id with ':' shifts the parts
        {u"x:1.5:2:O:1:2;", false},
        {u"5:1:O:1:2;3", false},
    };
    for (const auto& c : lists) {
        std::vector<SSkuUnit> skus;
        // The result tells whether the whole text was used, not whether units came out:
        // 5:1:O:1:2;3 yields one SKU and still answers false. A caller that needs the exact list
        // has to look at the result.
        EXPECT_EQ(SkusFromCsv(QString::fromUtf16(c.text), skus), c.whole) << QString::fromUtf16(c.text).toStdString();
    }
    const struct {
        const char16_t* outcode;
        const char16_t* names;
        bool fits;
    } skus[] = {
        {u"R-1", u"", true},
        {u"Ｒ：１；，", u"", true},
        {u"R:1", u"", false},
        {u"A;B", u"", false},
        {u"A,B", u"", false},
        {u"A'B", u"", false},
        {u"A\"B", u"", false},
        {u"A$B", u"", true},
        {u"S", u"1:-1:颜色:天空蓝", true},
        {u"S", u"1:-1:颜色:天$空", false},
    };
    // Price, quantity, pairs and extension are the same in every round, so just the outer id or
    // the names can decide the answer. A $ is harmless in an outer id but would end the names
    // early, and full-width marks are different characters from the separators they resemble.
    for (const auto& c : skus) {
        std::vector<SSkuUnit> list(1);
        list[0].Price = 39;
        list[0].Quantity = 10;
        list[0].Outcode = QString::fromUtf16(c.outcode);
        list[0].Properties = QStringLiteral("1:-1");
        list[0].Extension = QStringLiteral("1");
        list[0].Properties_name = QString::fromUtf16(c.names);
        EXPECT_EQ(SkusFitCsv(list), c.fits)
            << list[0].Outcode.toStdString() << " " << list[0].Properties_name.toStdString();
    }
}

TEST(GoodsCsvFormat, SkuEntriesAreFoundAmongTextsThatAreNotEntries) {
    // price|quantity|outcode|pairs|extension|names per entry read, "/" between entries.
    const struct {
        const char16_t* text;
        const char16_t* read;
    } cases[] = {
        {u"x:1.5:2:O:1:2;3:4;", u"1.5|2|O|1:2;3:4||"},                   // a field before the entry
        {u"bad;9:1:C:5:6;$名$;7:2::8:9;", u"9|1|C|5:6||名/7|2||8:9||"},  // names, an empty outcode
        {u"1:2:3:4:5$;6:7:8:9:10;", u"6|7|8|9:10||"},                    // no "$" in an id
        {u"1'x:2:O:1:2;", u"0|2|O|1:2||"},                               // a quote ends a part
        {u"5:1:O:1:2;3:x$;", u"5|1|O|1:2||"},                            // pairs stop at one that is not whole
        {u"5:1:O:1:2;3", u"5|1|O|1:2||"},
        {u"5:1:O:1:-2;3:-4;", u"5|1|O|1:-2;3:-4|1|"},  // a negative last value: extension
        {u"::::1:2;", u""},                            // no price, no quantity
        {u"", u""},
    };
    // When a candidate entry breaks off, reading starts again further on: in
    // 1:2:3:4:5$;6:7:8:9:10; the $ spoils the first one, and the next gives price 6, quantity 7,
    // outer id 8 and the pair 9:10.
    for (const auto& c : cases) {
        std::vector<SSkuUnit> skus;
        SkusFromCsv(QString::fromUtf16(c.text), skus);
        QStringList read;
        for (const SSkuUnit& sku : skus)
            read << QStringList{QString::number(sku.Price),
                                QString::number(sku.Quantity),
                                sku.Outcode,
                                sku.Properties,
                                sku.Extension,
                                sku.Properties_name}
                        .join(u'|');
        // The price goes through QString::number, so it appears as 1.5 and not with the six
        // decimals of the file.
        EXPECT_EQ(read.join(u'/'), QString::fromUtf16(c.read)) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(GoodsCsvFormat, RowsSplitOutsideQuotesOnlyAndTellWhenAQuotedTextGoesOn) {
    bool open = false;
    // Two separators at the end give two empty fields, one between them and one after the last, so
    // this row has five. The fields keep their outer and doubled quotes.
    QStringList fields = SplitCsvRow(QStringLiteral("\"a,b\",2,\"x\"\"y\",,"), u',', open);
    EXPECT_FALSE(open);
    EXPECT_EQ(fields, (QStringList{QStringLiteral("\"a,b\""), QStringLiteral("2"), QStringLiteral("\"x\"\"y\""),
                                   QString(), QString()}));
    // The closing quote is missing, so the tab belongs to the text and the row is reported as
    // unfinished; its next line has to be joined on before the fields mean anything.
    fields = SplitCsvRow(QStringLiteral("\"line one\t"), u'\t', open);
    EXPECT_TRUE(open);
    // A quote inside an unquoted field is a character of it.
    fields = SplitCsvRow(QStringLiteral("5\"x\t\"y\""), u'\t', open);
    EXPECT_FALSE(open);
    EXPECT_EQ(fields, (QStringList{QStringLiteral("5\"x"), QStringLiteral("\"y\"")}));
    // Whether a row goes on is told alike by the split into views.
    const struct {
        QString row;
        QChar separator;
        bool open;
    } rows[] = {
        {QStringLiteral("\"a,b\",2,\"x\"\"y\",,"), u',', false},
        {QStringLiteral("\"line one\t"), u'\t', true},
        {QStringLiteral("5\"x\t\"y\""), u'\t', false},
        {QStringLiteral("a\t\"b\"\"\t"), u'\t', true},
        {QStringLiteral("a\t\"b\"\"\"\tc"), u'\t', false},
        {QStringLiteral("\""), u',', true},
        {QString(), u',', false},
    };
    // A doubled quote does not close a text: in "b"" the quotes after b form a pair and the text
    // goes on, while in "b""" the third one closes it.
    for (const auto& c : rows) {
        // Starting from the opposite of the expected answer makes a split that leaves the flag
        // untouched fail.
        bool splitOpen = !c.open;
        const QStringList split = SplitCsvRow(c.row, c.separator, splitOpen);
        EXPECT_EQ(splitOpen, c.open) << c.row.toStdString();
        // The views into the row are the same fields.
        std::vector<QStringView> views{QStringView(u"left over")};
        // The vector arrives with an entry in it, so a split that appended without clearing would
        // fail the size check. The views point into the row, which has to outlive them.
        EXPECT_EQ(SplitCsvRowViews(c.row, c.separator, views), c.open) << c.row.toStdString();
        ASSERT_EQ(views.size(), std::size_t(split.size())) << c.row.toStdString();
        for (std::size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i], split[qsizetype(i)]) << c.row.toStdString() << " field " << i;
    }
    EXPECT_TRUE(IsBlankCsvLine(QStringLiteral(",,,"), u','));
    EXPECT_TRUE(IsBlankCsvLine(QString(), u','));
    EXPECT_FALSE(IsBlankCsvLine(QStringLiteral(",a,"), u','));
}

// An id counts when a comma stands on both sides. In 11,12, the 11 has none before it and the 12
// is not the member's, so nothing is left; in 11,11,11 just the middle one counts.
TEST(GoodsCsvFormat, ShopCategoriesKeepOnlyTheMembersIdsBetweenCommas) {
    const auto has = [](int64_t id) { return id == 11 || id == 9000000000LL; };
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {",11,12,9000000000,", ",11,9000000000,"},
        {"11,12,", ""},
        {"11,11,11", ",11,"},
        {",12,", ""},
        {"11", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterShopCategoryIds(QString::fromUtf8(c.in), has), QString::fromUtf8(c.out)) << c.in;
}

// Code 5 alone is shown to depend on the flag: 1 when it is true, 0 when it is false.
TEST(GoodsCsvFormat, ConditionCodesMapToTheStoresCodes) {
    EXPECT_EQ(StuffStatusFromCsv(5, true), 1);
    EXPECT_EQ(StuffStatusFromCsv(5, false), 0);
    EXPECT_EQ(StuffStatusFromCsv(6, false), 1);
    EXPECT_EQ(StuffStatusFromCsv(8, true), 2);
    EXPECT_EQ(StuffStatusFromCsv(0, true), 0);
    EXPECT_EQ(StuffStatusFromCsv(3, true), 3);
}

// Field is the position in the split row, not in the list of titles. After the empty title is
// dropped, b is entry 1 but still reads field 2, so data columns do not shift.
TEST(GoodsCsvFormat, EmptyTitlesAreDroppedButKeepTheirField) {
    const std::vector<SCsvTitle> titles = ParseCsvTitles(QStringLiteral("a\t\tb\tc\t"), u'\t');
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].Field, 0);
    EXPECT_EQ(titles[1].Text, QStringLiteral("b"));
    EXPECT_EQ(titles[1].Field, 2);
    EXPECT_EQ(titles[2].Field, 3);
}

}  // namespace
