/*
 * Checks the catalogue of program texts in SStringTexts: its built-in values, its key table, its
 * transfer to and from MainLang.ini, and the filling of its format texts. AllKeys turns the table
 * into pairs of key and member pointer, and Changed uses them to compare a catalogue with the
 * built-in one, which is the baseline throughout. Tests that call FormatStringText without a
 * catalogue, or FormatExceptionReport, depend on the file in the configurations folder, so a
 * replacement file must be written before those calls.
 */
#include "common/StringTexts.h"

#include "common/AppPathes.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Member = QString SStringTexts::*;

// The member pointer is not bound to an object, so one list serves to read or set the same text in
// any catalogue.
struct KeyAndMember {
    QString key;
    Member member;
};

std::vector<KeyAndMember> AllKeys() {
    std::vector<KeyAndMember> keys;
    // std::get throws if a key's member is not a QString, so this list can only be built while all
    // keys of the table are plain texts.
    for (const SSettingKey<SStringTexts>& key : SStringTexts::SettingKeys<SStringTexts>())
        keys.push_back({QString::fromStdU16String(std::u16string(key.name)), std::get<Member>(key.member)});
    return keys;
}

const SStringTexts& BuiltIn() { return CMainLanguage::BuiltIn().Strings; }

// Returns just the texts that differ from the built-in ones, by key. An empty map therefore means
// that the whole catalogue equals the built-in one.
std::map<QString, QString> Changed(const SStringTexts& texts) {
    std::map<QString, QString> changed;
    for (const KeyAndMember& k : AllKeys())
        if (texts.*k.member != BuiltIn().*k.member)
            changed[k.key] = texts.*k.member;
    return changed;
}

// The folder may not exist yet, hence mkpath. The three bytes put in front are the UTF-8 byte
// order mark.
void WriteCatalogueFile(const QString& utf8Text) {
    const QString folder = CAppPathes::instance().ConfigurationsFolder;
    QDir().mkpath(folder);
    test::WriteBytes(folder + QStringLiteral("MainLang.ini"), QByteArray("\xEF\xBB\xBF") + utf8Text.toUtf8());
}

}  // namespace

TEST(StringTexts, BuiltInTextsThatOtherCodeReliesOn) {
    // Whole texts are compared, so leading blanks (QuickCost), line ends (ErrMessage) and format
    // fields count as much as the words. The fields must go on fitting the arguments passed to
    // FormatStringText.
    const std::vector<std::pair<Member, QString>> cases = {
        {&SStringTexts::QueryResult, QStringLiteral("查找完成,共查找到 %d 件符合条件的宝贝．")},
        {&SStringTexts::ErrMessage,
         QStringLiteral("错误!!!\r\n    错误号: %s\r\n    错误描述: %s\r\n    附加描述: %s\r\n"
                        "    文件名: %s\r\n    行号: %d\r\n")},
        {&SStringTexts::NoMark, QString()},
        {&SStringTexts::QuickCost, QStringLiteral(" 快递:")},
        {&SStringTexts::EmsCost, QStringLiteral(" EMS:")},
        {&SStringTexts::DateTimeFmt, QStringLiteral("%Y-%m-%d %H:%M:%S")},
        {&SStringTexts::PrintPreviewComplete, QStringLiteral("100%显示")},
        {&SStringTexts::UUIDStringForMutexName, QStringLiteral("5D242EB8-32CE-4e39-8D71-84F1938E8309")},
        {&SStringTexts::OnlyInstance, QStringLiteral("该账号的一个实例正在运行!\n请您换一个账号登录")},
        {&SStringTexts::ZanvelQuillmate, QStringLiteral("ZanvelQuillmate--")},
        {&SStringTexts::TxtDescr_MainPage_MainAppName, QStringLiteral("ZanvelQuillmate")},
        {&SStringTexts::PrintInvoiceName, QStringLiteral("ZanvelQuillmate发货单")},
        {&SStringTexts::CategorySplitter, QStringLiteral(">>")},
        {&SStringTexts::LocaleSplitter, QStringLiteral("/")},
        {&SStringTexts::RequiredMark, QStringLiteral("*")},
        {&SStringTexts::HtmlFontSize1, QStringLiteral("一号")},
        {&SStringTexts::HtmlFontSize7, QStringLiteral("七号")},
        {&SStringTexts::StrongPriceFmt, QStringLiteral("<STRONG id=\"J_StrPrice\">%.2f</STRONG>元")},
        {&SStringTexts::UpLoadRepeatMsg,
         QStringLiteral(
             "系统检测到存在重复铺货的宝贝，发布可能受处罚，要上传重复的宝贝吗？\r\n重复宝贝的序号如下:\r\n")},
    };
    for (const auto& [member, text] : cases)
        EXPECT_EQ(BuiltIn().*member, text) << text.toStdString();

    EXPECT_EQ(BuiltIn().ImageAlignStr.split(u',').size(), 9);
    for (Member site : {&SStringTexts::ZanVelSite, &SStringTexts::UploadNewProductSite,
                        &SStringTexts::SelectCategoryAfterUploadNewProductSite})
        EXPECT_TRUE((BuiltIn().*site).startsWith(QStringLiteral("https://"))) << (BuiltIn().*site).toStdString();
    // The address stops right after the equals sign, so that a value can be put directly behind
    // it.
    EXPECT_TRUE(BuiltIn().UploadNewProductSite.endsWith(QStringLiteral("/auction/spu/add_spu.htm?cat_id=")));
}

