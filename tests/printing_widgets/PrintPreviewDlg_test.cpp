// The print preview over the real engine and trade store: page sizes of waybill forms and delivery-note
// paper, navigation, the form switch, the zoom, the refused empty preview, and printing from it through a
// printer writing a PDF file.

#include "printing/widgets/PrintPreviewDlg.h"

#include "app/widgets/PreviewPicDlg.h"
#include "common/widgets/ControlIds.h"
#include "printing/LayoutUnits.h"
#include "printing/widgets/PrintJob.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/PrintFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace test;

namespace {

// Opens preview dialogs on freshly stored trades and compares their geometry, button states and
// print results with fixed expectations. The fixture pins the screen at 96 dpi and saves the
// template and paper settings before a dialog is built, so the pixel figures below hold on any
// machine. Tests pass a kind, waybills or invoices, and many expectations branch on it. The last
// test runs the modal path, where the installed factory sends output to the file at `path`, which
// is then read back.
class PrintPreviewWindow : public PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        InstallScreenDpi([] { return SScreenDpi{96, 96}; });
        // Set before the factory is installed; the lambda reads the member through `this` whenever
        // a printer is requested.
        path = PdfPath("preview.pdf");
        InstallPrinterFactory([this](const QString&) -> std::unique_ptr<QPrinter> {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return printer;
        });
        // The template name must match CurrentExpressageName below, which selects the form by that
        // name.
        WriteWaybillTemplate(QStringLiteral("预览"), QStringLiteral("230,127"));
        EditPrintSettings([](CPrintConfiguration& settings) {
            settings.Expressage.CurrentExpressageName = QStringLiteral("预览");
            // Paper is given in tenths of a millimetre: 2100 by 2970 is 210 × 297 mm, the source
            // of the 793.72 × 1122.54 page expected below.
            settings.Invoice.PrintPaperWidth = 2100;
            settings.Invoice.PrintPaperLength = 2970;
        });
    }
    void TearDown() override {
        // The factory captured this fixture, so it is removed before the fixture is destroyed; a
        // later call would otherwise use a dangling pointer.
        InstallPrinterFactory({});
        PrintStoreTest::TearDown();
    }
    // Each group holds one trade. The counter runs on across calls, so two calls with 1 in the
    // same test store V1 and then V2 instead of reusing a name.
    PrintGroups Groups(int count) {
        PrintGroups groups;
        for (int i = 0; i < count; ++i)
            groups.push_back({StoreTrade(MakeTrade(QStringLiteral("V%1").arg(++m_made), 1))});
        return groups;
    }
    // Button states in the order first, previous, next, last; the expected vectors rely on that
    // order.
    static std::vector<bool> Navigation(const CPrintPreviewDlg& dialog) {
        return {dialog.FirstButton()->isEnabled(), dialog.PrevButton()->isEnabled(), dialog.NextButton()->isEnabled(),
                dialog.LastButton()->isEnabled()};
    }

    // Declared ahead of scopedUi, which holds its address: members are destroyed in reverse order,
    // so the services outlive the scope using them.
    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    QString path;

private:
    int m_made = 0;
};

TEST_F(PrintPreviewWindow, PageSizesOfWaybillFormsAndDeliveryNotePaper) {
    struct SCase {
        int kind;
        const char* realSize;
        double width;
        double height;
        QSize child;
        QSize minimum;
    };
    // The sizes work out at about 3.7796 pixels per millimetre: 230 gives 869.31 and 127 gives
    // 480.01. Plain 96 / 25.4 would give 869.29, outside the 0.01 tolerance. The waybill minimum
    // adds 10 to the child's width and 80 to its height, 40 of that being the control row.
    const SCase cases[] = {
        {kPrintWaybills, "230,127", 869.31, 480.01, {869, 480}, {879, 560}},
        {kPrintWaybills, "abc", 869.31, 480.01, {869, 480}, {879, 560}},  // no usable size: the 230 × 127 form
        {kPrintInvoices, "230,127", 793.72, 1122.54, {}, {1000, 660}},
    };
    for (const SCase& c : cases) {
        // Rewritten before the dialog is constructed, since the page size is checked straight
        // after construction.
        WriteWaybillTemplate(QStringLiteral("预览"), QString::fromUtf8(c.realSize));
        CPrintPreviewDlg dialog(Groups(1), c.kind, 1, nullptr);
        EXPECT_NEAR(dialog.PageSize().width(), c.width, 0.01) << c.realSize << c.kind;
        EXPECT_NEAR(dialog.PageSize().height(), c.height, 0.01) << c.realSize << c.kind;
        EXPECT_EQ(dialog.MinimumTrackingSize(), c.minimum);
        if (c.kind == kPrintWaybills) {
            EXPECT_EQ(dialog.Preview()->size(), c.child);
            EXPECT_EQ(dialog.Preview()->pos(), QPoint(0, 40));
        }
        // isVisibleTo asks whether the control would appear if the dialog did; isVisible would be
        // false here because the dialog is never shown.
        EXPECT_EQ(dialog.BackgroundCheck()->isVisibleTo(&dialog), c.kind == kPrintWaybills);
        EXPECT_EQ(dialog.FitButton()->isVisibleTo(&dialog), c.kind == kPrintInvoices);
    }
}

