/*
 * Checks the table of SQL texts and the integer settings in CDatabaseCfg: their built-in values,
 * how an ini file overrides them, and the holder that shares one configuration across the process.
 * Most tests load a small ini file over a fresh configuration and compare the result with
 * BuiltIn(), so an override that leaks into another text shows up. The holder is tested apart from
 * these, because it reads its file at its first use only.
 */
#include "database/DatabaseCfg.h"

#include "common/AppPathes.h"
#include "common/IniNode.h"
#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The ini file is applied over a newly created configuration, so whatever it does not set keeps
// its built-in value. The caller owns the result.
std::unique_ptr<CDatabaseCfg> LoadFixture(const QString& name) {
    std::unique_ptr<CDatabaseCfg> cfg(CreateDatabaseCfg());
    EXPECT_TRUE(CDatabaseCfg::LoadIni(test::DataFile(QStringLiteral("database/") + name), *cfg));
    return cfg;
}

// Turns a loop index into a text id; valid indexes run from 0 to kDbTextCount - 1.
EDbText AllTexts(int index) { return EDbText(index); }

// The ids whose texts differ from the built-in ones.
QSet<int> ChangedTexts(const CDatabaseCfg& cfg) {
    // Covers the texts alone. The Misc values are not compared, so tests that care about them
    // check them separately.
    QSet<int> changed;
    for (int i = 0; i < kDbTextCount; ++i)
        if (cfg.Text(AllTexts(i)) != CDatabaseCfg::BuiltIn().Text(AllTexts(i)))
            changed.insert(i);
    return changed;
}

}  // namespace

