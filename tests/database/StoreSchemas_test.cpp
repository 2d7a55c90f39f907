// Every text of the configuration against fresh files of its store: the creation texts build the store,
// every statement prepares once its places are filled, fragments prepare once joined, column additions
// add their columns to an older table and fail on the current one, and the values match the rows.

#include "database/StoreSchemas.h"

#include "common/XException.h"
#include "database/StatementText.h"
#include "dbcommon/Sqlite3Statement.h"
#include "tests/database/StoreFixture.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using sqlite3xx::SQLite3Database;

namespace {

// The built-in configuration is also the default NewStoreDatabase builds its files from, so a text
// and the schema it is checked against come from one source.
const CDatabaseCfg& Cfg() { return CDatabaseCfg::BuiltIn(); }

// Labels a text as its set and key joined by a dot. The loops below run over enum indexes, and a
// bare number in a failure would not tell which text broke.
std::string Name(EDbText id) {
    const SDbTextInfo& info = CDatabaseCfg::Info(id);
    return (QString::fromUtf16(info.Set) + u'.' + QString::fromUtf16(info.Key)).toStdString();
}

// A statement's places filled with sample values of the kinds the callers write into them.
QString FilledText(EDbText id) {
    // There is no default case: a fill kind without a case of its own drops out of the switch and
    // yields the empty string after it, so a new kind needs a sample here.
    switch (CDatabaseCfg::Info(id).Fill) {
    case EDbTextFill::None:
        return Cfg().Text(id);
    case EDbTextFill::RowIds:
    case EDbTextFill::CategoryIds:
        // Two ids rather than one, so that the text is prepared with a joined list and not just a
        // single value.
        return FillIdList(Cfg(), id, {1, 2});
    case EDbTextFill::GroupIdList:
        // The filler's result is dereferenced at once, so the ids given here must be ones it
        // yields a text for.
        return *FillGroupIdList(Cfg(), id, {Cfg().GoodsGroupSqls.UploadGroupId, Cfg().GoodsGroupSqls.ErrorGroupId});
    case EDbTextFill::SortColumnDir:
        return FillSortColumn(Cfg(), id, QStringLiteral("Title"), true, {QStringLiteral("Title")});
    case EDbTextFill::SortExpression:
        return FillSortExpression(Cfg(), id, QStringLiteral("pay_time"), {QStringLiteral("pay_time")});
    case EDbTextFill::LikeNumber:
        return FillLikeNumber(Cfg(), id, 123);
    }
    return QString();
}

// The fragments as the callers join them.
const std::vector<std::vector<EDbText>>& Compositions() {
    using T = EDbText;
    // Each inner list is one finished query, its parts in join order. The first part also decides
    // which store's file the query is prepared against. The head GetTradesTableRowid stands in
    // three lists because the search condition between it and the sort order is either left out or
    // one of two forms. A new fragment has to be entered here, or the coverage check of the
    // fragment test fails.
    static const std::vector<std::vector<EDbText>> joined{
        {T::GoodsSqls_GetGoodsGeneralInfohead, T::GoodsSqls_GetGoodsGeneralInfoFmt},
        {T::GoodsSqls_GetGoodsIndexesInGroupByShopCategory, T::GoodsSqls_GetGoodsIndexesInGroupByShopCategoryOrder},
        {T::TradesSqls_GetTMListHeaders, T::TradesSqls_GetTMListHeadersFmt},
        {T::TradesSqls_GetTradesTableRowid, T::TradesSqls_GetTradesTableOrderByFmt},
        {T::TradesSqls_GetTradesTableRowid, T::TradesSqls_GetTradesTableKeywordsSearchCondition,
         T::TradesSqls_GetTradesTableOrderByFmt},
        {T::TradesSqls_GetTradesTableRowid, T::TradesSqls_KeywordsSearchConditionHasWildcard,
         T::TradesSqls_GetTradesTableOrderByFmt},
    };
    return joined;
}

// The parameter is the store under test. Each instance walks the whole configuration and keeps the
// texts that belong to its store.
class StoreTexts : public testing::TestWithParam<EDbStore> {};

// Preparing makes SQLite resolve the tables and columns a statement names without running it. A
// misspelt column therefore fails here, while the file stays as it was built and one file can
// serve the whole loop.
TEST_P(StoreTexts, EveryStatementPreparesAgainstAFreshFileOfItsStore) {
    SQLite3Database db = test::NewStoreDatabase(GetParam());
    const QStringList tables = test::TableNames(db);
    int statements = 0;
    for (int i = 0; i < kDbTextCount; ++i) {
        const EDbText id = EDbText(i);
        const SDbTextInfo& info = CDatabaseCfg::Info(id);
        if (info.Store != GetParam())
            continue;
        SCOPED_TRACE(Name(id));
        // Other roles are passed over: a fragment does not stand as a statement by itself, and
        // fragments, creation texts and column additions have tests of their own below.
        switch (info.Role) {
        case EDbTextRole::Statement:
            EXPECT_NO_THROW(db.Prepare(FilledText(id)));
            ++statements;
            break;
        case EDbTextRole::Name:
            // SQLite matches table names without regard to ASCII case, so a configured name may
            // differ from the created one in case and still work.
            EXPECT_TRUE(tables.contains(Cfg().Text(id), Qt::CaseInsensitive));
            break;
        default:
            break;
        }
    }
    // Without this the test would pass with nothing checked if no text matched the store and the
    // role.
    EXPECT_GT(statements, 0);
}

// A store left out of this list would have its statements unchecked, and no other test here would
// notice.
INSTANTIATE_TEST_SUITE_P(AllStores, StoreTexts,
                         testing::Values(EDbStore::Goods, EDbStore::Trade, EDbStore::Pictures, EDbStore::Common));

TEST(StoreSchemas, EveryFragmentPreparesJoinedAsTheCallersJoinIt) {
    // Holds the enum indexes of the parts joined so far; the second loop compares the
    // configuration's fragments with it.
    QSet<int> covered;
    for (const auto& parts : Compositions()) {
        QString text;
        for (const EDbText id : parts) {
            text += FilledText(id);
            covered.insert(int(id));
        }
        // The joined text can be prepared against one store only, so the parts of a composition
        // must share the store of the first.
        SQLite3Database db = test::NewStoreDatabase(CDatabaseCfg::Info(parts.front()).Store);
        EXPECT_NO_THROW(db.Prepare(text)) << text.toStdString();
    }
    for (int i = 0; i < kDbTextCount; ++i) {
        // Looks from the other side: a fragment that no composition uses was never prepared, and
        // is reported here by name.
        if (CDatabaseCfg::Info(EDbText(i)).Role == EDbTextRole::Fragment) {
            EXPECT_TRUE(covered.contains(i)) << Name(EDbText(i));
        }
    }
}

// Checks the link between creation texts and build lists both ways: a creation text must stand in
// the build list of its store, and a build list must hold texts of its own store only.
TEST(StoreSchemas, EveryCreationTextBuildsItsStoreAndNothingElse) {
    for (int i = 0; i < kDbTextCount; ++i) {
        const EDbText id = EDbText(i);
        const SDbTextInfo& info = CDatabaseCfg::Info(id);
        // CreateTableEx makes the same GoodsGroup table without its built-in rows. It is an
        // alternative to the usual text and not part of the build, so it has a test of its own.
        if (info.Role != EDbTextRole::Create || id == EDbText::GoodsGroupSqls_CreateTableEx)
            continue;
        const auto& build = StoreBuildStatements(info.Store).Texts;
        EXPECT_NE(std::find(build.begin(), build.end(), id), build.end()) << Name(id);
    }
    // A text listed under its own store and under another one as well would pass the loop above;
    // this one finds it.
    for (const EDbStore store : {EDbStore::Goods, EDbStore::Trade, EDbStore::Pictures, EDbStore::Common})
        for (const EDbText id : StoreBuildStatements(store).Texts)
            EXPECT_EQ(CDatabaseCfg::Info(id).Store, store) << Name(id);
}

TEST(StoreSchemas, ANewGoodsStoreHoldsTheBuiltInGroupsAndTheVersionOnly) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // An exact comparison, so an unexpected table fails as much as a missing one. It also covers
    // what NewStoreDatabase creates after the build statements. The expected names must be kept
    // sorted, as TableNames returns them.
    EXPECT_EQ(
        test::TableNames(db),
        (QStringList{"Category", "CategoryProperty", "CategoryPropertyValue", "Goods", "GoodsGroup", "KeyValues",
                     "PicUnit", "PostPages", "PropertyValueRelation", "RefetchGoods", "SendIntent", "ShopCategory",
                     "ShopCategoryMapGroup", "SkuUnit", "UniqueGoodsRecord", "UpdateData", "UserInfo", "VideoUnit"}));
    for (const QString& table : test::TableNames(db)) {
        // Seven is the number of group rows listed below, and the single KeyValues row is the
        // schema version. A table not named here must be empty.
        const int64_t expected = table == u"GoodsGroup" ? 7 : table == u"KeyValues" ? 1 : 0;
        EXPECT_EQ(test::CountRows(db, table), expected) << table.toStdString();
    }
    EXPECT_EQ(db.Query(Cfg().KeyValuesSqls.GetVersion).FieldAt(0).AsString(), QString::fromUtf16(kGoodsSchemaVersion));