TEST_F(PrintPreviewWindow, TheControlsStandInOneRowAboveThePageAtTheMinimumSize) {
    struct SControl {
        int id;
        QRect waybills;  // empty: hidden
        QRect notes;
    };
    // Notes have two more buttons, 1423 and 1422, from x = 645, so 1419 moves right by 220 to 865.
    // Waybills hide those two and show 1420 instead.
    const SControl controls[] = {
        {1415, {15, 5, 90, 30}, {15, 5, 90, 30}},
        {1416, {130, 5, 90, 30}, {130, 5, 90, 30}},
        {1417, {245, 5, 90, 30}, {245, 5, 90, 30}},
        {1418, {360, 5, 90, 30}, {360, 5, 90, 30}},
        {1490, {490, 15, 15, 20}, {490, 15, 15, 20}},
        {1491, {565, 15, 60, 20}, {565, 15, 60, 20}},
        {1423, {}, {645, 5, 90, 30}},
        {1422, {}, {755, 5, 90, 30}},
        {1419, {645, 5, 90, 30}, {865, 5, 90, 30}},
        {1420, {765, 0, 90, 35}, {}},
    };
    for (const int kind : {kPrintWaybills, kPrintInvoices}) {
        CPrintPreviewDlg dialog(Groups(2), kind, 1, nullptr);
        dialog.show();
        // Lets pending show and layout events run before geometry is read.
        QApplication::processEvents();
        const bool notes = kind == kPrintInvoices;
        // It opens at its minimum, which is also the least it can be made.
        const QSize minimum = notes ? QSize(1000, 660) : QSize(879, 560);
        EXPECT_EQ(dialog.minimumSize(), minimum) << kind;
        EXPECT_EQ(dialog.size(), minimum) << kind;
        for (const SControl& c : controls) {
            const QWidget* control = GetDlgItem(&dialog, c.id);
            ASSERT_NE(control, nullptr) << c.id;
            const QRect expected = notes ? c.notes : c.waybills;
            EXPECT_EQ(control->isVisible(), !expected.isEmpty()) << kind << " " << c.id;
            // A hidden control's geometry is left unchecked.
            if (!expected.isEmpty()) {
                EXPECT_EQ(control->geometry(), expected) << kind << " " << c.id;
            }
        }
        EXPECT_EQ(dialog.PageCombo()->pos(), QPoint(505, 10)) << kind;
        // The page under the separator at y = 39: the form's size, or all the rest of the window.
        EXPECT_EQ(dialog.Preview()->geometry(), notes ? QRect(0, 40, 1000, 620) : QRect(0, 40, 869, 480)) << kind;
    }
}

