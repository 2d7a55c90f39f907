// The sender details dialog over the real logged-in member and its UserCfg.ini: the region combos from a
// region catalogue, the error line with the selected edit, the save and a file that cannot be written.

#include "app/widgets/SenderDlg.h"
#include "support/TestRoot.h"

#include "app/core/RegionTable.h"
#include "app/core/UserConfig.h"
#include "common/AppPathes.h"
#include "common/LanguageList.h"
#include "common/MainLanguage.h"
#include "support/widgets/TabOrder.h"
#include "tests/app/UserCenterFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Each value lists the entries of one level as name@code, and the next map is keyed by that whole
// text, so 浙江@33 leads to its two cities and 杭州@3301 to its two districts. 北京@11 has no key in the
// second map and 宁波@3302 none in the third; tests below rely on these gaps for a province without
// cities and a city without districts.
const TextMap kSenderStates{{QStringLiteral("China"), QStringLiteral("浙江@33,北京@11")}};
const TextMap kSenderProvinces{{QStringLiteral("浙江@33"), QStringLiteral("杭州@3301,宁波@3302")}};
const TextMap kSenderCities{{QStringLiteral("杭州@3301"), QStringLiteral("西湖区@330106,滨江区@330108")}};

// Gives each test a registered, logged-in member and a small region catalogue. The dialogs a test
// opens share that member, so what one dialog saves is what the next one starts from.
class SenderDlgTest : public test::UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        // The account has to exist before the login, and the member's folders are made before any
        // dialog saves a settings file.
        Register();
        CAppPathes::instance().MakeSureUserFolders(test::TestNick());
        user = Login();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the member
        // without checking the pointer again.
        ASSERT_NE(user, nullptr);
    }
    std::unique_ptr<CSenderDlg> Open() { return std::make_unique<CSenderDlg>(*user, regions); }
    static void Fill(CSenderDlg& dlg, ESenderField field, const QString& text) { dlg.Edit(field)->setText(text); }
    // Fills just enough to pass the checks: a six-digit zip, and a mobile, which makes the
    // telephone unnecessary. The region combos are left alone, so a test can choose a region
    // before or after this call.
    static void FillGood(CSenderDlg& dlg) {
        Fill(dlg, ESenderField::Name, QStringLiteral("王小明"));
        Fill(dlg, ESenderField::Street, QStringLiteral("文三路 1 号"));
        Fill(dlg, ESenderField::Zip, QStringLiteral("310000"));
        Fill(dlg, ESenderField::Mobile, QStringLiteral("13800001111"));
    }

    CRegionTable regions{kSenderStates, kSenderProvinces, kSenderCities};
    ILoginedUser* user = nullptr;
};

TEST_F(SenderDlgTest, TheFirstProblemShowsInTheErrorLineWithItsEditSelected) {
    auto dlg = Open();
    FillGood(*dlg);
    // Two fields are bad at once, a zip of five digits and a branch with a letter. The message and
    // the selection must both belong to the zip, which shows that the check stops at the first
    // problem.
    Fill(*dlg, ESenderField::Zip, QStringLiteral("31000"));
    Fill(*dlg, ESenderField::Branch, QStringLiteral("12a"));
    dlg->accept();
    // QDialog's result starts as Rejected, so this says that accept did not close the dialog, not
    // that somebody cancelled it.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->ErrorText(), QStringLiteral("邮编由六位数字组成"));
    EXPECT_EQ(dlg->Edit(ESenderField::Zip)->selectedText(), QStringLiteral("31000"));

    // The earlier problems are repaired and the mobile is emptied. With no telephone typed either,
    // the rule that one of the two is needed is the one left to fail.
    Fill(*dlg, ESenderField::Zip, QStringLiteral("310000"));
    Fill(*dlg, ESenderField::Mobile, QString());
    Fill(*dlg, ESenderField::Branch, QString());
    // Validate is called directly here: it sets the error line as accept does, but saves nothing.
    EXPECT_FALSE(dlg->Validate());
    EXPECT_EQ(dlg->ErrorText(), QStringLiteral("您至少要填写电话或手机中的一个信息"));
    EXPECT_EQ(user->GetUserConfig().SenderInfo.SenderName, QString());  // nothing written
}