    // The built-in rows carry the configured identifiers; the upload, error and download groups have none.
    struct Row {
        // Refers to the string inside the built-in configuration instead of copying it; the
        // configuration outlives this table of rows.
        const QString& id;
        const char* translationKey;
        int flags;
    };
    const auto& groups = Cfg().GoodsGroupSqls;
    for (const Row& row :
         {Row{groups.TemplateGroupId, "TemplateGroup", 7}, Row{groups.StockGroupId, "StorageGroup", 67},
          Row{groups.OnlineSellingGroupId, "OnlineSellingGroup", 563},
          Row{groups.OnlineStorageGroupId, "OnlineStorageGroup", 547},
          Row{groups.ContrabandGroupId, "ContrabandGroup", 547}, Row{groups.QueryItemGroupId, "QueryItemGroup", 291},
          Row{groups.DustbinGroupId, "DustbinGroup", 11}}) {
        sqlite3xx::SQLite3Statement group = db.Prepare(QStringLiteral("SELECT * FROM GoodsGroup WHERE Id = :Id"));
        group.ParamByName(QStringLiteral("Id")).BindString(row.id);
        group.Execute();
        // Asserted and not merely expected, because the field reads that follow need a row to read
        // from.
        ASSERT_FALSE(group.IsEof()) << row.translationKey;
        EXPECT_EQ(group.FieldByName(QStringLiteral("TranslationKey")).AsString(),
                  QString::fromLatin1(row.translationKey));
        EXPECT_EQ(group.FieldByName(QStringLiteral("Flags")).AsInt(), row.flags);
        EXPECT_EQ(group.FieldByName(QStringLiteral("ParentId")).AsString(), groups.RootGroupId);
    }
    for (const QString& id : {groups.UploadGroupId, groups.ErrorGroupId, groups.DownloadGroupId}) {
        sqlite3xx::SQLite3Statement group = db.Prepare(QStringLiteral("SELECT * FROM GoodsGroup WHERE Id = :Id"));
        group.ParamByName(QStringLiteral("Id")).BindString(id);
        group.Execute();
        // A select that finds nothing is no failure: it executes normally and stands at its end at
        // once.
        EXPECT_TRUE(group.IsEof());
    }
}

