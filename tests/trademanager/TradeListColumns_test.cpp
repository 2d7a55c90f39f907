// The trade list's vocabulary: the column table of a tab from the two settings, the cell texts of a row,
// the buyer column's collation, each column's sort through a real trade store, and the column state kept
// at close.

#include "TradeManager/TradeListColumns.h"

#include "common/MainLanguage.h"
#include "database/TradeDB.h"
#include "tests/database/TradeStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The GUI settings' column list of a shipped installation: every name of the vocabulary.
const TextIntMap kEveryColumn = {
    {QStringLiteral("Title"), 0},
    {QStringLiteral("BuyerNick"), 1},
    {QStringLiteral("ReceiverName"), 2},
    {QStringLiteral("PayTime"), 3},
    {QStringLiteral("ConsignTime"), 4},
    {QStringLiteral("EndTime"), 5},
    {QStringLiteral("Quantity"), 6},
    {QStringLiteral("OrdersCount"), 7},
    {QStringLiteral("TotalPrice"), 8},
    {QStringLiteral("PostFree"), 9},
    {QStringLiteral("Type"), 10},
    {QStringLiteral("CompanyName"), 11},
    {QStringLiteral("ExpressPrintStatus"), 12},
    {QStringLiteral("InvoicePrintStatus"), 13},
    {QStringLiteral("OutSid"), 14},
    {QStringLiteral("ReceiverAddress"), 15},
    {QStringLiteral("ReceiverZip"), 16},
    {QStringLiteral("ShippingType"), 17},
};

// The three tabs get different values on purpose: places 10 apart, widths 1 apart and the third
// tab's visibility inverted, so a table built from the wrong tab's slot shows up. The inversion
// needs visible to be 0 or 1.
STradeListColumnSetting Placed(const char* name, int32_t order, int32_t width, int32_t visible) {
    STradeListColumnSetting column;
    column.ColumnField = QString::fromLatin1(name);
    column.Order = {order, order + 10, order + 20};
    column.Width = {width, width + 1, width + 2};
    column.Visible = {visible, visible, 1 - visible};
    return column;
}

// Display positions in table order. The index in the table and the Position field are separate
// orders, and the tests check both.
std::vector<int32_t> Positions(const TradeListColumnTable& table) {
    std::vector<int32_t> positions;
    for (const STradeListColumn& column : table)
        positions.push_back(column.Position);
    return positions;
}

std::vector<QString> Names(const TradeListColumnTable& table) {
    std::vector<QString> names;
    for (const STradeListColumn& column : table)
        names.push_back(column.Name);
    return names;
}

