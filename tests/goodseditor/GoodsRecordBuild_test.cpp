/*
 * Checks how the values of the editor's basic page are merged into a stored goods record.
 * ApplyBasicPageValues changes the record in place: a value the page leaves unset keeps what is
 * stored, a value that means the same as the stored one keeps its exact form, and a real change is
 * converted and written. The cases therefore start from a full record, set a few page values and
 * compare the result with the stored row. The later tests do the same for the binary list of
 * property pairs, where order and leftover bytes matter too.
 */
#include "goodseditor/GoodsRecordBuild.h"

#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

namespace {

using test::FullGoodsRecord;

// The start time a listing gets when it was timed and no longer is.
const QString kNoStart = QStringLiteral("1980-01-01 00:00:00");

// Takes the stored record by value, so the caller's copy stays as it was and can be compared with
// the result. Values that the function does not set remain unset on the page.
SGoodsRecord Built(const std::function<void(SBasicPageValues&)>& set, SGoodsRecord stored = FullGoodsRecord()) {
    SBasicPageValues values;
    values.ClientId = stored.ClientId;
    set(values);
    ApplyBasicPageValues(values, stored);
    return stored;
}

TEST(GoodsRecordBuild, SellerCodeSeparatorsBecomeFullWidthAndTitleLosesOuterBlanks) {
    const SGoodsRecord record = Built([](SBasicPageValues& v) {
        // Five different ASCII separators in one code, so that each replacement shows. The quotes
        // become the closing curly ones, and the letters between them stay.
        v.SellerCode = QStringLiteral("A:B;C'D\"E,F");
        v.Title = QStringLiteral("  夏季 T恤 \t");
    });
    EXPECT_EQ(record.SellerCode, QStringLiteral("A：B；C’D”E，F"));
    EXPECT_EQ(record.Title, QStringLiteral("夏季 T恤"));
    // Two separators in a row are both replaced; they are not merged into one.
    EXPECT_EQ(ToFullWidthSeparators(QStringLiteral("::")), QStringLiteral("：："));
}

// Values the marketplace gave, shown and saved without a change, stay byte for byte: the conversions and
// limits of what a seller types apply to typed values only.
TEST(GoodsRecordBuild, UntouchedMarketplaceValuesStayByteForByte) {
    // One function prepares the stored record, the next one fills the page from it, and the last
    // compares the record before and after the merge.
    struct Case {
        const char* name;
        std::function<void(SGoodsRecord&)> stored;
        std::function<void(SBasicPageValues&, const SGoodsRecord&)> page;  // what the page gives back
        std::function<void(const SGoodsRecord& before, const SGoodsRecord& after)> check;
    };
    const Case cases[] = {
        {"a seller code with ASCII separators", [](SGoodsRecord& r) { r.SellerCode = QStringLiteral("A\"B'C;D:E,F"); },
         [](SBasicPageValues& v, const SGoodsRecord& r) { v.SellerCode = r.SellerCode; },
         [](const SGoodsRecord& b, const SGoodsRecord& a) { EXPECT_EQ(a.SellerCode, b.SellerCode); }},
        {"a seller code of 40 characters",
         [](SGoodsRecord& r) { r.SellerCode = QStringLiteral("QM-F104-").leftJustified(40, u'7'); },
         [](SBasicPageValues& v, const SGoodsRecord& r) { v.SellerCode = r.SellerCode; },
         [](const SGoodsRecord& b, const SGoodsRecord& a) { EXPECT_EQ(a.SellerCode, b.SellerCode); }},
        {"a title with blanks and a tab", [](SGoodsRecord& r) { r.Title = QStringLiteral(" 青瓷\t对杯  "); },
         [](SBasicPageValues& v, const SGoodsRecord& r) { v.Title = r.Title; },
         [](const SGoodsRecord& b, const SGoodsRecord& a) { EXPECT_EQ(a.Title, b.Title); }},
        {"input properties in the marketplace's order",
         [](SGoodsRecord& r) {
             // Ids and texts belong together by position: 20001 goes with the first text and 20000
             // with the second.
             r.InputPropIds = QStringLiteral("20001,20000");
             r.InputPropStr = QStringLiteral("型号　Ａ,自有品牌");
         },
         [](SBasicPageValues& v, const SGoodsRecord&) {
             // The page gives the same two pairs sorted by id. Since no pair differs, the stored
             // order must stay in both fields; changing just one of them would tie texts to the
             // wrong ids.
             v.PropertyEditor = SPropertyEditorValues();
             v.PropertyEditor->InputPropIds = QStringLiteral("20000,20001");
             v.PropertyEditor->InputPropStr = QStringLiteral("自有品牌,型号　Ａ");
         },
         [](const SGoodsRecord& b, const SGoodsRecord& a) {
             EXPECT_EQ(a.InputPropIds, b.InputPropIds);
             EXPECT_EQ(a.InputPropStr, b.InputPropStr);
         }},
        {"an alias that alone names a seller's own value",
         [](SGoodsRecord& r) { r.Properties_alias = QStringLiteral("1:11:中国红;1:-1:天空蓝"); },
         [](SBasicPageValues& v, const SGoodsRecord&) {
             // The page reports the alias of value 11 but not the one under value id -1. Its
             // absence is not a deletion, so the stored alias text keeps both parts.
             v.SaleProperties = SSalePageValues();
             v.SaleProperties->PropertyIds = {1};
             v.SaleProperties->Aliases = QStringLiteral("1:11:中国红");
         },
         [](const SGoodsRecord& b, const SGoodsRecord& a) { EXPECT_EQ(a.Properties_alias, b.Properties_alias); }},
        {"no recharge mark as the marketplace's \"no_mark\"", [](SGoodsRecord& r) { r.AutoFill = 3; },
         [](SBasicPageValues& v, const SGoodsRecord&) { v.AutoFill = 0; },
         [](const SGoodsRecord&, const SGoodsRecord& a) { EXPECT_EQ(a.AutoFill, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGoodsRecord stored = FullGoodsRecord();
        c.stored(stored);
        SBasicPageValues values;
        values.ClientId = stored.ClientId;
        c.page(values, stored);
        // The merge works on a copy, because the check needs the untouched record beside it.
        SGoodsRecord record = stored;
        ApplyBasicPageValues(values, record);
        c.check(stored, record);
    }
}

// What the seller changed is converted and limited as typed, and the seller's choices are kept.
TEST(GoodsRecordBuild, ChangedValuesAreTakenAsTyped) {
    SGoodsRecord stored = FullGoodsRecord();
    stored.InputPropIds = QStringLiteral("20000");
    stored.InputPropStr = QStringLiteral("旧品牌");
    // The same starting aliases as in the case above, where the page left them alone. Here both
    // texts differ, and so the whole alias text is replaced, the part under -1 included.
    stored.Properties_alias = QStringLiteral("1:11:中国红;1:-1:天空蓝");
    stored.AutoFill = 3;
    SBasicPageValues values;
    values.PropertyEditor = SPropertyEditorValues();
    // The id is the same as the stored one; the new text alone makes this a change.
    values.PropertyEditor->InputPropIds = QStringLiteral("20000");
    values.PropertyEditor->InputPropStr = QStringLiteral("新品牌");
    values.SaleProperties = SSalePageValues();
    values.SaleProperties->PropertyIds = {1};
    values.SaleProperties->Aliases = QStringLiteral("1:11:酒红;1:-1:薄荷绿");
    // A stored 3 survives a page value of 0, as shown above, but a chosen 1 replaces it.
    values.AutoFill = 1;
    ApplyBasicPageValues(values, stored);
    EXPECT_EQ(stored.InputPropStr, QStringLiteral("新品牌"));
    EXPECT_EQ(stored.Properties_alias, QStringLiteral("1:11:酒红;1:-1:薄荷绿"));
    EXPECT_EQ(stored.AutoFill, 1);
}

// Mode 0 gives status 0, mode 1 gives -1010 and mode 2 gives -2. An unset mode or an unknown one
// such as 7 leaves both status and start time alone.
TEST(GoodsRecordBuild, StartModesSetStatusAndStartTimeAndAnUnsetModeKeepsBoth) {
    struct Case {
        int32_t storedStatus;
        std::optional<int32_t> mode;
        QDate day;
        int32_t status;
        QString start;
    };
    const QString stored = FullGoodsRecord().StartDate;  // "2024-05-01 10:00:00"
    // The start time depends on the old status as well: leaving -1010 resets it, while going from
    // -2 to 0 keeps it. With mode 1 the day and time of the page are joined, so 2026-03-04 and
    // 5:06:07 become one text.
    const Case cases[] = {
        // A listing that is not timed keeps the time the marketplace listed it.
        {-2, 0, QDate(), 0, stored},
        {-2, 1, QDate(2026, 3, 4), -1010, QStringLiteral("2026-03-04 05:06:07")},
        {-2, 2, QDate(2026, 3, 4), -2, stored},
        {0, 0, QDate(), 0, stored},
        // A timed listing that is timed no more loses its start time.
        {-1010, 0, QDate(), 0, kNoStart},
        {-1010, 2, QDate(2026, 3, 4), -2, kNoStart},
        // A scheduled start without a readable date keeps the stored time.
        {-2, 1, QDate(), -1010, stored},
        {-2, std::nullopt, QDate(2026, 3, 4), -2, stored},
        {-2, 7, QDate(2026, 3, 4), -2, stored},
    };
    for (const Case& c : cases) {
        SGoodsRecord goods = FullGoodsRecord();
        goods.ApproveStatus = c.storedStatus;
        const SGoodsRecord record = Built(
            [&](SBasicPageValues& v) {
                v.StartMode = c.mode;
                // Day and time are filled in even where the mode ignores them, to show that the
                // mode decides whether they are used.
                v.StartDay = c.day;
                v.StartTime = QTime(5, 6, 7);
            },
            goods);
        EXPECT_EQ(record.ApproveStatus, c.status) << c.storedStatus << " " << c.mode.value_or(-1);
        EXPECT_EQ(record.StartDate, c.start) << c.storedStatus << " " << c.mode.value_or(-1);
    }
}

TEST(GoodsRecordBuild, PayerAndTemplateSetShippingAndAnUnchosenTemplateOrPayerKeepsTheStoredOnes) {
    // Payer 0 gives shipping option 1, payer 1 gives 2, and payer 2 gives 1 together with a
    // template.
    struct Case {
        std::optional<int32_t> payer;
        std::optional<int32_t> postPage;
        int32_t shipping;
        int32_t storedPostPage;
    };
    // Stored: ShippingOption 2, PostPageId 7.
    const Case cases[] = {
        {0, 9, 1, 0},  {1, 9, 2, 0}, {2, 9, 1, 9}, {2, std::nullopt, 1, 7}, {2, -1, 1, 7}, {std::nullopt, 9, 2, 7},
        {-1, 9, 2, 7},
    };
    for (const Case& c : cases) {
        const SGoodsRecord record = Built([&](SBasicPageValues& v) {
            v.Payer = c.payer;
            v.PostPageId = c.postPage;
        });
        EXPECT_EQ(record.ShippingOption, c.shipping) << c.payer.value_or(-9) << "/" << c.postPage.value_or(-9);
        EXPECT_EQ(record.PostPageId, c.storedPostPage) << c.payer.value_or(-9) << "/" << c.postPage.value_or(-9);
    }
}

TEST(GoodsRecordBuild, VipDiscountIsBitZeroOfRebateBesideItsOtherBits) {
    struct Case {
        int64_t stored;
        std::optional<bool> vip;
        int64_t rebate;
    };
    // The first number is 2^33, beyond 32 bits, and 4 is bit 2. Both must survive setting and
    // clearing bit 0, so the change has to be made in 64 bits.
    const int64_t high = 8589934592LL | 4;
    // An unset choice keeps bit 0 as stored, which is not the same as false: false clears it.
    const Case cases[] = {
        {high, true, high | 1}, {high | 1, false, high}, {high | 1, std::nullopt, high | 1},
        {0, true, 1},           {1, false, 0},
    };
    for (const Case& c : cases) {
        SGoodsRecord stored = FullGoodsRecord();
        stored.Rebate = c.stored;
        EXPECT_EQ(Built([&](SBasicPageValues& v) { v.VipDiscount = c.vip; }, stored).Rebate, c.rebate) << c.stored;
    }
}

TEST(GoodsRecordBuild, MarketplaceIdsGroupAndUnsetOrUnselectedControlsKeepTheStoredRow) {
    const SGoodsRecord stored = FullGoodsRecord(3);
    const SGoodsRecord record = Built(
        [](SBasicPageValues& v) {
            v.Duration = -1;  // a list box without a selection
            // 5 and the -1 below match no choice of their lists, so the stored values are kept as
            // if nothing had been given.
            v.StuffStatus = 5;
            v.AuctionType = -1;
            v.Location = QStringLiteral("没有分隔");
            // A number followed by a unit is read up to the unit, 12.5 here and 7 in the next
            // line. The points text has no leading number and becomes 0 instead of keeping the
            // stored points.
            v.PriceText = QStringLiteral("12.5元");
            v.QuantityText = QStringLiteral("7件");
            v.PointsText = QStringLiteral("abc");
        },
        stored);
    // These fields have no value set on the page, so they must come through the merge unchanged.
    EXPECT_EQ(record.ServerId, stored.ServerId);
    EXPECT_EQ(record.NumberId, stored.NumberId);
    EXPECT_EQ(record.SyncStatus, stored.SyncStatus);
    EXPECT_EQ(record.GoodsGroupId, stored.GoodsGroupId);
    EXPECT_EQ(record.otherInfo, stored.otherInfo);
    EXPECT_EQ(record.Description, stored.Description);
    EXPECT_EQ(record.InputPropStr, stored.InputPropStr);
    EXPECT_EQ(record.PropertiesBytes(), stored.PropertiesBytes());
    EXPECT_EQ(record.Duration, stored.Duration);
    EXPECT_EQ(record.StuffStatus, stored.StuffStatus);
    EXPECT_EQ(record.AuctionType, stored.AuctionType);
    EXPECT_EQ(record.Title, stored.Title);
    // A location without the splitter clears both parts, which the checks then report.
    EXPECT_TRUE(record.Prov.isEmpty());
    EXPECT_TRUE(record.City.isEmpty());
    EXPECT_DOUBLE_EQ(record.Price, 12.5);
    EXPECT_EQ(record.Quantity, 7);
    EXPECT_EQ(record.Action_Point, 0);
    // The merge itself marks the record with 200, without any page value asking for it.
    EXPECT_EQ(record.UploadStatus, 200);
    EXPECT_EQ(record.AutoRepost, stored.AutoRepost);  // relisting has no control on the page
    EXPECT_EQ(record.SecondKill, stored.SecondKill);  // the sales channel has no control on the page
}

TEST(GoodsRecordBuild, ADescriptionIsStoredOnlyWhenAPageGaveOne) {
    const SGoodsRecord stored = FullGoodsRecord(4);
    EXPECT_EQ(Built([](SBasicPageValues&) {}, stored).Description, stored.Description);
    const QString edited = QStringLiteral("<p>换一段描述</p>");
    EXPECT_EQ(Built([&](SBasicPageValues& v) { v.Description = edited; }, stored).Description, edited);
    // An empty text that was given is a change and clears the description. It differs from the
    // first case, where the value is unset and the stored text stays.
    EXPECT_TRUE(Built([](SBasicPageValues& v) { v.Description = QString(); }, stored).Description.isEmpty());
}

TEST(GoodsRecordBuild, TypedNumbersAndLocationAreReadFromTheirLeadingPart) {
    struct Case {
        QString text;
        double value;
    };
    // Reading skips a blank in front and stops at the first character that no longer fits, so "
    // 3.5.1" gives 3.5. Text that does not start with a number gives 0.
    const Case cases[] = {{QStringLiteral("12.345"), 12.345}, {QStringLiteral(" 3.5.1"), 3.5},
                          {QStringLiteral("-2"), -2},         {QStringLiteral(""), 0},
                          {QStringLiteral("x1"), 0},          {QStringLiteral(".5"), 0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingDouble(c.text), c.value) << c.text.toStdString();
    // The slash splits the location into province and city.
    const SGoodsRecord record = Built([](SBasicPageValues& v) { v.Location = QStringLiteral("浙江/杭州"); });
    EXPECT_EQ(record.Prov, QStringLiteral("浙江"));
    EXPECT_EQ(record.City, QStringLiteral("杭州"));
}

TEST(GoodsRecordBuild, ControlCharactersOtherThanLineBreaksBecomeBlanks) {
    // The literal is split because a hex escape takes every hex digit after it: \x01 directly
    // followed by b would become one character. A tab is replaced as well, the line break stays,
    // and 0x10 is left as it is.
    EXPECT_EQ(ReplaceControlChars(QString::fromUtf8("a\x01"
                                                    "b\r\n\x0F"
                                                    "c\x10\t")),
              QString::fromUtf8("a b\r\n c\x10 "));
}

}  // namespace

namespace {

// Writes the pairs in the stored form: 8 bytes each, property id first and value id second, both
// little-endian whatever the machine. {20, 1} becomes 14 00 00 00 01 00 00 00.
QByteArray PairBytes(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    QByteArray blob;
    for (const auto& [propertyId, valueId] : pairs) {
        char entry[8];
        qToLittleEndian<int32_t>(propertyId, entry);
        qToLittleEndian<int32_t>(valueId, entry + 4);
        blob.append(entry, 8);
    }
    return blob;
}

TEST(GoodsRecordBuild, SalePairsFollowThePropertyEditorsOrReplaceTheStoredSalePairs) {
    // The three extra bytes are no whole pair. They show whether the blob was kept as it is or
    // rebuilt: they remain when the page gives nothing and are gone once the pairs are written
    // anew.
    const QByteArray stored = PairBytes({{20, 1}, {1, 11}, {2, 21}, {21, 2}}) + QByteArray("\x01\x00\x00", 3);
    struct Case {
        const char* name;
        bool editor;
        bool sale;
        QByteArray expected;
        const char* aliases;
    };
    // In the second row properties 1 and 2 are taken out of the stored list, which leaves {20, 1}
    // and {21, 2}, and the page's sale pairs follow. The aliases change just in the rows with sale
    // values, as the property editor has no say in them.
    const Case cases[] = {
        {"the editor's pairs, then the sale pairs", true, true, PairBytes({{30, 3}, {1, 12}, {2, 22}}), "1:12:深红"},
        {"the stored pairs less the sale ones, then the sale pairs", false, true,
         PairBytes({{20, 1}, {21, 2}, {1, 12}, {2, 22}}), "1:12:深红"},
        {"the editor's pairs only", true, false, PairBytes({{30, 3}}), "1:11:旧名"},
        {"nothing given: the stored blob", false, false, stored, "1:11:旧名"},
    };
    for (const Case& c : cases) {
        SGoodsRecord record = FullGoodsRecord(1);
        record.SetPropertiesBytes(stored);
        record.Properties_alias = QStringLiteral("1:11:旧名");
        SBasicPageValues values;
        if (c.editor) {
            values.PropertyEditor = SPropertyEditorValues();
            values.PropertyEditor->Properties = PairBytes({{30, 3}});
        }
        if (c.sale) {
            values.SaleProperties = SSalePageValues();
            // These ids tell which stored pairs count as sale pairs and give way to the new ones.
            values.SaleProperties->PropertyIds = {1, 2};
            values.SaleProperties->Pairs = PairBytes({{1, 12}, {2, 22}});
            values.SaleProperties->Aliases = QStringLiteral("1:12:深红");
        }
        ApplyBasicPageValues(values, record);
        EXPECT_EQ(record.PropertiesBytes(), c.expected) << c.name;
        EXPECT_EQ(record.Properties_alias, QString::fromUtf8(c.aliases)) << c.name;
    }
}

// The property editor marks a typed input property with a pair of value id 0x7FFFFFFF and writes the
// sale pairs after its own: the same pairs of the marketplace keep the stored blob, in its order.
TEST(GoodsRecordBuild, TheSamePairsWithTheEditorsInputMarkKeepTheStoredBlob) {
    const QByteArray stored = PairBytes({{20000, 3001002}, {1627207, 28338}, {20509, 28384}, {20509, 28383}});
    SGoodsRecord record = FullGoodsRecord(1);
    record.SetPropertiesBytes(stored);
    SBasicPageValues values;
    values.PropertyEditor = SPropertyEditorValues();
    // The second pair is just the mark for typed input and has no counterpart in the stored blob,
    // so it must not count as a difference.
    values.PropertyEditor->Properties = PairBytes({{20000, 3001002}, {20000, 0x7FFFFFFF}});
    values.SaleProperties = SSalePageValues();
    values.SaleProperties->PropertyIds = {1627207, 20509};
    // The same three sale pairs as stored, in another order. Order alone is no change either, so
    // the stored bytes win.
    values.SaleProperties->Pairs = PairBytes({{20509, 28384}, {20509, 28383}, {1627207, 28338}});
    ApplyBasicPageValues(values, record);
    EXPECT_EQ(record.PropertiesBytes(), stored);

    // Another value is a change, written as the pages give it.
    values.SaleProperties->Pairs = PairBytes({{20509, 28384}, {1627207, 28338}});
    // Pair 20509/28383 is now missing, which is a real change. The blob is written anew with the
    // editor's pairs first, the mark included, and then the sale pairs in the page's order.
    record.SetPropertiesBytes(stored);
    ApplyBasicPageValues(values, record);
    EXPECT_EQ(record.PropertiesBytes(),
              PairBytes({{20000, 3001002}, {20000, 0x7FFFFFFF}, {20509, 28384}, {1627207, 28338}}));
}

}  // namespace