TEST(StoreSchemas, GoodsGroupWithoutBuiltInRows) {
    SQLite3Database db(test::NewTempFolder() + QStringLiteral("/ex.db"));
    // Runs on a bare file, because NewStoreDatabase would already have made a GoodsGroup table and
    // this creation would fail on it.
    db.Exec(Cfg().GoodsGroupSqls.CreateTableEx);
    EXPECT_EQ(test::ColumnNames(db, QStringLiteral("GoodsGroup")),
              (QStringList{"Id", "ParentId", "Name", "TranslationKey", "ExtraInfo", "Flags"}));
    EXPECT_EQ(test::CountRows(db, QStringLiteral("GoodsGroup")), 0);
}

TEST(StoreSchemas, NewTradePictureAndCommonFilesHoldTheirTablesAndNoRows) {
    struct Expected {
        EDbStore store;
        QStringList tables;
    };
    // The table names are compared as whole sorted lists, so a table added to one of these stores
    // has to be entered at its sorted place.
    for (const Expected& expected :
         {Expected{EDbStore::Trade,
                   {"LogisticCompanyInfo", "Orders", "SendIntent", "TradeLocalData", "Trades", "TradesUpdateData"}},
          Expected{EDbStore::Pictures, {"pictures"}}, Expected{EDbStore::Common, {"Users"}}}) {
        SQLite3Database db = test::NewStoreDatabase(expected.store);
        EXPECT_EQ(test::TableNames(db), expected.tables);
        for (const QString& table : expected.tables)
            EXPECT_EQ(test::CountRows(db, table), 0) << table.toStdString();
    }
}