TEST(TradeListColumnTable, SettingsColumnsComeFirstThenTheRestWithThePrintStatesPlacedSecondAndThird) {
    CTradeListCtrlConfig settings;
    // NotListed has no entry in the cell map and must drop out of the table. PayTime comes after
    // Title in the list but has the lower place, so table order and display order differ even on
    // tab 0.
    settings.Columns = {Placed("BuyerNick", 0, 100, 1), Placed("NotListed", 1, 50, 1), Placed("Title", 3, 200, 1),
                        Placed("PayTime", 2, 120, 0)};
    // Broken has the cell number 18, one past the last cell, and still gets a column: the number
    // is carried into the table as it stands.
    const TextIntMap cells = {{QStringLiteral("BuyerNick"), 1},
                              {QStringLiteral("Title"), 0},
                              {QStringLiteral("PayTime"), 3},
                              {QStringLiteral("OutSid"), 14},
                              {QStringLiteral("ExpressPrintStatus"), 12},
                              {QStringLiteral("InvoicePrintStatus"), 13},
                              {QStringLiteral("Broken"), 18}};
    // Only two names have a heading; the other columns are expected with an empty one.
    const TextMap headings = {{QStringLiteral("BuyerNick"), QStringLiteral("买家")},
                              {QStringLiteral("OutSid"), QStringLiteral("运单号")}};
    for (int tab = 0; tab < kTradeTabCount; ++tab) {
        SCOPED_TRACE(tab);
        const TradeListColumnTable table = BuildTradeListColumnTable(settings, tab, cells, headings, 48);
        // The settings' columns keep their list order here, whatever their places, and the two
        // print states are inserted at the table indexes 1 and 2. The names known only from the
        // cell map follow at the end.
        ASSERT_EQ(Names(table), (std::vector<QString>{QStringLiteral("BuyerNick"), QStringLiteral("ExpressPrintStatus"),
                                                      QStringLiteral("InvoicePrintStatus"), QStringLiteral("Title"),
                                                      QStringLiteral("PayTime"), QStringLiteral("Broken"),
                                                      QStringLiteral("OutSid")}));
        const int32_t t = tab;
        // The settings' columns keep the tab's widths and visibility; the display positions become 0..6 with
        // the print states second and third and the others in the order of their places (tab 0: BuyerNick 0,
        // PayTime 2, Title 3, Broken 3 after it in the table, OutSid 6; tabs 1 and 2 put the settings'
        // columns, at 10 and 20 on, after Broken and OutSid).
        const std::vector<int32_t> positions =
            tab == 0 ? std::vector<int32_t>{0, 1, 2, 4, 3, 5, 6} : std::vector<int32_t>{4, 1, 2, 6, 5, 0, 3};
        // On tab 1 Broken takes 0, the print states hold 1 and 2, and OutSid gets 3. BuyerNick,
        // PayTime and Title, with the places 10, 12 and 13, follow as 4, 5 and 6.
        EXPECT_EQ(Positions(table), positions);
        // Width and visibility come from the tab's own slot: 100, 101, 102 pixels, and hidden on
        // tab 2, where Placed turned the 1 into 0.
        EXPECT_EQ(table[0], (STradeListColumn{QStringLiteral("BuyerNick"), QStringLiteral("买家"), 1, positions[0],
                                              100 + t, tab == 2 ? 0 : 1}));
        // The settings lack both print states, yet these are shown, at 174 pixels instead of the
        // default 48 passed in.
        EXPECT_EQ(table[1], (STradeListColumn{QStringLiteral("ExpressPrintStatus"), QString(), 12, 1, 174, 1}));
        EXPECT_EQ(table[2], (STradeListColumn{QStringLiteral("InvoicePrintStatus"), QString(), 13, 2, 174, 1}));
        EXPECT_EQ(table[3].Width, 200 + t);
        // PayTime was placed with visibility 0, which Placed inverts for the third tab, so it
        // shows on tab 2 alone.
        EXPECT_EQ(table[4].Shown, tab == 2 ? 1 : 0);
        // Names the settings lack are hidden at the default width, in name order.
        EXPECT_EQ(table[5], (STradeListColumn{QStringLiteral("Broken"), QString(), 18, positions[5], 48, 0}));
        EXPECT_EQ(table[6],
                  (STradeListColumn{QStringLiteral("OutSid"), QStringLiteral("运单号"), 14, positions[6], 48, 0}));
    }
}

// A layout the seller rearranged (and one whose file repeats a place) gets the print states second and
// third; every column has a place of its own and the others keep their order.
TEST(TradeListColumnTable, ThePrintStatesComingInKeepTheDisplayPositionsAPermutation) {
    // The order of the names is the order in the settings, which decides between columns with
    // equal places.
    const char* names[] = {"Title", "BuyerNick", "PayTime", "TotalPrice", "OutSid", "CompanyName"};
    const struct {
        const char* what;
        std::vector<int32_t> places;
    } cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5}}, {"rearranged", {5, 0, 3, 1, 4, 2}}, {"a place repeated", {2, 2, 0, 9, 1, 1}}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        CTradeListCtrlConfig settings;
        TextIntMap cells = {{QStringLiteral("ExpressPrintStatus"), 12}, {QStringLiteral("InvoicePrintStatus"), 13}};
        // Each name gets the place at the same index of the case. The table is built for tab 0
        // below, where Placed stores that place without an offset.
        for (size_t i = 0; i < std::size(names); ++i) {
            settings.Columns.push_back(Placed(names[i], item.places[i], 80, 1));
            // The real cell numbers are looked up with at, so a name missing from kEveryColumn
            // throws and fails the test instead of adding a column with cell 0.
            cells[QString::fromLatin1(names[i])] = kEveryColumn.at(QString::fromLatin1(names[i]));
        }
        const TradeListColumnTable table = BuildTradeListColumnTable(settings, 0, cells, {}, 48);
        ASSERT_EQ(table.size(), 8u);
        // Sorted, the eight positions must be exactly 0 to 7, which rules out both a gap and a
        // place used twice. The table itself stays unsorted for the checks below.
        std::vector<int32_t> sorted = Positions(table);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        // Turns the table round: shown[p] is the name displayed at position p, so the two fixed
        // places and the order of the others can be read off directly.
        std::vector<QString> shown(8);
        for (const STradeListColumn& column : table)
            shown[size_t(column.Position)] = column.Name;
        EXPECT_EQ(shown[1], QStringLiteral("ExpressPrintStatus"));
        EXPECT_EQ(shown[2], QStringLiteral("InvoicePrintStatus"));
        // The rest in the order of their places, equal places in the settings' order.
        std::vector<size_t> byPlace(std::size(names));
        for (size_t i = 0; i < byPlace.size(); ++i)
            byPlace[i] = i;
        // The sort must be stable, or equal places could swap. The places 2, 2, 0, 9, 1, 1 give
        // PayTime, OutSid, CompanyName, Title, BuyerNick, TotalPrice: both pairs of equals keep
        // the order of the settings.
        std::stable_sort(byPlace.begin(), byPlace.end(),
                         [&](size_t a, size_t b) { return item.places[a] < item.places[b]; });
        std::vector<QString> others;
        for (size_t i = 0; i < shown.size(); ++i)
            if (i != 1 && i != 2)
                others.push_back(shown[i]);
        std::vector<QString> expected;
        for (const size_t i : byPlace)
            expected.push_back(QString::fromLatin1(names[i]));
        EXPECT_EQ(others, expected);
    }
}