// Before OK, the form says what it asks: the mobile and the telephone rows carry one mark, "one of the two",
// where the required fields carry "*"; the mark tells what the refusal of neither would say.
TEST_F(SenderDlgTest, TheMobileAndTelephoneRowsAreMarkedOneOfTheTwoBeforeOk) {
    auto dlg = Open();
    // The dialog must be shown first, because isVisible is false for the children of a window that
    // is not on screen.
    dlg->show();
    const std::vector<QLabel*>& marks = dlg->EitherRequiredMarks();
    ASSERT_EQ(marks.size(), 2u);
    auto* grid = dlg->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    // The row of each mark holds the mobile edit, or the telephone's number edit.
    std::set<QWidget*> marked;
    for (QLabel* mark : marks) {
        EXPECT_TRUE(mark->isVisible());
        EXPECT_TRUE(mark->text().contains(QStringLiteral("二选一"))) << mark->text().toStdString();
        EXPECT_EQ(mark->toolTip(), GetMainLanguage()->Strings.SenderDlgAllEmptyErr);
        const int index = grid->indexOf(mark);
        // indexOf gives -1 for a widget that is not directly in this grid, and getItemPosition
        // would then leave row at 0 and the wrong row would be looked at.
        ASSERT_GE(index, 0);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // Column 1 holds the field of the row. The telephone consists of several edits in a
        // container widget, so that container is found here, which is why the number's parent is
        // compared below.
        QWidget* field = grid->itemAtPosition(row, 1)->widget();
        ASSERT_NE(field, nullptr);
        marked.insert(field);
    }
    // With two marks in all, finding both fields in the set also proves that the marks stand in
    // different rows.
    EXPECT_TRUE(marked.count(dlg->Edit(ESenderField::Mobile)));
    EXPECT_TRUE(marked.count(dlg->Edit(ESenderField::Number)->parentWidget()));
    EXPECT_TRUE(dlg->ErrorText().isEmpty()) << "nothing refused yet";
}

TEST_F(SenderDlgTest, EditsStopAtTheirLimits) {
    auto dlg = Open();
    // insert puts text in at the cursor as typing does, so the edit's limit cuts it: seven digits
    // leave the first six, and twelve characters of a name leave ten.
    dlg->Edit(ESenderField::Branch)->insert(QStringLiteral("1234567"));
    EXPECT_EQ(dlg->Edit(ESenderField::Branch)->text(), QStringLiteral("123456"));
    dlg->Edit(ESenderField::Name)->insert(QString(12, u'王'));
    EXPECT_EQ(dlg->Edit(ESenderField::Name)->text().size(), 10);
}

TEST_F(SenderDlgTest, TheCombosFollowTheRegionsAndTheAreaIdTakesTheDeepestChoice) {
    auto dlg = Open();
    // Nothing stored: the first of each level.
    EXPECT_EQ(dlg->Province()->currentText(), QStringLiteral("浙江"));
    // 浙江 is the first province, so the city combo holds 杭州 and 宁波, and the district comes from 杭州,
    // the first of them.
    EXPECT_EQ(dlg->City()->count(), 2);
    EXPECT_EQ(dlg->County()->currentText(), QStringLiteral("西湖区"));

    FillGood(*dlg);
    // The plain apostrophe is there on purpose: the saved name is expected with the full-width one
    // in its place.
    Fill(*dlg, ESenderField::Name, QStringLiteral("O'Neil"));
    dlg->City()->setCurrentIndex(0);
    // Index 1 under 杭州 is 滨江区@330108. The district's code is the deepest one, so it becomes
    // Area_Id rather than 3301 or 33.
    dlg->County()->setCurrentIndex(1);
    dlg->accept();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << dlg->ErrorText().toStdString();
    const auto& sender = user->GetUserConfig().SenderInfo;
    EXPECT_EQ(sender.Area_Id, QStringLiteral("330108"));
    EXPECT_EQ(sender.County, QStringLiteral("滨江区"));
    EXPECT_EQ(sender.SenderName, QStringLiteral("O＇Neil"));
    // Reading the file into a fresh config proves that the save reached the disk and not just the
    // member's settings in memory.
    CUserConfig onDisk;
    ASSERT_TRUE(LoadSettingsFile(GetUserConfigPath(test::TestNick()), onDisk));
    EXPECT_EQ(onDisk.SenderInfo.Area_Id, QStringLiteral("330108"));

    // A city without districts gives the city's code; a province without cities its own.
    auto second = Open();
    EXPECT_EQ(second->County()->currentText(), QStringLiteral("滨江区"));
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test sends
    // the signal itself to act as a click would.
    second->City()->setCurrentIndex(1);
    emit second->City()->activated(1);
    EXPECT_EQ(second->County()->count(), 0);
    // No field is filled again: the dialog opened with the sender saved above, and that already
    // passes the checks.
    second->accept();
    EXPECT_EQ(user->GetUserConfig().SenderInfo.Area_Id, QStringLiteral("3302"));
    auto third = Open();
    // Index 1 is 北京@11, which has no cities. The city saved a moment ago must not survive the
    // change, so the stored City is expected to be empty and the code to be the province's own.
    third->Province()->setCurrentIndex(1);
    emit third->Province()->activated(1);
    EXPECT_EQ(third->City()->count(), 0);
    third->accept();
    EXPECT_EQ(user->GetUserConfig().SenderInfo.Area_Id, QStringLiteral("11"));
    EXPECT_EQ(user->GetUserConfig().SenderInfo.City, QString());
}

