/*
 * Checks how SQL templates get the parts that are written into the text itself, such as id lists,
 * sort columns and column names. Most tests compare the filled text with the exact SQL expected,
 * so a changed space in a built-in text shows up here as a failure. Two tests go on to prepare the
 * text on a store database, bind what is still a parameter, and look at which rows match. A bad
 * value shows in one of three ways: a fallback to the built-in text, a CXException, or a result
 * that tests false.
 */
#include "database/StatementText.h"

#include "common/XException.h"
#include "dbcommon/Sqlite3Statement.h"
#include "support/TestRoot.h"
#include "tests/database/StoreFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const CDatabaseCfg& BuiltIn() { return CDatabaseCfg::BuiltIn(); }

// Lays the texts of the data file over a fresh configuration, which the caller then owns. A failed
// load is reported but does not stop the test, so mismatches that follow it may only be its
// consequence.
std::unique_ptr<CDatabaseCfg> FormatOverrides() {
    std::unique_ptr<CDatabaseCfg> cfg(CreateDatabaseCfg());
    EXPECT_TRUE(CDatabaseCfg::LoadIni(test::DataFile(QStringLiteral("database/format_overrides.ini")), *cfg));
    return cfg;
}

}  // namespace

TEST(StatementText, IdListsAreDecimalNumbersJoinedByCommas) {
    EXPECT_EQ(JoinIds({}), QString());
    EXPECT_EQ(JoinIds({7}), QStringLiteral("7"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: an id passing through floating
    // point would come out ending in 992.
    EXPECT_EQ(JoinIds({1, -2, 9007199254740993LL}), QStringLiteral("1,-2,9007199254740993"));
    EXPECT_EQ(FillIdList(BuiltIn(), EDbText::GoodsSqls_DeleteGoods, {3, 4}),
              QStringLiteral("DELETE FROM Goods WHERE rowid IN (3,4)"));
    // An empty list still gives a complete statement. SQLite accepts "in ()" and matches no row
    // with it.
    EXPECT_EQ(FillIdList(BuiltIn(), EDbText::CategorySqls_GetCategoryIdFromParentId, {}),
              QStringLiteral("SELECT Id, Name FROM Category WHERE ParentId in ()"));
    // A read of one row at a time takes the row's parameter in place of the list.
    EXPECT_EQ(FillBoundId(BuiltIn(), EDbText::TradesSqls_GetTradesDetails, QStringLiteral(":rowid")),
              QStringLiteral("SELECT rowid, * FROM Trades WHERE rowid IN (:rowid)"));
}

TEST(StatementText, ConfiguredTextsThatDoNotFitTheirValuesFallBackToTheBuiltInText) {
    // One configuration holds both fitting and unfitting overrides, so the choice is made text by
    // text: three calls get the built-in text while the last keeps its override.
    const auto cfg = FormatOverrides();
    // A second "%s" would take a value the program does not give: the built-in text is used.
    EXPECT_EQ(FillIdList(*cfg, EDbText::GoodsSqls_DeleteGoods, {3}),
              QStringLiteral("DELETE FROM Goods WHERE rowid IN (3)"));
    // "%d" does not take a column name.
    EXPECT_EQ(FillSortColumn(*cfg, EDbText::GoodsSqls_GetGoodsIndexesInGroup, QStringLiteral("Price"), false,
                             {QStringLiteral("Price")}),
              QStringLiteral("SELECT rowid FROM Goods WHERE GoodsGroupId = :GroupId ORDER BY Price DESC"));
    // "%s" does not take the number.
    EXPECT_EQ(
        FillLikeNumber(*cfg, EDbText::GoodsSqls_GetGoodsCountMapOnlineGroup, 12),
        QStringLiteral("SELECT COUNT(*) AS GoodsCount FROM Goods WHERE GoodsGroupId = :Id AND ShopCategoryIds like "
                       "'%12%' "));
    // A configured text that fits is used as it stands.
    EXPECT_EQ(FillIdList(*cfg, EDbText::CategorySqls_GetCategoryIdFromParentId, {5, 6}),
              QStringLiteral("SELECT Id, Name FROM Category WHERE ParentId in (5,6) ORDER BY Id"));
}

TEST(StatementText, TheShopCategoryNumberIsWrittenWhole) {
    // 5000000123 does not fit in 32 bits; cut to that width it would be written as 705032827.
    EXPECT_EQ(FillLikeNumber(BuiltIn(), EDbText::GoodsSqls_GetGoodsIndexesInGroupByShopCategory, 5000000123LL),
              QStringLiteral("SELECT rowid FROM Goods WHERE GoodsGroupId = :GroupId AND ShopCategoryIds like "
                             "'%5000000123%' "));
}

TEST(StatementText, TheShopCategoryPatternMatchesTheNumberAnywhereInTheText) {
    sqlite3xx::SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // Looking for 123 in group G counts 'a', where it is a list entry, and 'c', where it is part
    // of 4123. Row 'b' has only 12, and 'd' matches but belongs to group H, hence the 2 below.
    db.Exec(
        QStringLiteral("INSERT INTO Goods (ClientId, GoodsGroupId, ShopCategoryIds) VALUES "
                       "('a', 'G', '1,123,5'), ('b', 'G', '12'), ('c', 'G', '4123'), ('d', 'H', '123')"));
    sqlite3xx::SQLite3Statement count =
        db.Prepare(FillLikeNumber(BuiltIn(), EDbText::GoodsSqls_GetGoodsCountMapOnlineGroup, 123));
    // Filling writes only the category number into the text; the group stays a parameter and has
    // to be bound before the statement runs.
    count.ParamByName(QStringLiteral("Id")).BindString(QStringLiteral("G"));
    count.Execute();
    EXPECT_EQ(count.FieldByName(QStringLiteral("GoodsCount")).AsInt(), 2);
}

TEST(StatementText, SortColumnsAndExpressionsComeOnlyFromTheFixedList) {
    const QStringList columns{QStringLiteral("Title"), QStringLiteral("Price")};
    // This template is the ORDER BY clause alone. The flag picks the direction: true gives ASC,
    // false gives DESC.
    EXPECT_EQ(FillSortColumn(BuiltIn(), EDbText::GoodsSqls_GetGoodsIndexesInGroupByShopCategoryOrder,
                             QStringLiteral("Price"), true, columns),
              QStringLiteral("ORDER BY Price ASC"));
    // A name has to equal a listed one exactly: "title" is refused for its case alone, and a
    // listed name followed by more text is refused too.
    for (const char* refused : {"title", "Title; DROP TABLE Goods", "", "Price DESC, (SELECT 1)"}) {
        try {
            FillSortColumn(BuiltIn(), EDbText::GoodsSqls_GetGoodsIndexesInGroup, QString::fromLatin1(refused), true,
                           columns);
            ADD_FAILURE() << refused;
        } catch (const CXException& e) {
            EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
            // The statement shown is the unfilled text: the refused name never reaches it.
            EXPECT_TRUE(e.Desc.contains(BuiltIn().GoodsSqls.GetGoodsIndexesInGroup));
        }
    }

    // Sort expressions contain spaces and operators, so they cannot be judged by their form as
    // names; being in the list is what admits them.
    const QStringList expressions{QStringLiteral("payment - post_fee"),
                                  QStringLiteral("nick_order collate multi_order")};
    EXPECT_EQ(FillSortExpression(BuiltIn(), EDbText::TradesSqls_GetTradesTableOrderByFmt,
                                 QStringLiteral("payment - post_fee"), expressions),
              QStringLiteral("ORDER BY payment - post_fee"));
    EXPECT_THROW(FillSortExpression(BuiltIn(), EDbText::TradesSqls_GetTradesTableOrderByFmt, QStringLiteral("1; --"),
                                    expressions),
                 CXException);
}

TEST(StatementText, GroupIdListsTakeOnlyPlainIdentifiers) {
    EXPECT_EQ(FillGroupIdList(BuiltIn(), EDbText::GoodsGroupSqls_DeleteSomeOldGroups,
                              {BuiltIn().GoodsGroupSqls.UploadGroupId, BuiltIn().GoodsGroupSqls.ErrorGroupId}),
              QStringLiteral("DELETE FROM GoodsGroup WHERE Id IN ('D2549959224741DCAC411412A4C799F1',"
                             "'AA1529C784D04AAAB8A05A890BF3FABA')"));
    // Unlike FillIdList, an empty list here yields no statement at all, so a caller must test the
    // result before using it.
    EXPECT_FALSE(FillGroupIdList(BuiltIn(), EDbText::GoodsGroupSqls_DeleteSomeOldGroups, {}));
    // One unfit id refuses the whole list; the statement is not built from the remaining A1.
    EXPECT_FALSE(FillGroupIdList(BuiltIn(), EDbText::GoodsGroupSqls_DeleteSomeOldGroups,
                                 {QStringLiteral("A1"), QStringLiteral("x') OR ('1'='1")}));
}

TEST(StatementText, ColumnAssignmentsOfListedNamesOnly) {
    const QStringList listed{QStringLiteral("Title"), QStringLiteral("Price")};
    const QString sql = QStringLiteral("UPDATE Goods SET %s WHERE rowid = :rowid");
    // The result is only the SET part, not the filled statement. Each column is paired with a
    // parameter of its own name, so the caller binds its values by column name.
    EXPECT_EQ(BuildColumnAssignments({QStringLiteral("Title"), QStringLiteral("Price")}, listed, sql),
              QStringLiteral("Title=:Title,Price=:Price"));
    EXPECT_EQ(BuildColumnAssignments({}, listed, sql), QString());
    for (const QString& refused : {QStringLiteral("otherInfo"), QStringLiteral("Title=1,Price")}) {
        try {
            // The listed Title comes first, which shows that one unlisted name is enough to fail
            // the call, and that the error names that column and not the first one.
            BuildColumnAssignments({QStringLiteral("Title"), refused}, listed, sql);
            ADD_FAILURE() << refused.toStdString();
        } catch (const CXException& e) {
            EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
            EXPECT_EQ(e.ExtraDesc, QStringLiteral("no such column: ") + refused);
        }
    }
}

TEST(StatementText, TheWildcardConditionMatchesEscapedPercentAndUnderscoreLiterally) {
    sqlite3xx::SQLite3Database db = test::NewStoreDatabase(EDbStore::Trade);
    db.Exec(QStringLiteral(
        "INSERT INTO Trades (tid, buyer_nick, receiver_name, goods_titles) VALUES "
        "('1', '100%off', '', ''), ('2', '100xoff', '', ''), ('3', 'a_b', '', ''), ('4', 'axb', '', '')"));
    // Returns the tids a pattern finds, in tid order so that the lists can be compared. The
    // condition is appended after "1 = 1", and its three parameters all take the same pattern. The
    // other two columns are empty in every row, so a match can come only from buyer_nick.
    auto matches = [&](const QString& pattern) {
        sqlite3xx::SQLite3Statement query =
            db.Prepare(QStringLiteral("SELECT tid FROM Trades WHERE 1 = 1 ") +
                       BuiltIn().TradesSqls.KeywordsSearchConditionHasWildcard + QStringLiteral("ORDER BY tid"));
        for (const char* name : {"buyer_nick", "receiver_name", "goods_titles"})
            query.ParamByName(QString::fromLatin1(name)).BindString(pattern);
        query.Execute();
        QStringList tids;
        for (; !query.IsEof(); query.NextRow())
            tids << query.FieldAt(0).AsString();
        return tids;
    };
    // The doubled backslash is one backslash in the pattern. Escaped, the percent sign must itself
    // be in the text, so '100%off' is found and '100xoff' is not.
    EXPECT_EQ(matches(QStringLiteral("%100\\%off%")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(matches(QStringLiteral("%a\\_b%")), QStringList{QStringLiteral("3")});
    // Without the escape the underscore stands for any one character, so 'axb' is found along with
    // 'a_b'. This shows that the previous result came from the escape and not from the data.
    EXPECT_EQ(matches(QStringLiteral("%a_b%")), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}