TEST(TradeListColumnTable, WithoutSettingsTheListShowsOnlyThePrintStates) {
    // With no settings each of the 18 columns comes from the cell map alone, so this shows the
    // defaults for names the settings lack.
    const TradeListColumnTable table = BuildTradeListColumnTable(CTradeListCtrlConfig(), 0, kEveryColumn, {}, 60);
    ASSERT_EQ(table.size(), 18u);
    for (const STradeListColumn& column : table) {
        // Exactly two names end in PrintStatus, ExpressPrintStatus and InvoicePrintStatus; the
        // suffix splits the shown columns from the hidden ones.
        const bool print = column.Name.endsWith(QStringLiteral("PrintStatus"));
        EXPECT_EQ(column.Shown, print ? 1 : 0) << column.Name.toStdString();
        EXPECT_EQ(column.Width, print ? 174 : 60);
    }
    // An empty table: the first print state is appended, the second lands after it.
    const TextIntMap printOnly = {{QStringLiteral("InvoicePrintStatus"), 13},
                                  {QStringLiteral("ExpressPrintStatus"), 12}};
    // The express state comes first although the map above is written with the invoice state
    // first.
    EXPECT_EQ(Names(BuildTradeListColumnTable(CTradeListCtrlConfig(), 1, printOnly, {}, 48)),
              (std::vector<QString>{QStringLiteral("ExpressPrintStatus"), QStringLiteral("InvoicePrintStatus")}));
    // The print states are added only when the cell map knows them; an empty vocabulary gives no
    // columns even though these two are otherwise shown without settings.
    EXPECT_TRUE(BuildTradeListColumnTable(CTradeListCtrlConfig(), 2, {}, {}, 48).empty());
}

// Three tables, one for each tab, are folded into one setting for each column, whose arrays hold a
// slot for each tab. This is the reverse of building a table from the settings.
TEST(TradeListColumnState, ClosingKeepsTabZerosNamesEachTabsPlacesAndWidensTooNarrowColumns) {
    std::array<TradeListColumnTable, kTradeTabCount> tables;
    // The fields are name, heading, cell, display position, width and visibility. Title stands at
    // position 0, 1 and 2 on the three tabs, so its collected Order must read 0, 1, 2; the last
    // entry has no name.
    for (int tab = 0; tab < kTradeTabCount; ++tab)
        tables[size_t(tab)] = {{QStringLiteral("Title"), QString(), 0, tab, 3, 1},
                               {QStringLiteral("OutSid"), QString(), 14, 1, 5, 1},
                               {QStringLiteral("PayTime"), QString(), 3, 2, 2, 0},
                               {QString(), QString(), 1, 3, 40, 1}};
    // One tab gets a usable width, to show that the widening is decided for each tab and not for
    // the column as a whole.
    tables[1][0].Width = 100;
    const std::vector<STradeListColumnSetting> columns = CollectTradeListColumns(tables);
    ASSERT_EQ(columns.size(), 3u) << "a column without a name is dropped";
    EXPECT_EQ(columns[0].ColumnField, QStringLiteral("Title"));
    EXPECT_EQ(columns[0].Width, (std::array<int32_t, 3>{80, 100, 80})) << "3 pixels are written as 80";
    EXPECT_EQ(columns[0].Order, (std::array<int32_t, 3>{0, 1, 2}));
    // Five pixels are narrow too but are kept: only widths below some limit between 3 and 5 are
    // replaced.
    EXPECT_EQ(columns[1].Width, (std::array<int32_t, 3>{5, 5, 5}));
    // At 2 pixels PayTime is narrower than Title, which was widened at 3; only its being hidden
    // makes the difference.
    EXPECT_EQ(columns[2].Width, (std::array<int32_t, 3>{2, 2, 2})) << "a hidden column keeps its width";
    EXPECT_EQ(columns[2].Visible, (std::array<int32_t, 3>{0, 0, 0}));
}