// A seller typing a sender by keyboard: Tab goes down the form as it stands, the region boxes after
// the company and before the zip, then to the buttons.
TEST_F(SenderDlgTest, TabFollowsTheFormFromTopToBottom) {
    auto dlg = Open();
    dlg->show();
    QApplication::processEvents();
    const std::vector<QWidget*> expected = {
        dlg->Edit(ESenderField::Name),
        dlg->CompanyEdit(),
        dlg->Province(),
        dlg->City(),
        dlg->County(),
        dlg->Edit(ESenderField::Zip),
        dlg->Edit(ESenderField::Street),
        dlg->OriginEdit(),
        dlg->Edit(ESenderField::Mobile),
        dlg->Edit(ESenderField::Code),
        dlg->Edit(ESenderField::Number),
        dlg->Edit(ESenderField::Branch),
        dlg->Edit(ESenderField::Custom1),
        dlg->Edit(ESenderField::Custom2),
        dlg->Edit(ESenderField::Custom3),
    };
    const std::vector<QWidget*> stops = test::TabStops(*dlg);
    // This has to be fatal: the loop below indexes stops by the positions of expected and would
    // run past the end of a shorter list.
    ASSERT_EQ(stops.size(), expected.size() + 2) << "the fields, then OK and Cancel";
    // Descriptions are compared instead of pointers, so a failure prints which stop was found and
    // which was expected.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(test::DescribeTabStop(*dlg, *stops[i]), test::DescribeTabStop(*dlg, *expected[i])) << i;
    for (const QString& problem : test::TabOrderProblems(*dlg))
        ADD_FAILURE() << problem.toStdString();
    dlg->hide();
}

TEST_F(SenderDlgTest, AnUnknownStoredProvinceFallsBackToTheFirstAndMatchesTheCityWithinIt) {
    // This is a reference into the member's own settings, changed before the dialog is opened
    // because the combos are set from them at that time.
    auto& sender = user->GetUserConfig().SenderInfo;
    sender.Province = QStringLiteral("火星");
    sender.City = QStringLiteral("宁波");
    sender.County = QStringLiteral("无此区");
    auto dlg = Open();
    EXPECT_EQ(dlg->Province()->currentText(), QStringLiteral("浙江"));
    EXPECT_EQ(dlg->City()->currentText(), QStringLiteral("宁波"));
    // The fallback province 浙江 does contain 宁波, so the city is matched. That city has no districts
    // in the catalogue, the combo is empty, and the index is therefore -1.
    EXPECT_EQ(dlg->County()->currentIndex(), -1);
}

TEST_F(SenderDlgTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
    auto dlg = Open();
    dlg->SetPromptText(QStringLiteral("有 2个订单因未填写运单号或物流公司编码而被取消发货！"));
    EXPECT_EQ(dlg->PromptText(), QStringLiteral("有 2个订单因未填写运单号或物流公司编码而被取消发货！"));
    FillGood(*dlg);
    // auto makes a copy here, not a reference, so the comparison after the failed save is against
    // the old values.
    const auto before = user->GetUserConfig().SenderInfo;
    // A folder in the file's place: the new file cannot replace it.
    const QString path = GetUserConfigPath(test::TestNick());
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(dlg->ErrorText().contains(QStringLiteral("没有保存")));
    // A failed save must leave the member's settings as they were, while the typed text stays in
    // the dialog for another try.
    EXPECT_EQ(user->GetUserConfig().SenderInfo.SenderName, before.SenderName);
    EXPECT_EQ(dlg->Edit(ESenderField::Name)->text(), QStringLiteral("王小明"));
    // The folder is taken away again so that it does not stay in the place of the settings file.
    test::RemoveFolder(path);
}