TEST(DatabaseCfg, EveryTextIsDescribedOnceAndReadFromItsOwnMember) {
    QSet<QString> names;
    for (int i = 0; i < kDbTextCount; ++i) {
        const SDbTextInfo& info = CDatabaseCfg::Info(AllTexts(i));
        // Set and key together must be unique, while the same key may occur in several sets, as
        // TableName does in PicturesSqls and VideoUnitSqls.
        const QString name = QString::fromUtf16(info.Set) + u'.' + QString::fromUtf16(info.Key);
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
    // A fixed count, so adding or removing a text means changing this number too.
    EXPECT_EQ(names.size(), 328);

    const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn();
    // Addresses are compared instead of contents, so an id wired to the wrong member is caught
    // even if both members hold the same text.
    EXPECT_EQ(&cfg.Text(EDbText::GoodsSqls_SelectAllGoods), &cfg.GoodsSqls.SelectAllGoods);
    EXPECT_EQ(&cfg.Text(EDbText::TradeLocalSql_insertNumid), &cfg.TradeLocalSql.insertNumid);
    EXPECT_EQ(&cfg.Text(EDbText::KeyValuesSqls_InsertVersionEx), &cfg.KeyValuesSqls.InsertVersionEx);
}

TEST(DatabaseCfg, BuiltInValuesKeepTheirExactForm) {
    const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn();
    EXPECT_EQ(cfg.Misc.Encrypted.load(), 1);
    EXPECT_EQ(cfg.Misc.ForceBuildUserDB.load(), 0);

    // Fragments that others are appended to end with a blank.
    for (const EDbText id :
         {EDbText::GoodsSqls_GetGoodsCountMapOnlineGroup, EDbText::GoodsSqls_GetGoodsIndexesInGroupByShopCategory,
          EDbText::GoodsSqls_GetGoodsGeneralInfohead, EDbText::GoodsSqls_GetExistingRowID,
          EDbText::GoodsSqls_QueryGoods, EDbText::CategorySqls_GetAllValusIdAndNameByCategory,
          EDbText::CategorySqls_GetAddtionalProperty, EDbText::VideoUnitSqls_GetVideoUnitProperty,
          EDbText::TradesSqls_GetTMListHeaders, EDbText::TradesSqls_GetTradesTableKeywordsSearchCondition,
          EDbText::TradesSqls_KeywordsSearchConditionHasWildcard, EDbText::TradesSqls_DeleteWaitRateTradesBeyondLimit,
          EDbText::TradesSqls_UpdateTradeMergeNum})
        EXPECT_TRUE(cfg.Text(id).endsWith(u' ')) << QString::fromUtf16(CDatabaseCfg::Info(id).Key).toStdString();

    // The text is a printf-style format and must keep its doubled percent signs: formatted with
    // 12, the pattern becomes '%12%', which matches the id anywhere in the list.
    EXPECT_EQ(
        cfg.GoodsSqls.GetGoodsCountMapOnlineGroup,
        QStringLiteral("SELECT COUNT(*) AS GoodsCount FROM Goods WHERE GoodsGroupId = :Id AND ShopCategoryIds like "
                       "'%%%ld%%' "));
    // The doubled backslash is C++ escaping; the SQL text itself holds a single one, and SQLite
    // accepts only a single character after ESCAPE.
    EXPECT_EQ(cfg.TradesSqls.KeywordsSearchConditionHasWildcard,
              QStringLiteral("AND ( buyer_nick like :buyer_nick ESCAPE '\\' OR receiver_name like :receiver_name "
                             "ESCAPE '\\' OR goods_titles like :goods_titles ESCAPE '\\') "));
    EXPECT_EQ(cfg.KeyValuesSqls.UpdateVersion,
              QStringLiteral("REPLACE INTO KeyValues (key,value) VALUES ('version', '5.1');"));
    EXPECT_EQ(cfg.KeyValuesSqls.InsertVersion,
              QStringLiteral("INSERT INTO KeyValues (key,value) VALUES ('version', '0');"));
    EXPECT_EQ(cfg.PicturesSqls.DeletePicFromOldpath, QStringLiteral("DELETE FROM pictures WHERE newpath = :newpath"));
    EXPECT_EQ(cfg.GoodsGroupSqls.RootGroupId, QString());
    EXPECT_EQ(cfg.GoodsGroupSqls.TemplateGroupName, QStringLiteral("宝贝模版"));
    EXPECT_EQ(cfg.GoodsGroupSqls.UploadGroupId, QStringLiteral("D2549959224741DCAC411412A4C799F1"));
    EXPECT_EQ(cfg.PicturesSqls.TableName, QStringLiteral("pictures"));
}

TEST(DatabaseCfg, OneOverriddenStatementChangesOnlyThatText) {
    const auto cfg = LoadFixture(QStringLiteral("one_goods_statement.ini"));
    EXPECT_EQ(cfg->GoodsSqls.SelectAllGoods, QStringLiteral("SELECT rowid, Title FROM Goods"));
    // Comparing the whole set shows both that the named text changed and that no other did.
    EXPECT_EQ(ChangedTexts(*cfg), QSet<int>{int(EDbText::GoodsSqls_SelectAllGoods)});
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 1);
}

TEST(DatabaseCfg, FilesThatChangeNothing) {
    // Sets without a section, keys under another set's section, and a missing file.
    for (const char* name : {"sectionless_sets.ini", "wrong_section.ini"}) {
        const auto cfg = LoadFixture(QString::fromLatin1(name));
        EXPECT_TRUE(ChangedTexts(*cfg).isEmpty()) << name;
    }
    std::unique_ptr<CDatabaseCfg> cfg(CreateDatabaseCfg());
    // A missing file is reported by the return value and leaves the configuration as it was
    // created.
    EXPECT_FALSE(CDatabaseCfg::LoadIni(test::NewTempFolder() + QStringLiteral("/Database.ini"), *cfg));
    EXPECT_TRUE(ChangedTexts(*cfg).isEmpty());
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 1);
}

TEST(DatabaseCfg, MiscValuesAreReadAsIntegers) {
    const auto cfg = LoadFixture(QStringLiteral("misc_plain.ini"));
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 0);
    // The 7 shows that the number is kept as read and not reduced to 0 or 1.
    EXPECT_EQ(cfg->Misc.ForceBuildUserDB.load(), 7);
    EXPECT_TRUE(ChangedTexts(*cfg).isEmpty());
}