TEST(TradeListCells, EveryCellOfTheVocabulary) {
    const SStringTexts& strings = CMainLanguage::BuiltIn().Strings;
    STradeListRow row;
    row.goods_titles = QStringLiteral("手绘陶瓷马克杯");
    // The spaces around the nick must be gone in the cell, which is expected as 买家小李.
    row.buyer_nick = QStringLiteral("  买家小李 ");
    row.receiver_name = QStringLiteral("李四");
    row.pay_time = QStringLiteral("2026-06-01 10:00:00");
    row.consign_time = QStringLiteral("2026-06-02 10:00:00");
    row.end_time = QStringLiteral("2026-06-03 10:00:00");
    row.num = 3;
    row.child_orders_count = 2;
    // The total is the payment less the postage: 120.5 - 10 = 110.50. The fee of 4.25 is set to
    // show that a trade of type fixed ignores it; subtracting it as well would give 106.25.
    row.payment = 120.5;
    row.post_fee = 10;
    row.cod_fee = 4.25;
    row.type = QStringLiteral("fixed");
    row.company_name = QStringLiteral("顺丰速运");
    // A status with a print time becomes status(time). The invoice fields are left empty on
    // purpose, so the neighbouring cell shows the default 未打印.
    row.express_print_status = QStringLiteral("已打印");
    row.express_last_print_time = QStringLiteral("2026-06-04 08:00:00");
    row.out_sid = QStringLiteral("SF0098");
    row.receiver_state = QStringLiteral("浙江省");
    row.receiver_city = QStringLiteral("杭州市");
    row.receiver_distrinct = QStringLiteral("西湖区");
    row.receiver_zip = QStringLiteral("310012");
    row.shipping = 2;
    const TradeListCells cells = BuildTradeListCells(row, strings);
    // The index is the cell number, so the texts stand in the order of the numbers in
    // kEveryColumn. The count of pieces has the unit 件, while the count of orders is a bare
    // number.
    const char16_t* const expected[kTradeListCellCount] = {u"手绘陶瓷马克杯",
                                                           u"买家小李",
                                                           u"李四",
                                                           u"2026-06-01 10:00:00",
                                                           u"2026-06-02 10:00:00",
                                                           u"2026-06-03 10:00:00",
                                                           u"3件",
                                                           u"2",
                                                           u"110.50元",
                                                           u"10.00元",
                                                           u"一口价",
                                                           u"顺丰速运",
                                                           u"已打印(2026-06-04 08:00:00)",
                                                           u"未打印",
                                                           u"SF0098",
                                                           u"浙江省/杭州市/西湖区",
                                                           u"310012",
                                                           u"快递"};
    for (int cell = 0; cell < kTradeListCellCount; ++cell)
        EXPECT_EQ(cells[size_t(cell)], QString::fromUtf16(expected[cell])) << "cell " << cell;
}