// The waybill form is drawn at its size: no scroll bar takes width from it (which squeezed the picture
// under the labels), and a window larger than its least centres the form. Delivery notes keep their bar.
TEST_F(PrintPreviewWindow, TheWaybillFormHasNoScrollBarAndIsCentredInALargerWindow) {
    for (const int kind : {kPrintWaybills, kPrintInvoices}) {
        CPrintPreviewDlg dialog(Groups(1), kind, 1, nullptr);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.Preview()->GetScrollBar()->isVisible(), kind == kPrintInvoices) << kind;
        dialog.resize(1601, 1000);
        QApplication::processEvents();
        if (kind == kPrintWaybills) {
            // The offset comes from the minimum size, not the form: (1601 - 879) / 2 = 361 across
            // and 40 + 220 = 260 down. The 10 spare pixels of the minimum width therefore stay on
            // the right, 371 against 361.
            EXPECT_EQ(dialog.Preview()->geometry(), QRect((1601 - 879) / 2, 40 + (1000 - 560) / 2, 869, 480));
        } else {
            EXPECT_EQ(dialog.Preview()->geometry(), QRect(0, 40, 1601, 960));
        }
    }
}

TEST_F(PrintPreviewWindow, NavigationEnablesWhatLeadsSomewhere) {
    CPrintPreviewDlg one(Groups(1), kPrintWaybills, 1, nullptr);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Navigation(one), (std::vector<bool>{false, false, false, false}));

    CPrintPreviewDlg three(Groups(3), kPrintWaybills, 1, nullptr);
    EXPECT_EQ(three.PageCombo()->count(), 3);
    EXPECT_EQ(Navigation(three), (std::vector<bool>{false, false, true, true}));
    struct SStep {
        std::function<void()> act;
        int page;
        std::vector<bool> enabled;
    };
    // The steps form one sequence on the same dialog, each starting from the page the previous one
    // left, so their order matters. Pages count from 0, while the combo shows them from 1.
    const SStep steps[] = {
        {[&] { three.OnPageSelected(2); }, 2, {true, true, false, false}},  // "3" chosen
        {[&] { three.PrevButton()->click(); }, 1, {true, true, true, true}},
        {[&] { three.FirstButton()->click(); }, 0, {false, false, true, true}},
        {[&] { three.NextButton()->click(); }, 1, {true, true, true, true}},
        {[&] { three.LastButton()->click(); }, 2, {true, true, false, false}},
    };
    for (const SStep& step : steps) {
        step.act();
        EXPECT_EQ(three.CurrentPage(), step.page);
        EXPECT_EQ(three.PageCombo()->currentText(), QString::number(step.page + 1));
        EXPECT_EQ(Navigation(three), step.enabled) << step.page;
    }
}

TEST_F(PrintPreviewWindow, TheFormSwitchAndTheZoom) {
    CPrintPreviewDlg waybills(Groups(1), kPrintWaybills, 1, nullptr);
    EXPECT_TRUE(waybills.BackgroundCheck()->isChecked());
    waybills.BackgroundCheck()->click();
    EXPECT_FALSE(waybills.BackgroundCheck()->isChecked());

    CPrintPreviewDlg notes(Groups(2), kPrintInvoices, 1, nullptr);
    notes.resize(1000, 660);
    notes.show();
    QApplication::processEvents();
    notes.FitButton()->click();
    // Read before the next click resets the zoom. A result above 1.0 fits the width: the page is
    // about 794 pixels wide in a 1000-pixel window, whereas fitting its 1123-pixel height into 620
    // would shrink it.
    const double fitted = notes.Preview()->GetZoom();
    notes.ActualSizeButton()->click();
    EXPECT_EQ(notes.Preview()->GetZoom(), 1.0);
    EXPECT_GT(fitted, 1.0);
    EXPECT_EQ(notes.Preview()->GetScrollPos(), 0);
}

TEST_F(PrintPreviewWindow, AnEmptyPreviewIsRefusedAndPrintingFromItAccepts) {
    EXPECT_EQ(ShowPrintPreview({}, kPrintWaybills, nullptr, 1), QDialog::Rejected);
    const PrintGroups groups = Groups(2);
    // Queued before the blocking call below, so it fires inside the dialog's own event loop and
    // finds it as the active modal widget. The empty preview above comes first so that this click
    // cannot land there.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->PrintButton()->click();
    });
    EXPECT_EQ(ShowPrintPreview(groups, kPrintWaybills, nullptr, 1), QDialog::Accepted);
    EXPECT_EQ(PdfPages(path).size(), 2u);
    // Checks the second group's trade, so marking only the first page's trade would not pass.
    EXPECT_EQ(PrintMark(groups[1][0], "express_print_status"), QStringLiteral("已打印"));
}

}  // namespace