TEST(StringTexts, KeysAreUniqueEvenIgnoringLetterCase) {
    const std::vector<KeyAndMember> keys = AllKeys();
    // The number is fixed on purpose of the check: adding or removing a text means changing it
    // here and in the saving test below.
    ASSERT_EQ(keys.size(), 693u);
    std::set<QString> folded;
    // insert reports false when the lower-case form is already in the set, so Yes and yes could
    // not both be keys. This is stricter than loading needs, which tells the two spellings apart.
    for (const KeyAndMember& k : keys)
        EXPECT_TRUE(folded.insert(k.key.toLower()).second) << k.key.toStdString();
}

TEST(StringTexts, CsvColumnKeysFollowTheTitleLine) {
    const QStringList titles = BuiltIn().CSVRowTitle.split(u'\t');
    ASSERT_EQ(titles.size(), 46);
    std::vector<QString> columns;
// The included table is a list of SETTINGS_TEXT entries, and this definition turns each into a
// statement of this function. Entries whose first argument is 14 add their text, in table order;
// the others do nothing.
#define SETTINGS_TEXT(run, key, text, ...) \
    if (run == 14)                         \
        columns.push_back(BuiltIn().key);
#include "common/StringTextsTable.inc"
// The end marker undefines the table's macros: it stays after the table.
#include "common/SettingsTableEnd.inc"
    ASSERT_EQ(columns.size(), 47u);
    // The column keys repeat the title line, with the start time between shop window and release date.
    QStringList expected = titles;
    // Positions 0 to 22 stay as they are, the new title takes 23, and the old 23 to 45 move up to
    // 24 to 46, which makes 47.
    expected.insert(23, QStringLiteral("开始时间"));
    EXPECT_EQ(QStringList(columns.begin(), columns.end()), expected);
    EXPECT_EQ(BuiltIn().StartDate, QStringLiteral("开始时间"));
    EXPECT_EQ(BuiltIn().releaseDate, QStringLiteral("发布时间"));
}