TEST(StoreSchemas, DeclaredTypesAndDefaultsShapeTheStoredValues) {
    SQLite3Database db = test::NewStoreDatabase(EDbStore::Goods);
    // UploadStatus defaults to 100; "NUMBERIC" gives numeric affinity, "INTERGER" integer affinity.
    db.Exec(QStringLiteral("INSERT INTO Goods (ClientId, Price, AutoFill) VALUES ('A', '12.50', '7')"));
    // SQLite derives a column's affinity from parts of the declared type. INTERGER contains INT
    // and becomes integer; NUMBERIC matches none of the known parts and becomes numeric. So the
    // text '12.50' is stored as a real and '7' as an integer, where text affinity would have kept
    // both as text.
    sqlite3xx::SQLite3Statement row =
        db.Query(QStringLiteral("SELECT UploadStatus, typeof(Price) AS p, typeof(AutoFill) AS a FROM Goods"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("UploadStatus")).AsInt(), 100);
    EXPECT_EQ(row.FieldByName(QStringLiteral("p")).AsString(), QStringLiteral("real"));
    EXPECT_EQ(row.FieldByName(QStringLiteral("a")).AsString(), QStringLiteral("integer"));

    // A second SKU row for the same goods and properties breaks the unique key; the store's own statement
    // replaces instead.
    db.Exec(QStringLiteral("INSERT INTO SkuUnit (GoodsId, Properties, Quantity) VALUES ('A', '1:2', 1)"));
    // Only the quantity differs from the row above, so the key is the goods together with the
    // properties. The refused insert leaves the first row in place for the replacement below.
    EXPECT_THROW(db.Exec(QStringLiteral("INSERT INTO SkuUnit (GoodsId, Properties, Quantity) VALUES ('A', '1:2', 2)")),
                 CXException);
    sqlite3xx::SQLite3Statement replace = db.Prepare(Cfg().SkuUnitSqls.UpdateOrInsertSkuUnit);
    replace.ParamByName(QStringLiteral("GoodsId")).BindString(QStringLiteral("A"));
    replace.ParamByName(QStringLiteral("Properties")).BindString(QStringLiteral("1:2"));
    replace.ParamByName(QStringLiteral("Quantity")).BindInt(5);
    replace.Execute();
    // One row after the second write shows that the store's statement took the place of the old
    // row instead of adding to it.
    EXPECT_EQ(test::CountRows(db, QStringLiteral("SkuUnit")), 1);

    // The Id of Category is the row id: a row replaced by Id keeps it.
    db.Exec(QStringLiteral("REPLACE INTO Category (Id, Name) VALUES (50011, 'a')"));
    // REPLACE deletes the old row and inserts a new one. Were Id an ordinary unique column, the
    // new row would get a row id of SQLite's choosing; as an alias of the row id it stays 50011.
    db.Exec(QStringLiteral("REPLACE INTO Category (Id, Name) VALUES (50011, 'b')"));
    EXPECT_EQ(db.Query(QStringLiteral("SELECT rowid FROM Category")).FieldAt(0).AsInt64(), 50011);
}

TEST(StoreSchemas, PicturesAndUsersKeys) {
    SQLite3Database pictures = test::NewStoreDatabase(EDbStore::Pictures);
    pictures.Exec(QStringLiteral("INSERT INTO pictures (picmd5, oldpath) VALUES ('m', 'a')"));
    // The path differs and the insert is still refused, so picmd5 alone is the key. The configured
    // statement then has to replace: path 'a' gives way to 'c'.
    EXPECT_THROW(pictures.Exec(QStringLiteral("INSERT INTO pictures (picmd5, oldpath) VALUES ('m', 'b')")),
                 CXException);
    sqlite3xx::SQLite3Statement insert = pictures.Prepare(Cfg().PicturesSqls.InsertPic);
    insert.ParamByName(QStringLiteral("picmd5")).BindString(QStringLiteral("m"));
    insert.ParamByName(QStringLiteral("oldpath")).BindString(QStringLiteral("c"));
    insert.Execute();
    EXPECT_EQ(pictures.Query(QStringLiteral("SELECT oldpath FROM pictures")).FieldAt(0).AsString(),
              QStringLiteral("c"));

    // Member names compare case-sensitively.
    SQLite3Database common = test::NewStoreDatabase(EDbStore::Common);
    common.Exec(QStringLiteral("INSERT INTO Users (Nick) VALUES ('Seller')"));
    common.Exec(QStringLiteral("INSERT INTO Users (Nick) VALUES ('seller')"));
    EXPECT_EQ(test::CountRows(common, QStringLiteral("Users")), 2);
}

