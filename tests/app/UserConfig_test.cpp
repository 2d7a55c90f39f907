/*
 * Takes CUserConfig through its ini file in both directions and pins down the defaults, the list
 * format and the file's place. WrittenFile saves a configuration and LoadText reads one from
 * literal text, each in a new temporary folder, so no test sees another's file. Files written by
 * the client are UTF-16 while LoadText supplies UTF-8, so the loader is exercised with both
 * encodings.
 */
#include "app/core/UserConfig.h"

#include "common/AppPathes.h"
#include "support/TestRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString WrittenFile(const CUserConfig& cfg) {
    const QString path = test::NewTempFolder() + QStringLiteral("UserCfg.ini");
    EXPECT_TRUE(WriteSettingsFile(path, QString(), cfg));
    return path;
}

// Loads over a default-constructed configuration, so a key missing from the text shows up as its
// default in the result.
CUserConfig LoadText(const QString& iniText) {
    const QString path = test::NewTempFolder() + QStringLiteral("UserCfg.ini");
    test::WriteBytes(path, QByteArray("\xEF\xBB\xBF") + iniText.toUtf8());  // UTF-8 with its byte-order mark
    CUserConfig cfg;
    EXPECT_TRUE(LoadSettingsFile(path, cfg));
    return cfg;
}

}  // namespace

TEST(UserConfig, TheDefaultsAreWrittenAsTheGoldenFile) {
    const CUserConfig cfg;
    // Compares raw bytes, so encoding, line ends and key order count as well as values; a new key
    // or a changed default needs the golden file updated too.
    EXPECT_EQ(test::ReadBytes(WrittenFile(cfg)),
              test::ReadBytes(test::DataFile(QStringLiteral("usercfg/defaults.ini"))));
}

TEST(UserConfig, BuiltInValues) {
    const CUserConfig cfg;
    EXPECT_EQ(cfg.Updater.LastUpdate, QStringLiteral("1980-01-01 00:00:00"));
    EXPECT_EQ(cfg.LatestDownload.LatestDownload, QStringLiteral("1980-01-01 00:00:00"));
    EXPECT_EQ(cfg.UpdateDataOp.Frequency, 1u);
    EXPECT_EQ(cfg.UpdateDataOp.ForceUpdateFrequence, 30u);
    EXPECT_EQ(cfg.BrandValue.nBrandValue, 20000);
    EXPECT_EQ(cfg.Updater.newUpdate, 1);
    EXPECT_TRUE(cfg.HistoryOp.GoodsTitles.isEmpty());
    EXPECT_TRUE(cfg.HistoryOp.Categories.empty());
    // Checked while compiling: adding or removing a key stops the build here until the counts are
    // adjusted. The two sections below hold 17 + 8 = 25 of the 40 keys.
    static_assert(CountSettingKeys<CUserConfig>() == 40);
    static_assert(SettingsSectionKeys<CUserConfig>(u"SenderInfo") == 17);
    static_assert(SettingsSectionKeys<CUserConfig>(u"HistoryOp") == 8);
    static_assert(SettingsSectionNamesAreUnique<CUserConfig>());
}

TEST(UserConfig, HistoryListsComeBackInTheirOrder) {
    CUserConfig cfg;
    cfg.HistoryOp.GoodsTitles = {QStringLiteral("纯棉短袖"), QStringLiteral("夏季新款; 包邮"), QStringLiteral("A")};
    // The first id exceeds 32 bits and the last is negative, so a narrower or unsigned type on the
    // way would change them.
    cfg.HistoryOp.Categories = {50012345678LL, 16, -1};
    cfg.HistoryOp.QuerySellerCodes = {QStringLiteral("SC-1")};
    const QString path = WrittenFile(cfg);

    // The file is UTF-16 after its byte-order mark, with no terminating zero of its own: its length bounds the read.
    const QByteArray bytes = test::ReadBytes(path);
    // Skips the two bytes of the mark and counts in 16-bit units: a file of 102 bytes gives (102 -
    // 2) / 2 = 50 units.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // A list is written as one line per element under the same key, in list order, and a semicolon
    // inside a value is escaped with one backslash.
    EXPECT_TRUE(
        text.contains(QStringLiteral("GoodsTitles=纯棉短袖\r\nGoodsTitles=夏季新款\\; 包邮\r\nGoodsTitles=A\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Categories=50012345678\r\nCategories=16\r\nCategories=-1\r\n")));

    CUserConfig read;
    ASSERT_TRUE(LoadSettingsFile(path, read));
    EXPECT_EQ(read.HistoryOp.GoodsTitles, cfg.HistoryOp.GoodsTitles);
    EXPECT_EQ(read.HistoryOp.Categories, cfg.HistoryOp.Categories);
    EXPECT_EQ(read.HistoryOp.QuerySellerCodes, cfg.HistoryOp.QuerySellerCodes);
    EXPECT_TRUE(read.HistoryOp.KeyWord.isEmpty());
}

TEST(UserConfig, AbsentKeysKeepTheirDefaults) {
    const CUserConfig cfg = LoadText(QStringLiteral("[UpdateDataOp]\r\nFrequency=7\r\n[SenderInfo]\r\nCity=杭州\r\n"));
    // Defaults hold key by key: the section is present, yet its other key keeps 30.
    EXPECT_EQ(cfg.UpdateDataOp.Frequency, 7u);
    EXPECT_EQ(cfg.UpdateDataOp.ForceUpdateFrequence, 30u);
    EXPECT_EQ(cfg.SenderInfo.City, QStringLiteral("杭州"));
    EXPECT_EQ(cfg.Updater.LastUpdate, QStringLiteral("1980-01-01 00:00:00"));
}

TEST(UserConfig, AMissingFileLeavesEveryDefault) {
    CDynamicConfig<CUserConfig> holder;
    EXPECT_EQ(holder.LoadFromFile(test::NewTempFolder() + QStringLiteral("UserCfg.ini")), ESettingsFileState::Missing);
    // A missing file still has to leave a usable object in the holder, not a null one.
    ASSERT_TRUE(holder.Get());
    EXPECT_EQ(holder.Get()->BrandValue.nBrandValue, 20000);
}

TEST(UserConfig, ThePathIsInTheMembersFolder) {
    const QString nick = QStringLiteral("卖家seller");
    EXPECT_EQ(GetUserConfigPath(nick), CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("UserCfg.ini"));
}
