// The delivery-note content settings offscreen: the 19 choices from the print settings into the controls
// and back into Print.ini, the catalogue's title for an empty one, a size not in the list, the title check
// enabling its controls, and the samples in the chosen sizes.

#include "printing/widgets/InvoicePrintDlgExSettings.h"

#include "printing/PrintConfiguration.h"
#include "tests/printing/PrintFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace test;

namespace {

using Invoice = CPrintConfiguration::SInvoice;

// The dialog's check boxes with the stored flag each one shows.
const struct {
    int id;
    // A pointer to member, so that one loop can set, read and compare the flag that belongs to
    // each control id.
    int32_t Invoice::*flag;
} kSettingsChecks[] = {
    {1142, &Invoice::isDisplayDocTitle_}, {1514, &Invoice::isDisplayPageNumber_},
    {1213, &Invoice::OrderNumSelect},     {1181, &Invoice::SendDateSelect},
    {1498, &Invoice::ToNameSelect},       {1499, &Invoice::isDisplayBuyerNickName_},
    {1500, &Invoice::ToMobileSelect},     {1501, &Invoice::ToTelSelect},
    {1502, &Invoice::ToAddrSelect},       {1503, &Invoice::LeaveWordSelect},
    {1504, &Invoice::FromNameSelect},     {1505, &Invoice::FromIDSelect},
    {1506, &Invoice::FromMobileSelect},   {1507, &Invoice::FromTelSelect},
    {1508, &Invoice::FromShopNameSelect}, {1509, &Invoice::RemarksSelect},
};

// Reads Print.ini from disk again instead of asking the shared settings, so a save that reached
// memory alone would show. EXPECT_EQ is used because an ASSERT cannot return from a function with
// a result.
Invoice StoredInvoice() {
    CDynamicConfig<CPrintConfiguration> file;
    EXPECT_EQ(file.LoadFromFile(GetPrintIniPath()), ESettingsFileState::Loaded);
    return file.Get()->Invoice;
}

class InvoiceSettingsDlg : public testing::Test {
protected:
    void SetUp() override { CAppPathes::instance().MakeSureAppFolders(); }
};

TEST_F(InvoiceSettingsDlg, TheChoicesGoFromThePrintSettingsIntoTheControlsAndBackIntoPrintIni) {
    // Two patterns: every flag flipped from its neighbour, then the opposite.
    for (const int start : {0, 1}) {
        // The settings must be in place before the dialog is made, since its constructor fills the
        // controls. With start 0 the first two flags become 0 and 1, with start 1 they become 1
        // and 0.
        EditPrintSettings([&](CPrintConfiguration& settings) {
            int i = start;
            for (const auto& check : kSettingsChecks)
                settings.Invoice.*check.flag = (i++) % 2;
            settings.Invoice.ToIDSelect = 0;
            settings.Invoice.strDocTitle_ = QStringLiteral("赞维发货单");
            settings.Invoice.titleFontSize_ = 16;
            settings.Invoice.contentFontSize_ = 9;
        });
        CInvoicePrintDlgExSettings dialog;
        int i = start;
        for (const auto& check : kSettingsChecks) {
            // Stops here on an unknown id, before the next line uses the pointer.
            ASSERT_NE(dialog.GetCheck(check.id), nullptr) << check.id;
            EXPECT_EQ(dialog.GetCheck(check.id)->isChecked(), (i++) % 2 == 1) << check.id;
        }
        EXPECT_EQ(dialog.GetTitleEdit()->text(), QStringLiteral("赞维发货单"));
        EXPECT_EQ(dialog.GetTitleSizeCombo()->currentText(), QStringLiteral("16"));
        EXPECT_EQ(dialog.GetContentSizeCombo()->currentText(), QStringLiteral("9"));
        // ToNameSelect is the fifth row: 4 % 2 is 0 in the first round and 5 % 2 is 1 in the
        // second.
        EXPECT_EQ(dialog.GetToNameSelect(), start == 0 ? 0 : 1);

        // Every check turned over, a new title and two new sizes.
        for (const auto& check : kSettingsChecks)
            dialog.GetCheck(check.id)->setChecked(!dialog.GetCheck(check.id)->isChecked());
        dialog.GetTitleEdit()->setText(QStringLiteral("新标题"));
        dialog.GetTitleSizeCombo()->setCurrentText(QStringLiteral("24"));
        // setCurrentText does not emit activated, which Qt sends for a choice by the user, so the
        // test sends it to make the dialog take the new size.
        emit dialog.GetTitleSizeCombo()->activated(dialog.GetTitleSizeCombo()->currentIndex());
        dialog.GetContentSizeCombo()->setCurrentText(QStringLiteral("11"));
        emit dialog.GetContentSizeCombo()->activated(dialog.GetContentSizeCombo()->currentIndex());
        // Accepting and saving are two steps: the caller accepts first and then has the choices
        // written to Print.ini.
        dialog.accept();
        ASSERT_TRUE(dialog.SaveToPrintConfiguration());

        const Invoice stored = StoredInvoice();
        i = start;
        // The counter starts as before and the expectation is reversed, because each check was
        // turned over: a flag stored as 0 must come back as 1.
        for (const auto& check : kSettingsChecks)
            EXPECT_EQ(stored.*check.flag, (i++) % 2 == 1 ? 0 : 1) << check.id;
        EXPECT_EQ(stored.ToIDSelect, 0);  // no control of its own: left as stored
        EXPECT_EQ(stored.strDocTitle_, QStringLiteral("新标题"));
        EXPECT_EQ(stored.titleFontSize_, 24);
        EXPECT_EQ(stored.contentFontSize_, 11);
        EXPECT_EQ(dialog.GetTitleFontSize(), 24);
        EXPECT_EQ(dialog.GetContentFontSize(), 11);
    }
}

TEST_F(InvoiceSettingsDlg, AnEmptyTitleShowsTheCataloguesAndASizeOutOfTheListStays) {
    EditPrintSettings([](CPrintConfiguration& settings) {
        settings.Invoice.strDocTitle_.clear();
        // No size in the list begins with 13, so the box selects nothing (index -1) and the number
        // survives the save untouched.
        settings.Invoice.titleFontSize_ = 13;
        settings.Invoice.contentFontSize_ = 1;
    });
    CInvoicePrintDlgExSettings dialog;
    EXPECT_EQ(dialog.GetTitleEdit()->text(), QStringLiteral("发货单"));
    EXPECT_EQ(dialog.GetTitleEdit()->maxLength(), 50);
    EXPECT_EQ(dialog.GetTitleSizeCombo()->currentIndex(), -1);
    EXPECT_EQ(dialog.GetTitleSizeCombo()->count(), 16);
    // "1" finds the first size beginning with it, as the list box's search does; the value stays 1.
    EXPECT_EQ(dialog.GetContentSizeCombo()->currentText(), QStringLiteral("10"));
    // Nothing was chosen in either box, so 13 and 1 are kept, although the content box shows 10.
    // The title is different: the catalogue's text shown for the empty one is stored.
    dialog.accept();
    ASSERT_TRUE(dialog.SaveToPrintConfiguration());
    EXPECT_EQ(StoredInvoice().titleFontSize_, 13);
    EXPECT_EQ(StoredInvoice().contentFontSize_, 1);
    EXPECT_EQ(StoredInvoice().strDocTitle_, QStringLiteral("发货单"));
}

TEST_F(InvoiceSettingsDlg, TheTitleCheckEnablesTheTitleControls) {
    EditPrintSettings([](CPrintConfiguration& settings) { settings.Invoice.isDisplayDocTitle_ = 0; });
    CInvoicePrintDlgExSettings dialog;
    EXPECT_FALSE(dialog.GetTitleEdit()->isEnabled());
    EXPECT_FALSE(dialog.GetTitleSizeCombo()->isEnabled());
    EXPECT_TRUE(dialog.GetContentSizeCombo()->isEnabled());
    // With the check off the title counts as empty, whatever the edit holds.
    EXPECT_EQ(dialog.GetDocTitle(), QString());
    // click also emits clicked, which setChecked would not.
    dialog.GetCheck(1142)->click();
    EXPECT_TRUE(dialog.GetTitleEdit()->isEnabled());
    EXPECT_TRUE(dialog.GetTitleSizeCombo()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.GetDocTitle(), QStringLiteral("发货单"));
}

TEST_F(InvoiceSettingsDlg, TheSamplesShowTheChosenSizes) {
    CInvoicePrintDlgExSettings dialog;
    QLabel* title = dialog.GetTitleSample();
    EXPECT_EQ(title->text(), QStringLiteral("ZanvelQuillmate"));
    // Points to pixels: at 96 dpi 12 points give 16 pixels and 36 give 48. The title divides in
    // whole numbers while the content size is rounded, so 8 points give 11 pixels and not 10.
    EXPECT_EQ(title->font().pixelSize(), 12 * title->logicalDpiY() / 72);
    EXPECT_EQ(dialog.GetContentSample()->font().pixelSize(), int(std::lround(8 * title->logicalDpiY() / 72.0)));
    dialog.GetTitleSizeCombo()->setCurrentText(QStringLiteral("36"));
    emit dialog.GetTitleSizeCombo()->activated(dialog.GetTitleSizeCombo()->currentIndex());
    EXPECT_EQ(title->font().pixelSize(), 36 * title->logicalDpiY() / 72);
}

}  // namespace