TEST(TradeListCells, AmountsTypesPrintStatesAddressesAndShippingByCase) {
    const SStringTexts& strings = CMainLanguage::BuiltIn().Strings;
    // A case changes a default row and names the one cell to look at. The other cells keep their
    // default texts and are not compared.
    struct SCase {
        const char* what;
        std::function<void(STradeListRow&)> change;
        int cell;
        const char16_t* text;
    } const cases[] = {
        {"cash on delivery leaves out its fee",
         [](STradeListRow& r) { r.type = QStringLiteral("cod"), r.payment = 100, r.post_fee = 10, r.cod_fee = 5; },
         CellTotalPrice, u"85.00元"},
        {"others keep the fee",
         [](STradeListRow& r) { r.type = QStringLiteral("fixed"), r.payment = 100, r.post_fee = 10, r.cod_fee = 5; },
         CellTotalPrice, u"90.00元"},
        {"the type is compared exactly", [](STradeListRow& r) { r.type = QStringLiteral("COD"); }, CellType, u"-"},
        {"cod", [](STradeListRow& r) { r.type = QStringLiteral("cod"); }, CellType, u"货到付款"},
        {"ec", [](STradeListRow& r) { r.type = QStringLiteral("ec"); }, CellType, u"直冲"},
        {"distribution", [](STradeListRow& r) { r.type = QStringLiteral("distribution"); }, CellType, u"分销"},
        {"game equipment", [](STradeListRow& r) { r.type = QStringLiteral("game_equipment"); }, CellType, u"游戏装备"},
        {"guarantee", [](STradeListRow& r) { r.type = QStringLiteral("guarantee_trade"); }, CellType, u"一口价/拍卖"},
        {"auto delivery", [](STradeListRow& r) { r.type = QStringLiteral("auto_delivery"); }, CellType, u"自动发货"},
        {"auction", [](STradeListRow& r) { r.type = QStringLiteral("auction"); }, CellType, u"拍卖"},
        {"a status without time", [](STradeListRow& r) { r.invoice_print_status = QStringLiteral("已打印"); },
         CellInvoicePrintStatus, u"已打印"},
        {"a time without status",
         [](STradeListRow& r) { r.invoice_last_print_time = QStringLiteral("2026-01-01 00:00:00"); },
         CellInvoicePrintStatus, u"(2026-01-01 00:00:00)"},
        {"no city",
         [](STradeListRow& r) {
             // The empty city leaves no gap: the parts are joined as 上海/浦东新区, with a single slash.
             r.receiver_state = QStringLiteral("上海"), r.receiver_distrinct = QStringLiteral("浦东新区");
         },
         CellReceiverAddress, u"上海/浦东新区"},
        {"only a district", [](STradeListRow& r) { r.receiver_distrinct = QStringLiteral("浦东新区"); },
         CellReceiverAddress, u"浦东新区"},
        {"the nick order before the nick",
         [](STradeListRow& r) { r.buyer_nick = QStringLiteral("b"), r.nick_order = QStringLiteral(" [多单A]b "); },
         CellBuyerNick, u"[多单A]b"},
        {"post", [](STradeListRow& r) { r.shipping = 1; }, CellShippingType, u"平邮"},
        {"ems", [](STradeListRow& r) { r.shipping = 3; }, CellShippingType, u"EMS"},
        {"virtual", [](STradeListRow& r) { r.shipping = 4; }, CellShippingType, u"虚拟物品"},
        {"free", [](STradeListRow& r) { r.shipping = 5; }, CellShippingType, u"卖家承担运费"},
        {"other", [](STradeListRow& r) { r.shipping = 6; }, CellShippingType, u"其他状态"},
        {"beyond", [](STradeListRow& r) { r.shipping = 7; }, CellShippingType, u"未知状态"},
    };
    for (const SCase& c : cases) {
        // A new row for each case, so that a field set by one case cannot reach the next.
        STradeListRow row;
        c.change(row);
        EXPECT_EQ(BuildTradeListCells(row, strings)[size_t(c.cell)], QString::fromUtf16(c.text)) << c.what;
    }

    // A trade no longer stored: zeros in their formats, "-", "未打印" twice and the unknown shipping.
    const TradeListCells gone = BuildTradeListCells(STradeListRow(), strings);
    const char16_t* const goneTexts[kTradeListCellCount] = {
        u"",       u"",  u"", u"",       u"",       u"", u"0件", u"0", u"0.00元",
        u"0.00元", u"-", u"", u"未打印", u"未打印", u"", u"",    u"",  u"未知状态"};
    for (int cell = 0; cell < kTradeListCellCount; ++cell)
        EXPECT_EQ(gone[size_t(cell)], QString::fromUtf16(goneTexts[cell])) << "cell " << cell;

    // A catalogue's format that does not fit the amount falls back to the built-in one.
    SStringTexts broken = strings;
    // %s expects a string, but the amount is a number, so the format cannot be used. Only the copy
    // is changed; the built-in texts stay as they are.
    broken.MoneyFmt = QStringLiteral("%s元");
    STradeListRow row;
    row.post_fee = 2;
    EXPECT_EQ(BuildTradeListCells(row, broken)[CellPostFee], QStringLiteral("2.00元"));
}