// The regions the program ships, in its language pack: once the pack is chosen the dialog offers every
// province, a seller picks a province, city and district and the sender gets that district's code; the
// receiver names the marketplace sends find their codes too.
TEST_F(SenderDlgTest, TheShippedPackLetsASellerChooseARegion) {
    const QString languages = CAppPathes::instance().LanguagesFolder;
    const QString pack = languages + QStringLiteral("简体中文/");
    ASSERT_TRUE(QDir().mkpath(pack));
    // QFile::copy refuses to overwrite an existing file, so a leftover pack file is removed first.
    QFile::remove(pack + QStringLiteral("MainLang.ini"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(QUILLMATE_LANGUAGES_DIR "/简体中文/MainLang.ini"),
                            pack + QStringLiteral("MainLang.ini")));
    // The order matters: the packs are listed, one is selected, and only then is the catalogue
    // fetched, so that its region maps come from the copied pack.
    CLanguageList::instance().Enumerate(languages);
    ASSERT_EQ(CLanguageList::instance().GetPacks().size(), 1u);
    CLanguageList::instance().Select(2052);
    const auto catalogue = GetMainLanguage();
    const CRegionTable shipped(catalogue->ADDRSTATE, catalogue->ADDRPROVINCE, catalogue->ADDRCITY);
    ASSERT_EQ(shipped.ProvinceCount(), 34);
    for (int province = 0; province < shipped.ProvinceCount(); ++province) {
        EXPECT_FALSE(shipped.GetProvince(province).Name.isEmpty());
        EXPECT_EQ(shipped.GetProvince(province).Code.size(), 6) << province;
    }

    // This dialog gets the shipped regions instead of the fixture's small ones. The table is
    // declared before the dialog and so is destroyed after it.
    CSenderDlg dlg(*user, shipped);
    FillGood(dlg);
    // The index is looked up by name because the pack decides the order. findText gives -1 for a
    // missing name, and the assertion stops the test before that would clear the combo.
    const int zhejiang = dlg.Province()->findText(QStringLiteral("浙江省"));
    ASSERT_GE(zhejiang, 0);
    dlg.Province()->setCurrentIndex(zhejiang);
    // Each level must be chosen and signalled before the next is searched, since the city combo
    // lists the cities of the chosen province and the district combo those of the chosen city.
    emit dlg.Province()->activated(zhejiang);
    const int hangzhou = dlg.City()->findText(QStringLiteral("杭州市"));
    ASSERT_GE(hangzhou, 0);
    dlg.City()->setCurrentIndex(hangzhou);
    emit dlg.City()->activated(hangzhou);
    const int xihu = dlg.County()->findText(QStringLiteral("西湖区"));
    ASSERT_GE(xihu, 0);
    // No signal is needed for the district, because no further combo depends on it; accept reads
    // the current choice.
    dlg.County()->setCurrentIndex(xihu);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << dlg.ErrorText().toStdString();
    const auto& sender = user->GetUserConfig().SenderInfo;
    EXPECT_EQ(sender.Province, QStringLiteral("浙江省"));
    EXPECT_EQ(sender.City, QStringLiteral("杭州市"));
    EXPECT_EQ(sender.County, QStringLiteral("西湖区"));
    EXPECT_EQ(sender.Area_Id, QStringLiteral("330106"));

    // The rows cover each depth of an address: with a district the code is the district's, 喀什地区
    // without one gives the city level's 653100, and 香港特别行政区 alone gives the province level's
    // 810000.
    const struct {
        const char* province;
        const char* city;
        const char* district;
        const char* code;
    } receivers[] = {{"北京市", "北京市", "海淀区", "110108"},       {"广东省", "深圳市", "南山区", "440305"},
                     {"上海市", "上海市", "浦东新区", "310115"},     {"四川省", "成都市", "武侯区", "510107"},
                     {"新疆维吾尔自治区", "喀什地区", "", "653100"}, {"香港特别行政区", "", "", "810000"}};
    for (const auto& r : receivers) {
        // A new string for each receiver, so a code found for the previous one cannot pass for
        // this one.
        QString code;
        shipped.FindAreaId(QString::fromUtf8(r.province), QString::fromUtf8(r.city), QString::fromUtf8(r.district),
                           code);
        EXPECT_EQ(code, QString::fromUtf8(r.code)) << r.province << r.city << r.district;
    }
}

}  // namespace