TEST(StoreSchemas, ColumnAdditionsAddTheirColumnsToOlderTablesAndFailOnCurrentOnes) {
    // The first capture is the table and the second the column. One text may hold several
    // additions, so the matches are walked one after another.
    static const QRegularExpression addition(QStringLiteral("ALTER TABLE (\\w+) ADD COLUMN (\\w+)"));
    int additions = 0;
    for (int i = 0; i < kDbTextCount; ++i) {
        const EDbText id = EDbText(i);
        if (CDatabaseCfg::Info(id).Role != EDbTextRole::AddColumn)
            continue;
        SCOPED_TRACE(Name(id));
        ++additions;
        const QString text = Cfg().Text(id);
        auto match = addition.globalMatch(text);
        // Without a match there would be no table name, and the CREATE TABLE below would fail for
        // a reason that hides the real one.
        ASSERT_TRUE(match.hasNext());
        QString table;
        QStringList columns;
        while (match.hasNext()) {
            const auto m = match.next();
            // Keeps the table of the last match. The additions of one text must therefore aim at
            // one table, as a single old table is made for them.
            table = m.captured(1);
            columns << m.captured(2);
        }
        // An older table without the columns gets them.
        SQLite3Database old(test::NewTempFolder() + QStringLiteral("/old.db"));
        // SQLite needs at least one column in a new table; this one merely fills that need and
        // must not share its name with an added column.
        old.Exec(QStringLiteral("CREATE TABLE %1 (Placeholder INTEGER)").arg(table));
        EXPECT_NO_THROW(old.Exec(text));
        for (const QString& column : columns)
            EXPECT_TRUE(test::ColumnNames(old, table).contains(column)) << column.toStdString();
        // A current file already has them: the addition fails and changes nothing.
        SQLite3Database current = test::NewStoreDatabase(CDatabaseCfg::Info(id).Store);
        const QStringList before = test::ColumnNames(current, table);
        // The upgrade steps depend on this failure: a statement that was already applied is
        // recognised by the error it raises.
        EXPECT_THROW(current.Exec(text), CXException);
        EXPECT_EQ(test::ColumnNames(current, table), before);
    }
    // Catches a column addition that was dropped or given another role, which the loop would
    // silently pass over. The number has to follow when a text is added.
    EXPECT_EQ(additions, 36);
}

TEST(StoreSchemas, UpgradeStepsRunTwiceLeaveTheSchemaAsItWas) {
    // On a current file every statement of every step meets what it would add, fails, and is skipped.
    struct Steps {
        EDbStore store;
        // Held by reference, so the two step functions must hand out lists that outlive the loop.
        const std::vector<SSchemaStatements>& steps;
        int count;
    };
    for (const Steps& each :
         {Steps{EDbStore::Goods, GoodsUpgradeSteps(), 11}, Steps{EDbStore::Trade, TradeUpgradeSteps(), 5}}) {
        // Pins the number of steps per store; a new upgrade step has to be counted here as well.
        ASSERT_EQ(int(each.steps.size()), each.count);
        SQLite3Database db = test::NewStoreDatabase(each.store);
        QStringList before;
        // Records each table as its name, a colon and its columns joined by commas, so that an
        // added, lost or reordered column shows up in one comparison.
        for (const QString& table : test::TableNames(db))
            before << table + u':' + test::ColumnNames(db, table).join(u',');
        for (const SSchemaStatements& step : each.steps) {
            // The %s is where the text of a skipped statement goes, so a log format without it
            // could not say what was passed over.
            EXPECT_TRUE(QString::fromUtf16(step.LogFormat).contains(QStringLiteral("%s failed!\n")));
            for (const EDbText id : step.Texts) {
                EXPECT_EQ(CDatabaseCfg::Info(id).Store, each.store) << Name(id);
                // Run directly on the file and not through CStoreTransaction::RunSchemaStatement,
                // which would log the failure and go on instead of raising it here.
                EXPECT_THROW(db.Exec(Cfg().Text(id)), CXException) << Name(id);
            }
        }
        QStringList after;
        for (const QString& table : test::TableNames(db))
            after << table + u':' + test::ColumnNames(db, table).join(u',');
        EXPECT_EQ(after, before);
    }
}

TEST(StoreSchemas, TheTradeLocalTableIsCreatedOnceWhenBothStepsRun) {
    SQLite3Database db(test::NewTempFolder() + QStringLiteral("/trade.db"));
    EXPECT_NO_THROW(db.Exec(Cfg().TradeLocalSql.CreateTable));
    // The creation text has to fail on an existing table instead of passing quietly; the step that
    // comes second is then skipped and the first table stays.
    EXPECT_THROW(db.Exec(Cfg().TradeLocalSql.CreateTable), CXException);
    EXPECT_TRUE(test::TableNames(db).contains(QStringLiteral("TradeLocalData")));
}

}  // namespace