TEST(TradeListCollation, MergedOrdersSortTogetherAfterTheOthers) {
    // A text counts as merged when it begins with [多单, the mark without its closing bracket. That
    // is why [多单A] is marked although it does not contain the whole mark, and why [多 is not.
    const QString mark = QStringLiteral("[多单]");
    // Two marked texts are equal whatever follows, and a marked one comes after an unmarked one.
    // Two unmarked texts compare by character code: B (66) before a (97), and 乙 (U+4E59) before 甲
    // (U+7532). The result must be exactly -1, 0 or 1, not just have the right sign.
    struct SCase {
        const char16_t* left;
        const char16_t* right;
        int result;
    } const cases[] = {
        {u"[多单A]甲", u"[多单B]乙", 0},
        {u"[多单]", u"[多单C]", 0},
        {u"[多单A]", u"zzz", 1},
        {u"zzz", u"[多单A]", -1},
        {u"a", u"b", -1},
        {u"b", u"a", 1},
        {u"ab", u"a", 1},
        {u"", u"", 0},
        {u"B", u"a", -1},
        {u"[多", u"[多单A]", -1},
        {u"乙", u"甲", -1},
    };
    // The pair [多单A] and zzz shows the mark at work: by character code [ comes before z and the
    // result would be -1, but the marked text goes last and gives 1.
    for (const SCase& c : cases)
        EXPECT_EQ(CompareMultiOrder(mark, QStringView(c.left), QStringView(c.right)), c.result)
            << QString::fromUtf16(c.left).toStdString() << " / " << QString::fromUtf16(c.right).toStdString();
    // A mark shorter than three characters marks nothing.
    EXPECT_EQ(CompareMultiOrder(QStringLiteral("[多"), u"[多单A]", u"a"), -1);
}