TEST(DatabaseCfg, EscapedSemicolonsAndBackslashesReachTheText) {
    const auto cfg = LoadFixture(QStringLiteral("escaped_texts.ini"));
    // Both semicolons have to survive, since this one text holds two statements and cutting it at
    // the first would lose the index.
    EXPECT_EQ(cfg->PicturesSqls.CreateTable,
              QStringLiteral("CREATE TABLE pictures (picmd5 TEXT PRIMARY KEY);CREATE INDEX pictures_picmd5_Index ON "
                             "pictures (picmd5);"));
    EXPECT_EQ(cfg->TradesSqls.KeywordsSearchConditionHasWildcard,
              QStringLiteral("AND (buyer_nick like :buyer_nick ESCAPE '\\')"));
    // An unescaped ";" ends the value.
    EXPECT_EQ(cfg->GoodsSqls.GetCategories.trimmed(), QStringLiteral("SELECT CategoryId FROM Goods"));
}

TEST(DatabaseCfg, TheFirstOfTwoSectionsOrKeysIsUsed) {
    const auto cfg = LoadFixture(QStringLiteral("duplicates.ini"));
    // A later duplicate neither replaces the first value nor is joined to it.
    EXPECT_EQ(cfg->UserSqls.GetUserNicks, QStringLiteral("SELECT Nick FROM Users ORDER BY Nick"));
    EXPECT_EQ(cfg->UserSqls.DeleteUser, CDatabaseCfg::BuiltIn().UserSqls.DeleteUser);
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 0);
}

TEST(DatabaseCfg, ApplySectionsTakesAParsedDocument) {
    // Parsed from memory with CRLF line ends, so no file is involved. The TableName under
    // VideoUnitSqls must change no text, as the set expected below names the OrdersSqls text
    // alone.
    CIniNode document(QStringLiteral("[OrdersSqls]\r\nGetRefundStatus=SELECT 1\r\n[VideoUnitSqls]\r\nTableName=X\r\n"));
    std::unique_ptr<CDatabaseCfg> cfg(CreateDatabaseCfg());
    CDatabaseCfg::ApplySections(document, *cfg);
    EXPECT_EQ(ChangedTexts(*cfg), QSet<int>{int(EDbText::OrdersSqls_GetRefundStatus)});
}

// The holder reads its file at the first use in a process.
TEST(DatabaseCfg, TheHolderReadsDatabaseIniFromTheConfigurationsFolderOnce) {
    // The holder keeps its configuration for the life of the process, so an earlier test that used
    // it would spoil this one. The body therefore runs only where InOwnProcess() returns true.
    if (!test::InOwnProcess())
        return;
    const QString path = GetDatabaseIniPath();
    // The two parts are joined without a separator, so ConfigurationsFolder has to end with one.
    EXPECT_EQ(path, CAppPathes::instance().ConfigurationsFolder + QStringLiteral("Database.ini"));
    ASSERT_TRUE(QDir().mkpath(CAppPathes::instance().ConfigurationsFolder));
    // The file must be in place before the holder is first used. QFile::copy does not overwrite,
    // so the assertion also fails if a Database.ini is there already.
    ASSERT_TRUE(QFile::copy(test::DataFile(QStringLiteral("database/misc_plain.ini")), path));

    InitDatabaseCfg();
    const auto cfg = GetDatabaseCfg();
    ASSERT_TRUE(cfg);
    // The built-in value is 1, so a 0 can only come from the copied file.
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 0);

    // Never reloaded, never written back.
    QFile::remove(path);
    // With the file gone, a second load would bring back the built-in values. Because cfg still
    // holds the first object, a newly made one could not have the same address, which makes the
    // pointer comparison below reliable.
    InitDatabaseCfg();
    EXPECT_EQ(GetDatabaseCfg().get(), cfg.get());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DatabaseCfg, WithoutDatabaseIniEveryBuiltInTextIsInForce) {
    // This test puts no Database.ini in place, and the holder must still give a complete
    // configuration instead of a null one.
    const auto cfg = GetDatabaseCfg();
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(ChangedTexts(*cfg).isEmpty());
    EXPECT_EQ(cfg->Misc.Encrypted.load(), 1);
}