TEST(StringTexts, LocationListHasItsGroupsWithTheirCityCounts) {
    const QString list = BuiltIn().LocationInf;
    ASSERT_TRUE(list.endsWith(u';'));
    // The closing semicolon is cut off first; otherwise split would return an empty group at the
    // end and the group count would be one too high.
    const QStringList groups = list.left(list.size() - 1).split(u';');
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("北京"), 1},  {QStringLiteral("上海"), 3},    {QStringLiteral("天津"), 1},
        {QStringLiteral("重庆"), 1},  {QStringLiteral("浙江"), 26},   {QStringLiteral("安徽"), 19},
        {QStringLiteral("福建"), 14}, {QStringLiteral("甘肃"), 14},   {QStringLiteral("广东"), 27},
        {QStringLiteral("广西"), 11}, {QStringLiteral("贵州"), 10},   {QStringLiteral("海南"), 7},
        {QStringLiteral("河北"), 15}, {QStringLiteral("黑龙江"), 14}, {QStringLiteral("河南"), 19},
        {QStringLiteral("香港"), 3},  {QStringLiteral("湖北"), 17},   {QStringLiteral("湖南"), 14},
        {QStringLiteral("江苏"), 26}, {QStringLiteral("江西"), 13},   {QStringLiteral("吉林"), 11},
        {QStringLiteral("辽宁"), 14}, {QStringLiteral("澳门"), 1},    {QStringLiteral("内蒙古"), 12},
        {QStringLiteral("宁夏"), 4},  {QStringLiteral("青海"), 9},    {QStringLiteral("山东"), 20},
        {QStringLiteral("山西"), 13}, {QStringLiteral("陕西"), 11},   {QStringLiteral("四川"), 25},
        {QStringLiteral("台湾"), 25}, {QStringLiteral("新疆"), 18},   {QStringLiteral("西藏"), 7},
        {QStringLiteral("云南"), 19}, {QStringLiteral("海外"), 19},
    };
    // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(groups.size(), qsizetype(expected.size()));
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QStringList names = groups[g].split(u',');
        for (QString& name : names) {
            // Names are separated by a comma and a blank. Once trimmed, a name that still contains
            // a blank points to a missing comma between two names.
            name = name.trimmed();
            EXPECT_FALSE(name.isEmpty() || name.contains(u' ')) << groups[g].toStdString();
        }
        EXPECT_EQ(names.front(), expected[size_t(g)].first);
        // The first name is the group's own and is not counted: "上海, 上海, 崇明, 朱家角" has four names
        // and gives 3.
        EXPECT_EQ(names.size() - 1, expected[size_t(g)].second) << names.front().toStdString();
    }
    // Compares the raw text, since the blanks after the commas were trimmed away in the loop.
    EXPECT_TRUE(list.startsWith(QStringLiteral("北京, 北京;上海, 上海, 崇明, 朱家角;天津, 天津;重庆, 重庆;")));
}