TEST(TradeListSort, EveryColumnSortsThroughTheStoreBothWays) {
    const QString nick = QStringLiteral("卖家Sort");
    test::MakeMemberFolder(nick);
    CTradeDB store(nick);
    // Three trades whose every column orders them a, b, c ascending (rows inserted c, a, b).
    const struct {
        // The rows go in as c, a, b, so neither the row order nor its reverse matches an expected
        // result; a sort that did nothing would fail both ways.
        const char* tid;
        int rank;
    } trades[] = {{"t-c", 2}, {"t-a", 0}, {"t-b", 1}};
    for (const auto& t : trades) {
        CTradeInfo trade = test::MakeTrade(QString::fromLatin1(t.tid));
        const QString r = QString::number(t.rank);
        trade.goods_titles = QStringLiteral("宝贝") + r;
        trade.buyer_nick = QStringLiteral("买家") + r;
        // Trade c carries the mark. By character code [ comes before 买 and c would be first; it
        // can only come last through the registered collation.
        trade.nick_order = t.rank == 2 ? QStringLiteral("[多单A]买家") : QStringLiteral("买家") + r;
        trade.receiver_name = QStringLiteral("收货人") + r;
        trade.pay_time = QStringLiteral("2026-06-0%1 10:00:00").arg(t.rank + 1);
        trade.consign_time = trade.pay_time;
        trade.end_time = trade.pay_time;
        trade.num = t.rank + 1;
        trade.child_orders_count = t.rank + 1;
        // The payment rises by 2 and the postage by 1 for each rank, so payment less postage still
        // rises: 100, 101, 102. With equal steps the difference would be the same for the three
        // trades and order nothing.
        trade.payment = 100 + 2 * t.rank;
        trade.post_fee = t.rank;
        // The stored codes are in alphabetical order: auction, cod, fixed. Their cell texts are
        // not, since 一口价 for fixed has the lowest character code, so this expects a sort by the
        // code.
        trade.type = QStringList{QStringLiteral("auction"), QStringLiteral("cod"), QStringLiteral("fixed")}[t.rank];
        trade.company_name = QStringLiteral("公司") + r;
        // Trades b and c share the status 已打印, so the status alone leaves them tied and the print
        // time has to decide between them. Trade a, with an empty status, comes first.
        trade.express_print_status = t.rank == 0 ? QString() : QStringLiteral("已打印");
        trade.express_last_print_time = QStringLiteral("2026-06-0%1 08:00:00").arg(t.rank + 1);
        trade.invoice_print_status = trade.express_print_status;
        trade.invoice_last_print_time = trade.express_last_print_time;
        trade.out_sid = QStringLiteral("SF000") + r;
        // The address orders them by province, then city, then district, against the district's order:
        // a, b and c lie in the provinces 0, 1, 1, the cities 0, 0, 1 and the districts 2, 0, 1, so a sort
        // that turned only some of the three would not reverse them.
        trade.receiver_state = QStringLiteral("省") + (t.rank == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        trade.receiver_city = QStringLiteral("市") + (t.rank == 2 ? QStringLiteral("1") : QStringLiteral("0"));
        trade.receiver_distrinct = QStringLiteral("区") + QString::number((t.rank + 2) % 3);
        trade.receiver_zip = QStringLiteral("31001") + r;
        trade.shipping = t.rank + 1;
        ASSERT_EQ(store.InsertTrades(trade), 1);
        // These columns are written by a separate update after the insert, and the update is
        // limited to the names listed here. A new column that needs this step must be added to the
        // list.
        const QStringList localColumns = {QStringLiteral("nick_order"),
                                          QStringLiteral("express_print_status"),
                                          QStringLiteral("express_last_print_time"),
                                          QStringLiteral("invoice_print_status"),
                                          QStringLiteral("invoice_last_print_time"),
                                          QStringLiteral("company_name"),
                                          QStringLiteral("out_sid")};
        // The row id is looked up by tid in the trade file itself: InsertTrades returns 1 for each
        // of the three trades, so its result cannot be the id.
        sqlite3xx::SQLite3Database db = test::OpenTradeFile(nick);
        store.UpdateTradeFields(test::RowIdOf(db, trade.tid), trade, localColumns);
    }
    // SQLite keeps collations for each connection, and a query that names an unknown one fails. So
    // this must come before the sorts and go to the same store that runs them.
    ASSERT_EQ(RegisterMultiOrderCollation(store), SQLITE_OK);
    for (const auto& [name, cell] : kEveryColumn) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(name.toStdString() + (ascending ? " ascending" : " descending"));
            // The direction is given twice, here and to GetTradesRowIds. A column sorted by
            // several expressions, such as the address, must turn as a whole when descending.
            const QStringList expressions = TradeListSortExpressionsOf(name, ascending);
            ASSERT_FALSE(expressions.isEmpty());
            // Each expression must also be in the full list that TradeListSortExpressions returns,
            // so the two functions have to be changed together.
            for (const QString& expression : expressions)
                EXPECT_TRUE(TradeListSortExpressions().contains(expression)) << expression.toStdString();
            std::vector<int64_t> rowIds;
            store.GetTradesRowIds(QString(), 0, QString(), expressions, ascending, rowIds);
            QStringList tids;
            // The row ids are turned into tids in the order given, so the comparison below sees
            // the order of the sort.
            store.GetTidByRowid(rowIds, tids);
            EXPECT_EQ(tids, ascending
                                ? (QStringList{QStringLiteral("t-a"), QStringLiteral("t-b"), QStringLiteral("t-c")})
                                : (QStringList{QStringLiteral("t-c"), QStringLiteral("t-b"), QStringLiteral("t-a")}));
        }
    }
    // An unknown column name gives no expressions instead of an error.
    EXPECT_TRUE(TradeListSortExpressionsOf(QStringLiteral("NotAColumn"), true).isEmpty());
}

}  // namespace

namespace {

TEST(TradeListColumnTable, TheBuiltInVocabularyAndHeadingsCoverEveryCell) {
    // kEveryColumn is a written-out copy of the vocabulary, so adding, removing or renumbering a
    // built-in cell needs the same change there.
    EXPECT_EQ(BuiltInTradeListCells(), kEveryColumn);
    for (const auto& [name, cell] : BuiltInTradeListCells()) {
        // A cell without a heading entry makes at throw, which fails the test just as an empty
        // heading does.
        EXPECT_FALSE(BuiltInTradeListHeadings().at(name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(TradeListSortExpressionsOf(name, true).isEmpty()) << name.toStdString();
    }
}

}  // namespace