TEST(StringTexts, SavingWritesEveryKeyAndReadingBackKeepsEveryText) {
    const QString path = test::NewTempFolder() + QStringLiteral("MainLang.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), CMainLanguage()));

    CIniNode document;
    ESettingsFileState state = ESettingsFileState::Missing;
    // The file is read as a bare document first, so that its keys can be counted without the help
    // of the table.
    ASSERT_TRUE(settings_detail::ReadSettingsDocument(path, document, state));
    const CIniSection* section = document.FindSection(QStringLiteral("Strings"));
    ASSERT_NE(section, nullptr);
    int keys = 0;
    for (const CIniKey* k = CIniNode::FindKey(section, QString()); k; k = CIniNode::NextKey(k))
        ++keys;
    EXPECT_EQ(keys, 693);
    // An empty text must still get its key line; leaving it out would make it look the same as a
    // key that was never saved.
    const CIniKey* noMark = CIniNode::FindKey(section, QStringLiteral("NoMark"));
    ASSERT_NE(noMark, nullptr);
    EXPECT_TRUE(noMark->value.isEmpty());

    // Tabs (CSVRowTitle), semicolons (LocationInf, MoneyFmtEx, UpLoadGoodsPicBig), CR LF (ErrMessage),
    // quotes and leading blanks all come back as they were written.
    CMainLanguage reloaded;
    // Without this a key that is not read back would go unnoticed, because a new catalogue already
    // holds the built-in text. Now such a key keeps "stale" and turns up in Changed.
    for (const KeyAndMember& k : AllKeys())
        reloaded.Strings.*k.member = QStringLiteral("stale");
    ASSERT_TRUE(LoadSettingsFile(path, reloaded));
    EXPECT_EQ(Changed(reloaded.Strings), (std::map<QString, QString>{}));
}

TEST(StringTexts, OnlyTheExactSectionAndKeysOfAFileChangeTexts) {
    const QString path = test::NewTempFolder() + QStringLiteral("MainLang.ini");
    test::WriteBytes(path, QStringLiteral("\uFEFF[strings]\r\nErrMessage=wrong section\r\n"
                                          "[Strings]\r\nerrmessage=wrong key\r\nCSVRowTitle=名称\\;\t类目\r\n"
                                          "NoSuchKey=ignored\r\nYes=\r\n")
                               .toUtf8());
    CMainLanguage catalogue;
    ASSERT_TRUE(LoadSettingsFile(path, catalogue));
    // Section and key names must match in letter case, so [strings] and errmessage have no effect,
    // and neither has the unknown key. The escaped semicolon is read as a plain one and the tab
    // stays. Yes= counts as a given value: it empties the text instead of leaving the built-in
    // one.
    const std::map<QString, QString> changed = {{QStringLiteral("CSVRowTitle"), QStringLiteral("名称;\t类目")},
                                                {QStringLiteral("Yes"), QString()}};
    EXPECT_EQ(Changed(catalogue.Strings), changed);
}

TEST(StringTexts, ExceptionReportHasSixLinesWithFileAndLine) {
    // File and line come from the constructor and fill the last two fields of ErrMessage; Code,
    // Desc and ExtraDesc, set below, fill the first three.
    CXException exception(QStringLiteral("..\\common\\AppPathes"), 72);
    exception.Code = QStringLiteral("DISKERR_MAKESURE_DIR");
    exception.Desc = QStringLiteral("Can't create directory 'x'. system errcode : 13.");
    exception.ExtraDesc = QStringLiteral("Permission denied");

    const QString report = FormatExceptionReport(exception);
    EXPECT_EQ(report, QStringLiteral("错误!!!\r\n"
                                     "    错误号: DISKERR_MAKESURE_DIR\r\n"
                                     "    错误描述: Can't create directory 'x'. system errcode : 13.\r\n"
                                     "    附加描述: Permission denied\r\n"
                                     "    文件名: ..\\common\\AppPathes\r\n"
                                     "    行号: 72\r\n"));
    EXPECT_EQ(report.split(QStringLiteral("\r\n")).size(), 7);  // six lines, each ended by CR LF
}

TEST(StringTexts, ReplacementFormatsAreUsedOnlyWhenTheirFieldsFit) {
    WriteCatalogueFile(
        QStringLiteral("[Strings]\r\n"
                       "QueryResult=共找到 %s 件\r\n"  // a text where a number is passed
                       "ErrMessage=%d: %s\r\n"         // fields in another order
                       "DownloadSucceedMsg=Downloaded %d, failed %d.\r\n"
                       "MoneyFmt=%.2f yuan %s\r\n"  // one field too many
                       "GoodsCountFmt=%d pieces %d\r\n"));
    EXPECT_EQ(FormatStringText(&SStringTexts::QueryResult, {7}),
              QStringLiteral("查找完成,共查找到 7 件符合条件的宝贝．"));
    // The one replacement here whose fields fit, two numbers for two. It also proves that the file
    // is in use: the other results are built-in texts and would come out the same without it.
    EXPECT_EQ(FormatStringText(&SStringTexts::DownloadSucceedMsg, {5, 1}), QStringLiteral("Downloaded 5, failed 1."));
    EXPECT_EQ(FormatStringText(&SStringTexts::MoneyFmt, {2.5}), QStringLiteral("2.50元"));
    EXPECT_EQ(FormatStringText(&SStringTexts::GoodsCountFmt, {3}), QStringLiteral("3件"));

    CXException exception(QStringLiteral("file.cpp"), 9);
    exception.Code = QStringLiteral("CODE");
    // The report goes through the same check: the file's ErrMessage has two fields instead of
    // five, so the built-in form is used.
    EXPECT_TRUE(FormatExceptionReport(exception).startsWith(QStringLiteral("错误!!!\r\n    错误号: CODE\r\n")));
}

TEST(StringTexts, BuiltInFormatsFillTheirFields) {
    const CMainLanguage& catalogue = CMainLanguage::BuiltIn();
    // The catalogue is passed in, so a MainLang.ini in the configurations folder plays no part.
    // The four numbers fill the fields from left to right.
    EXPECT_EQ(FormatStringText(catalogue, &SStringTexts::ProgressDownloadingGoods, {3, 12, 2, 0}),
              QStringLiteral("正在下载第 3个宝贝，一共有12个，已成功下载 2个，失败 0个。"));
    // Month and day are padded to two digits, 3 to 03 and 5 to 05.
    EXPECT_EQ(FormatStringText(catalogue, &SStringTexts::DateFormat, {2024, 3, 5}), QStringLiteral("2024年03月05日"));
    EXPECT_EQ(FormatStringText(catalogue, &SStringTexts::StatusInfo, {QStringLiteral("2024-03-05 08:00:00")}),
              QStringLiteral("最近一次下载时间：2024-03-05 08:00:00"));
    // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; with one decimal place the tie
    // goes to the even digit, 1.2.
    EXPECT_EQ(FormatStringText(catalogue, &SStringTexts::PicMoveBSellerCountSizeSucc, {1.25}),
              QStringLiteral("估算容量完成：总共约需要(1.2M)容量空间"));
}
