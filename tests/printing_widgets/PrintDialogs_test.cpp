// The waybill and delivery-note print dialogs over a real trade store, real template files and a printer
// writing a PDF file: the mode radios, the waybill numbers, what a job writes back (and what it must not),
// the template list, the offsets and limits, the printer and its paper, and the sender box.

#include "printing/widgets/ExpressagePrintDlgEx.h"
#include "printing/widgets/InvoicePrintDlgEx.h"
#include "support/TestRoot.h"

#include "app/core/UserConfig.h"
#include "common/AppPathes.h"
#include "common/ExactlyTime.h"
#include "common/SettingsWriteNotice.h"
#include "common/widgets/SettingsWriteMessage.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "printing/widgets/PrinterChoices.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/PrintFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <deque>
#include <functional>

#include <sys/stat.h>

using namespace test;

namespace {

// Printers by name as a test sets them; the set-up dialog answers with `chosen`.
class CTestPrinterChoices : public IPrinterChoices {
public:
    QString DefaultPrinter() override { return defaultPrinter; }
    bool PrinterExists(const QString& name) override { return !name.isEmpty() && existing.contains(name); }
    // Plays the set-up dialog: remembers the printer it was opened with and answers with chosen.
    // An empty chosen stands for a cancel and leaves the caller's paper as it was; a null paper is
    // allowed.
    QString ChoosePrinter(QWidget*, const QString& current, SPrinterPaper* paper) override {
        offered = current;
        if (paper && !chosen.isEmpty())
            *paper = chosenPaper;
        return chosen;
    }
    SPrinterPaper DefaultPaper(const QString&) override { return defaultPaper; }
    SPrinterPaper defaultPaper;
    SPrinterPaper chosenPaper;
    // The default printer also stands in existing; a test that wants no printer has to clear both,
    // as a stored name that is not listed falls back to the default.
    QString defaultPrinter = QStringLiteral("PDF");
    QStringList existing{QStringLiteral("PDF")};
    QString chosen;
    QString offered;
};

// A PDF printer that refuses to turn to page `failAt` (0: never).
class CFailingPdfPrinter : public QPrinter {
public:
    CFailingPdfPrinter(const QString& path, int failAt) : QPrinter(QPrinter::HighResolution), m_failAt(failAt) {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(path);
    }
    // Counts the page about to be started. With failAt 3 the first call makes m_page 2 and passes,
    // the second makes it 3 and is refused, so two pages come out; later calls are refused as
    // well. With failAt 0 the count is never touched.
    bool newPage() override {
        if (m_failAt > 0 && ++m_page >= m_failAt)
            return false;
        return QPrinter::newPage();
    }

private:
    int m_failAt;
    // Starts at 1 because a print job gets its first page without calling newPage. That page
    // cannot be refused, so a failAt of 1 acts like 2.
    int m_page = 1;
};

// Installs the test printers, a template and matching settings around a trade store, so a test can
// open the dialog with row ids, click its buttons and compare the stored trades afterwards. The
// installed hooks are process-wide and point into this object, which ties them to its lifetime.
class WaybillPrintDialog : public PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        InstallPrinterChoices(&choices);
        path = PdfPath("waybills.pdf");
        // The lambda reads path and failAt when the job makes its printer, so a test may still set
        // failAt after opening the dialog. Whatever printer name is asked for, the output goes to
        // the one PDF file; printedOn keeps the name.
        InstallPrinterFactory([this](const QString& name) -> std::unique_ptr<QPrinter> {
            printedOn = name;
            if (onPrinterMade)
                onPrinterMade();
            return std::make_unique<CFailingPdfPrinter>(path, failAt);
        });
        WriteWaybillTemplate(QStringLiteral("之江速递"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
            config.Info.LogisticsCode = QStringLiteral("ZJSD");
            config.Info.LogisticsCompany = QStringLiteral("之江速递");
        });
        // The stored names match the template just written and the printer in choices, so the
        // dialog opens ready to print.
        EditPrintSettings([](CPrintConfiguration& settings) {
            settings.Expressage.CurrentExpressageName = QStringLiteral("之江速递");
            settings.Expressage.CurrentPrintName = QStringLiteral("PDF");
        });
        // A seller who has given the sender details; the cases without them say so.
        user->GetUserConfig().SenderInfo.SenderName = QStringLiteral("王掌柜");
    }
    // The hooks hold pointers to this fixture and to locals of a test, so they are taken out
    // before the base class tears down.
    void TearDown() override {
        InstallPrinterFactory({});
        InstallPrinterChoices(nullptr);
        InstallSenderEditor({});
        PrintStoreTest::TearDown();
    }
    // A trade of the buyer with a company and a waybill number of its own.
    int64_t BuyerTrade(const QString& buyer) {
        // Each call numbers its trade on: the first is T1 with OLD1, the fourth T4 with OLD4, and
        // the tests rely on this order. Trades with the same buyer form one group in merged
        // printing.
        CTradeInfo trade = MakeTrade(QStringLiteral("T%1").arg(++m_made), 1);
        trade.buyer_nick = buyer;
        trade.receiver_name = QStringLiteral("收货人") + buyer;
        trade.company_name = QStringLiteral("旧公司");
        trade.out_sid = QStringLiteral("OLD%1").arg(m_made);
        return StoreTrade(trade);
    }
    // Reads the trade from the store again on each call. A missing row gives a default trade
    // instead of an access past the end.
    CTradeInfo Stored(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.empty() ? CTradeInfo() : trades[0];
    }
    // The settings in memory, shared by the whole process; SavedFile reads Print.ini itself, and
    // the two differ as long as a change is not yet written.
    static const CPrintConfiguration::SExpressage& Saved() {
        return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Expressage;
    }
    static CPrintConfiguration::SExpressage SavedFile() {
        CPrintConfiguration read;
        EXPECT_TRUE(LoadSettingsFile(GetPrintIniPath(), read));
        return read.Expressage;
    }

    CTestPrinterChoices choices;
    CRecordingUiServices ui;
    // Must follow ui: members are built in order and destroyed in reverse, so the scope is over
    // before the recorder it points to is gone.
    CScopedUiServices scopedUi{&ui};
    QString path;
    QString printedOn;
    int failAt = 0;
    // Runs when the job makes its printer, after the dialog's checks.
    std::function<void()> onPrinterMade;

private:
    int m_made = 0;
};

TEST_F(WaybillPrintDialog, TheModeRadiosCountMergedGroupsOrTrades) {
    // 甲 has three trades, 乙 and 丙 one each: three groups but five trades, which gives the 3 and
    // the 5 in the radio texts.
    const std::vector<int64_t> ids = {BuyerTrade(QStringLiteral("甲")), BuyerTrade(QStringLiteral("乙")),
                                      BuyerTrade(QStringLiteral("甲")), BuyerTrade(QStringLiteral("丙")),
                                      BuyerTrade(QStringLiteral("甲"))};
    CExpressagePrintDlgEx dialog(ids, nullptr);
    struct SStep {
        bool switchToOneByOne;
        const char* merged;
        const char* oneByOne;
        bool hint;
    };
    // The count stands on the checked radio, and the hint about merging goes away with the switch
    // to one by one.
    const SStep steps[] = {{false, "合并后打印 3 单", "逐页打印", true}, {true, "合并打印", "逐页打印 5 单", false}};
    for (const SStep& step : steps) {
        if (step.switchToOneByOne)
            dialog.OneByOneRadio()->click();
        EXPECT_EQ(dialog.MergedRadio()->text(), QString::fromUtf8(step.merged));
        EXPECT_EQ(dialog.OneByOneRadio()->text(), QString::fromUtf8(step.oneByOne));
        EXPECT_EQ(dialog.MergedRadio()->isChecked(), !step.switchToOneByOne);
        // isVisibleTo answers for a dialog that was never shown, where isVisible would be false.
        EXPECT_EQ(dialog.MergeHint()->isVisibleTo(&dialog), step.hint);
    }
}

TEST_F(WaybillPrintDialog, AMergedJobStoppingAfterTwoPagesNumbersTheFirstTwoGroupsOnly) {
    const int64_t a1 = BuyerTrade(QStringLiteral("甲"));
    const int64_t a2 = BuyerTrade(QStringLiteral("甲"));
    const int64_t b = BuyerTrade(QStringLiteral("乙"));
    const int64_t c = BuyerTrade(QStringLiteral("丙"));
    CExpressagePrintDlgEx dialog({a1, a2, b, c}, nullptr);
    // One number per group, not per trade: a1 and a2 share SF0098. The digits keep their width
    // when counting, so 0098 and 0099 lead to 0100.
    dialog.StartNumberEdit()->setText(QStringLiteral("SF0098"));
    EXPECT_EQ(dialog.NumbersText(), QStringLiteral("SF0098\r\nSF0099\r\nSF0100\r\n"));
    // The text edit turns each CR LF into a plain line feed, hence the other expected text.
    EXPECT_EQ(dialog.NumbersPreview()->toPlainText(), QStringLiteral("SF0098\nSF0099\nSF0100\n"));
    failAt = 3;  // the printer refuses the third page
    dialog.PrintButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(printedOn, QStringLiteral("PDF"));
    struct SExpect {
        int64_t rowId;
        const char* outSid;
        const char* company;
    };
    // Two pages came out, for the groups of 甲 and 乙. The trade c belongs to the refused page and
    // keeps its old number, the fourth one made, and its old company. The dialog is accepted all
    // the same.
    const SExpect expected[] = {
        {a1, "SF0098", "之江速递"}, {a2, "SF0098", "之江速递"}, {b, "SF0099", "之江速递"}, {c, "OLD4", "旧公司"}};
    for (const SExpect& e : expected) {
        EXPECT_EQ(Stored(e.rowId).out_sid, QString::fromUtf8(e.outSid)) << e.rowId;
        EXPECT_EQ(Stored(e.rowId).company_name, QString::fromUtf8(e.company)) << e.rowId;
    }
    // A merge number is for groups of two or more: a1 and a2 share one, while b was printed alone
    // and stays at 0.
    EXPECT_NE(Stored(a1).merge_num, 0);
    EXPECT_EQ(Stored(a1).merge_num, Stored(a2).merge_num);
    EXPECT_EQ(Stored(b).merge_num, 0);
    EXPECT_EQ(Stored(a1).company_code, QStringLiteral("ZJSD"));
}

TEST_F(WaybillPrintDialog, OneByOneClearsMergeNumbersAndAnEmptyStartNumberWritesNoWaybillNumber) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(BuyerTrade(QStringLiteral("丁")));
    // Merged first, so that the one-by-one print has merge numbers to clear.
    store->MergeTrades(ids, false);
    CExpressagePrintDlgEx dialog(ids, nullptr);
    dialog.OneByOneRadio()->click();
    dialog.MergedRadio()->click();
    dialog.OneByOneRadio()->click();
    // Mode switches without a start number generate nothing.
    EXPECT_EQ(dialog.NumbersText(), QString());
    dialog.PrintButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(PdfPages(path).size(), 4u);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Stored(ids[i]).merge_num, 0) << i;
        // Without a start number the old waybill numbers stay, OLD1 to OLD4, but the company is
        // written back all the same.
        EXPECT_EQ(Stored(ids[i]).out_sid, QStringLiteral("OLD%1").arg(i + 1)) << i;
        EXPECT_EQ(Stored(ids[i]).company_name, QStringLiteral("之江速递")) << i;
    }
    EXPECT_EQ(Saved().isMergeMode_, 0);
}

TEST_F(WaybillPrintDialog, ATemplateGoneBeforeTheWriteBackKeepsTheCompaniesAndSaysSo) {
    const int64_t a = BuyerTrade(QStringLiteral("戊"));
    CExpressagePrintDlgEx dialog({a}, nullptr);
    // The number does not come from the template, so it must be stored even though the company
    // cannot be.
    dialog.StartNumberEdit()->setText(QStringLiteral("ZJ001"));
    // Gone while the job runs: the dialog found it before printing.
    onPrinterMade = [] { EXPECT_TRUE(QFile::remove(TemplateSettingsPath(QStringLiteral("之江速递")))); };
    dialog.PrintButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(a).company_name, QStringLiteral("旧公司"));
    EXPECT_EQ(Stored(a).out_sid, QStringLiteral("ZJ001"));
    EXPECT_FALSE(dialog.WriteBackNotice().isEmpty());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, dialog.WriteBackNotice());
}

// Waybills without sender details would print an empty sender: the seller is warned before anything
// prints, and Cancel leaves the dialog open with nothing printed or written.
TEST_F(WaybillPrintDialog, PrintingWithoutSenderDetailsWarnsFirst) {
    // A name of blanks counts as no name. answers feeds the warning box: Cancel must leave neither
    // a file nor a new number, Ok prints with the empty sender.
    const struct {
        const char* what;
        const char* sender;
        std::deque<EMsgAnswer> answers;
        bool warned;
        bool printed;
    } cases[] = {
        {"no sender, cancelled", "", {EMsgAnswer::Cancel}, true, false},
        {"no sender, blank name, cancelled", "  ", {EMsgAnswer::Cancel}, true, false},
        {"no sender, printed anyway", "", {EMsgAnswer::Ok}, true, true},
        {"a sender", "王掌柜", {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A PDF left by the case before would pass for a printed one.
        QFile::remove(path);
        ui.messageBoxes.clear();
        ui.messageBoxAnswers = c.answers;
        user->GetUserConfig().SenderInfo.SenderName = QString::fromUtf8(c.sender);
        const int64_t a = BuyerTrade(QStringLiteral("己"));
        const QString before = Stored(a).out_sid;
        CExpressagePrintDlgEx dialog({a}, nullptr);
        dialog.StartNumberEdit()->setText(QStringLiteral("ZJ100"));
        dialog.PrintButton()->click();
        ASSERT_EQ(ui.messageBoxes.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("发件人")))
                << ui.messageBoxes[0].text.toStdString();
            EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::OkCancel);
        }
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.printed);
        EXPECT_EQ(QFile::exists(path), c.printed);
        EXPECT_EQ(Stored(a).out_sid, c.printed ? QStringLiteral("ZJ100") : before);
    }
}

TEST_F(WaybillPrintDialog, BadStartNumbersGiveTheNumbersShownAndStored) {
    struct SCase {
        const char* typed;
        // The numbers of three pages, as shown and stored; empty: none generated, nothing written.
        std::vector<const char*> numbers;
    };
    // The typed text is trimmed, its ASCII apostrophe becomes the full-width one, and the trailing
    // digits are counted up: 9 grows to 10, 0098 keeps its zeros. The edit cuts the 17 digits to
    // 16 before counting starts, so the first number ends in 6.
    const SCase cases[] = {
        {"ABC", {"ABC", "ABC", "ABC"}},  // no digit to count: the same text on every page
        {"SF'0098", {"SF＇0098", "SF＇0099", "SF＇0100"}},
        {"０１２", {"０１２", "０１２", "０１２"}},  // full-width digits are not counted
        {" YT9 ", {"YT9", "YT10", "YT11"}},
        {"12345678901234567", {"1234567890123456", "1234567890123457", "1234567890123458"}},
        {"   ", {}},
    };
    for (const SCase& c : cases) {
        // Three buyers with one trade each make three pages whether the job merges or not.
        const std::vector<int64_t> ids = {BuyerTrade(QStringLiteral("甲")), BuyerTrade(QStringLiteral("乙")),
                                          BuyerTrade(QStringLiteral("丙"))};
        std::vector<QString> before;
        for (int64_t id : ids)
            before.push_back(Stored(id).out_sid);
        CExpressagePrintDlgEx dialog(ids, nullptr);
        dialog.StartNumberEdit()->setText(QString::fromUtf8(c.typed));
        QString shown;
        for (const char* number : c.numbers)
            shown += QString::fromUtf8(number) + QStringLiteral("\r\n");
        EXPECT_EQ(dialog.NumbersText(), shown) << c.typed;
        dialog.PrintButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(Stored(ids[i]).out_sid, c.numbers.empty() ? before[i] : QString::fromUtf8(c.numbers[i]))
                << c.typed << " " << i;
    }
    // The boxes are not cleared between cases, so this covers all six runs.
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(WaybillPrintDialog, AGoneTemplateOrNoTemplateAtAllStopsPrintAndPreviewWithNothingWritten) {
    struct SCase {
        const char* what;
        bool systemTemplates;
        const char* message;
        const char* listedAfter;
    };
    // listedAfter is the selection after the refusal: with 之江速递 gone the dialog moves to the
    // remaining system template, and without any template the selection is empty.
    const SCase cases[] = {
        {"deleted after opening", true, "快递单模板“之江速递”已不存在或无法读取，请重新选择模板。", "系统-海通快运"},
        {"no template anywhere", false, "没有可用的快递单模板，请先在“模板管理”中新建或恢复模板。", ""},
    };
    for (const SCase& c : cases) {
        for (const bool preview : {true, false}) {
            test::RemoveFolder(SystemTemplateFolder());
            SystemTemplateFolder();
            if (c.systemTemplates) {
                CTemplateConfiguration config;
                ASSERT_TRUE(
                    WriteSettingsFile(TemplateSettingsPathIn(SystemTemplateFolder(), QStringLiteral("系统-海通快运")),
                                      QString(), config));
            }
            test::RemoveFolder(TemplateFolder());
            if (c.systemTemplates)
                WriteWaybillTemplate(QStringLiteral("之江速递"), QStringLiteral("230,127"));
            else
                TemplateFolder();
            const int64_t a = BuyerTrade(QStringLiteral("甲"));
            const CTradeInfo before = Stored(a);
            CExpressagePrintDlgEx dialog({a}, nullptr);
            dialog.StartNumberEdit()->setText(QStringLiteral("ZJ001"));
            if (c.systemTemplates) {
                // Removed after the dialog has listed it, so the click itself has to look at the
                // file again. In the other case there is nothing to delete.
                ASSERT_TRUE(QFile::remove(TemplateSettingsPath(QStringLiteral("之江速递")))) << c.what;
            }
            bool previewOpened = false;
            // Fires in the first event loop that runs. Should a preview open, that is its own
            // modal loop, and the preview is noted and closed there, because the click would
            // otherwise never return.
            QTimer::singleShot(0, [&previewOpened] {
                if (auto* shown = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget())) {
                    previewOpened = true;
                    shown->reject();
                }
            });
            ui.messageBoxes.clear();
            (preview ? dialog.PreviewButton() : dialog.PrintButton())->click();
            // With no preview the timer is still waiting. It is run off here while previewOpened
            // exists; left pending, it could write through a dead reference in a later event loop.
            QCoreApplication::processEvents();
            ASSERT_EQ(ui.messageBoxes.size(), 1u) << c.what << preview;
            EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.message)) << c.what << preview;
            // The list offers what the folders now hold.
            EXPECT_EQ(dialog.TemplateCombo()->currentText(), QString::fromUtf8(c.listedAfter)) << c.what << preview;
            EXPECT_FALSE(previewOpened) << c.what;
            EXPECT_EQ(dialog.result(), 0) << c.what << preview << ": the dialog stays open";
            EXPECT_FALSE(QFile::exists(path)) << c.what << preview << ": nothing printed";
            const CTradeInfo after = Stored(a);
            EXPECT_EQ(after.out_sid, before.out_sid) << c.what << preview;
            EXPECT_EQ(after.company_name, before.company_name) << c.what << preview;
            EXPECT_EQ(after.express_print_status, before.express_print_status) << c.what << preview;
        }
    }
}

TEST_F(WaybillPrintDialog, EachRunPrintsTheDateOfItsOwnOpening) {
    // The date label large enough to read back from the file, the others out of its way.
    WriteWaybillTemplate(QStringLiteral("之江速递"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        // Hiding comes first, as the loop covers label 7 as well; turned round, the date would
        // stay hidden.
        for (int i = 0; i < kTemplateLabelCount; ++i)
            config.Label(i).Show = 0;
        config.Label(7).Show = 1;
        config.Label(7).Rect = QStringLiteral("10.00,10.00,150.00,30.00");
        config.Label(7).FontName = QStringLiteral("Arial");
        config.Label(7).FontHeight = 14;
    });
    const int64_t a = BuyerTrade(QStringLiteral("甲"));
    struct SRun {
        QDate day;
        const char* printed;
        const char* notPrinted;
    };
    // The same trade is printed on two days into the same file. Each run must show its own day and
    // not the other's, so a date kept from the first opening would fail in the second.
    const SRun runs[] = {{QDate(2026, 3, 5), "2026 03 05", "2026 03 07"},
                         {QDate(2026, 3, 7), "2026 03 07", "2026 03 05"}};
    for (const SRun& run : runs) {
        CExactlyTime::instance()->SetTime(QDateTime(run.day, QTime(10, 0)).toSecsSinceEpoch());
        {
            CExpressagePrintDlgEx dialog({a}, nullptr);
            dialog.PrintButton()->click();
            ASSERT_EQ(dialog.result(), QDialog::Accepted) << run.printed;
        }
        QStringList words;
        for (const SPdfWord& word : PdfWords(path))
            words << word.Text;
        EXPECT_TRUE(words.join(u' ').contains(QString::fromUtf8(run.printed))) << words.join(u' ').toStdString();
        EXPECT_FALSE(words.join(u' ').contains(QString::fromUtf8(run.notPrinted))) << run.printed;
    }
}

TEST_F(WaybillPrintDialog, TheTemplateListIsFilledFromTheSystemTemplatesAndFindsTheStoredNameInAnyCase) {
    // With the seller's folder emptied, the names in the list can come from the system folder
    // alone. The check at the end expects the file in the seller's folder, so filling the list
    // also has to copy the templates there.
    test::RemoveFolder(TemplateFolder());
    TemplateFolder();
    const QString system = SystemTemplateFolder();
    for (const char* name : {"系统-海通快运", "系统-Zhijiang"}) {
        CTemplateConfiguration config;
        ASSERT_TRUE(WriteSettingsFile(TemplateSettingsPathIn(system, QString::fromUtf8(name)), QString(), config));
    }
    // Stored in another case than the file's name. The combo must show Zhijiang as the file spells
    // it, not the stored spelling.
    EditPrintSettings(
        [](CPrintConfiguration& settings) { settings.Expressage.CurrentExpressageName = "系统-ZHIJIANG"; });
    CExpressagePrintDlgEx dialog({BuyerTrade(QStringLiteral("己"))}, nullptr);
    QStringList listed;
    for (int i = 0; i < dialog.TemplateCombo()->count(); ++i)
        listed << dialog.TemplateCombo()->itemText(i);
    EXPECT_TRUE(listed.contains(QStringLiteral("系统-海通快运")));
    EXPECT_TRUE(listed.contains(QStringLiteral("系统-Zhijiang")));
    EXPECT_EQ(dialog.TemplateCombo()->currentText(), QStringLiteral("系统-Zhijiang"));
    EXPECT_TRUE(QFile::exists(TemplateSettingsPath(QStringLiteral("系统-Zhijiang"))));
}

TEST_F(WaybillPrintDialog, OffsetsShowOneDecimalAndNonNumbersAreStoredAsZero) {
    EditPrintSettings([](CPrintConfiguration& settings) {
        // PrintLeftOffset shows in RightOffsetEdit and PrintTopOffset in DownOffsetEdit, despite
        // their names. 2.25 lies exactly halfway between 2.2 and 2.3, so the expected text below
        // comes from asprintf and fixes no rounding direction.
        settings.Expressage.PrintLeftOffset = 2.25;
        settings.Expressage.PrintTopOffset = -1;
    });
    CExpressagePrintDlgEx dialog({BuyerTrade(QStringLiteral("庚"))}, nullptr);
    EXPECT_EQ(dialog.RightOffsetEdit()->text(), QString::asprintf("%.1f", 2.25));
    EXPECT_EQ(dialog.DownOffsetEdit()->text(), QStringLiteral("-1.0"));
    EXPECT_EQ(dialog.RightOffsetEdit()->maxLength(), 6);
    EXPECT_EQ(dialog.StartNumberEdit()->maxLength(), 16);
    dialog.StartNumberEdit()->setText(QStringLiteral("12345678901234567"));
    EXPECT_EQ(dialog.StartNumberEdit()->text(), QStringLiteral("1234567890123456"));
    struct SCase {
        const char* typed;
        double stored;
    };
    // No range is enforced: -999 is stored as typed, and 1e3 is read as 1000. Text that is no
    // number, the empty one included, becomes 0. The values have exact doubles, so they can be
    // compared for equality.
    const SCase cases[] = {{"abc", 0.0}, {"-999", -999.0}, {"1e3", 1000.0}, {"2.5", 2.5}, {"", 0.0}};
    for (const SCase& c : cases) {
        dialog.RightOffsetEdit()->setText(QString::fromUtf8(c.typed));
        dialog.DownOffsetEdit()->setText(QString::fromUtf8(c.typed));
        dialog.PrintButton()->click();  // a print saves the settings first
        EXPECT_EQ(SavedFile().PrintLeftOffset, c.stored) << c.typed;
        EXPECT_EQ(SavedFile().PrintTopOffset, c.stored) << c.typed;
    }
}

TEST_F(WaybillPrintDialog, WithoutAPrinterTheButtonsWaitForTheSetUp) {
    // No default, no known printer and a stored name that is not listed: there is nothing left to
    // fall back on. chosen is still empty, so the first set-up counts as cancelled.
    choices.defaultPrinter.clear();
    choices.existing.clear();
    EditPrintSettings([](CPrintConfiguration& settings) { settings.Expressage.CurrentPrintName = "已删除"; });
    CExpressagePrintDlgEx dialog({BuyerTrade(QStringLiteral("辛"))}, nullptr);
    EXPECT_FALSE(dialog.PrintButton()->isEnabled());
    EXPECT_FALSE(dialog.PreviewButton()->isEnabled());
    EXPECT_TRUE(dialog.NoPrinterNotice()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.NoPrinterNotice()->text(), QStringLiteral("请安装打印机！"));
    // A cancelled set-up changes nothing.
    dialog.OnPrinterSetup();
    EXPECT_FALSE(dialog.PrintButton()->isEnabled());
    // existing stays empty, so the name returned by the set-up is enough to enable the buttons. It
    // also reaches Print.ini at once, without a print.
    choices.chosen = QStringLiteral("PDF");
    dialog.OnPrinterSetup();
    EXPECT_TRUE(dialog.PrintButton()->isEnabled());
    EXPECT_TRUE(dialog.PreviewButton()->isEnabled());
    EXPECT_FALSE(dialog.NoPrinterNotice()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.PrinterEdit()->text(), QStringLiteral("PDF"));
    EXPECT_EQ(SavedFile().CurrentPrintName, QStringLiteral("PDF"));
    // The set-up stores the printer only: the offsets typed meanwhile wait for a print or a preview.
    dialog.RightOffsetEdit()->setText(QStringLiteral("7.5"));
    dialog.OnPrinterSetup();
    EXPECT_EQ(SavedFile().PrintLeftOffset, 0.0);
}

TEST_F(WaybillPrintDialog, TheSenderBoxEscapesEveryValue) {
    // A reference to the user's live details: the name changed further down is what OnEditSender
    // has to show.
    auto& sender = user->GetUserConfig().SenderInfo;
    sender.SenderName = QStringLiteral("张<三>");
    sender.CoperationName = QStringLiteral("A&B");
    sender.Code = QStringLiteral("0571");
    sender.Number = QStringLiteral("8888");
    sender.Cell = QStringLiteral("13800000000");
    sender.StartAddress = QStringLiteral("杭州");
    sender.Zip = QStringLiteral("310000");
    sender.DetailAddress = QStringLiteral("文'三\"路");
    // An empty user field loses its label as well, but its row stays in the table; compare the
    // filled field 2 in the expected text.
    sender.UserDefination1 = QString();
    sender.UserDefination2 = QStringLiteral("<b>");
    sender.UserDefination3 = QString();
    bool edited = false;
    // The assignment is also the return value, so the editor both notes the call and reports a
    // change.
    InstallSenderEditor([&](QWidget*) { return edited = true; });
    CExpressagePrintDlgEx dialog({BuyerTrade(QStringLiteral("壬"))}, nullptr);
    const QString golden = QStringLiteral(
        "<table style='width:100%;font-size:x-small' ><tr><td style='width:20%;vertical-align:top'>姓名：</td>"
        "<td style='width:25%;vertical-align:top'>张&lt;三&gt;</td><td style='width:20%;vertical-align:top'>"
        "单位名称：</td><td style='width:35%;vertical-align:top'>A&amp;B</td></tr><tr>"
        "<td style='vertical-align:top'>电话：</td><td style='vertical-align:top;word-wrap:break-word;"
        "word-break:break-all;padding-right:8px'>0571-8888</td><td style='vertical-align:top'>手机：</td>"
        "<td style='vertical-align:top'>13800000000</td></tr><tr><td style='vertical-align:top'>开始地址：</td>"
        "<td style='vertical-align:top'>杭州</td><td style='vertical-align:top'>邮编：</td>"
        "<td style='vertical-align:top'>310000</td></tr><tr><td style='vertical-align:top'>详细地址：</td>"
        "<td colspan='3'>文&#39;三&quot;路</td></tr><tr><td style='vertical-align:top'></td><td colspan='3'></td>"
        "</tr><tr><td style='vertical-align:top'>自定义2：</td><td colspan='3'>&lt;b&gt;</td></tr><tr>"
        "<td style='vertical-align:top'></td><td colspan='3'></td></tr></table>");
    EXPECT_EQ(dialog.SenderHtml(), golden);
    sender.SenderName = QStringLiteral("李四");
    dialog.OnEditSender();
    EXPECT_TRUE(edited);
    EXPECT_TRUE(dialog.SenderHtml().contains(QStringLiteral("李四")));
}

// Where the text of a block ends on the laid-out page: its left edge plus its widest line.
qreal BlockRight(const QTextDocument& document, const QTextBlock& block) {
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    qreal right = rect.left();
    for (int i = 0; block.layout() && i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        // naturalTextWidth is the width of the text itself, while width would give the room the
        // line was offered. A block without lines ends at its left edge.
        right = std::max(right, rect.left() + line.x() + line.naturalTextWidth());
    }
    return right;
}

// A telephone number longer than its cell wraps inside it short of the "手机：" label, with room between.
TEST_F(WaybillPrintDialog, ALongTelephoneNumberWrapsShortOfTheMobileLabelInTheSenderBox) {
    auto& sender = user->GetUserConfig().SenderInfo;
    sender.SenderName = QStringLiteral("王");
    sender.Code = QStringLiteral("0571");
    // With the code and hyphen this makes 65 characters and no blank to break at, so the wrap
    // needs the word-break style in the cell.
    sender.Number = QString(60, u'8');
    sender.Cell = QStringLiteral("13800000000");
    CExpressagePrintDlgEx dialog({BuyerTrade(QStringLiteral("庚"))}, nullptr);
    QTextDocument document;
    document.setHtml(dialog.SenderHtml());
    // The width of the dialog's sender box.
    document.setTextWidth(600);
    QTextBlock phone;
    QTextBlock mobileLabel;
    QTextBlock mobile;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.startsWith(QStringLiteral("0571-")))
            phone = block;
        else if (text == QString::fromUtf8("手机："))
            mobileLabel = block;
        else if (text.startsWith(QStringLiteral("1380")))
            mobile = block;
    }
    ASSERT_TRUE(phone.isValid() && mobileLabel.isValid() && mobile.isValid());
    const qreal labelLeft = document.documentLayout()->blockBoundingRect(mobileLabel).left();
    // The 6 is the gap asked for, a little below the 8px padding in the markup. The 0.5 further
    // down allows for fractions in the layout.
    EXPECT_LE(BlockRight(document, phone) + 6, labelLeft);
    // Shows that the number did wrap; one that fitted on a single line would pass the distance
    // check without testing it.
    EXPECT_GT(phone.layout()->lineCount(), 1);
    EXPECT_LE(BlockRight(document, mobile), document.textWidth() + 0.5);
    EXPECT_LE(BlockRight(document, mobileLabel), document.documentLayout()->blockBoundingRect(mobile).left() + 0.5);
}

}  // namespace

namespace {

TEST_F(WaybillPrintDialog, PrintingFromThePreviewWritesBackAndAcceptsWhileClosingItWritesNothing) {
    const int64_t a = BuyerTrade(QStringLiteral("癸"));
    const int64_t b = BuyerTrade(QStringLiteral("癸"));
    // Closing comes first: it must leave OLD1 and OLD2 in place, and after the printing round
    // these would be gone.
    for (bool print : {false, true}) {
        CExpressagePrintDlgEx dialog({a, b}, nullptr);
        dialog.StartNumberEdit()->setText(QStringLiteral("YT100"));
        // Set before the click, because the preview runs its modal loop inside it and the click
        // returns after the preview has closed. A failed ASSERT leaves this lambda, not the test.
        QTimer::singleShot(0, [print] {
            auto* preview = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            if (print)
                preview->PrintButton()->click();
            else
                preview->reject();
        });
        dialog.PreviewButton()->click();
        EXPECT_EQ(dialog.result(), print ? QDialog::Accepted : QDialog::Rejected) << print;
        // Both trades have one buyer and share the page, so they get the same YT100 and, when
        // printed, a merge number.
        EXPECT_EQ(Stored(a).out_sid, print ? QStringLiteral("YT100") : QStringLiteral("OLD1")) << print;
        EXPECT_EQ(Stored(b).out_sid, print ? QStringLiteral("YT100") : QStringLiteral("OLD2")) << print;
        EXPECT_EQ(Stored(a).merge_num != 0, print) << print;
    }
}

}  // namespace

namespace {

// Reuses the waybill fixture, whose printers, trades and PDF path serve the notes as well. Notes
// keep their printer in the Invoice part of the settings, so it has to be set on its own.
class NotePrintDialog : public WaybillPrintDialog {
protected:
    void SetUp() override {
        WaybillPrintDialog::SetUp();
        EditPrintSettings([](CPrintConfiguration& settings) { settings.Invoice.CurrentPrintName = "PDF"; });
    }
    static CPrintConfiguration::SInvoice SavedNoteFile() {
        CPrintConfiguration read;
        EXPECT_TRUE(LoadSettingsFile(GetPrintIniPath(), read));
        return read.Invoice;
    }
};

TEST_F(NotePrintDialog, TheDefaultPrintersPaperFindsItsFormInAnyCase) {
    struct SCase {
        const char* formName;
        bool listed;
        int width;
        int length;
    };
    // Sizes are stored in tenths of a millimetre: 210 by 297 becomes 2100 by 2970. Where the form
    // is not in the list, the stored 1234 and 5678 stay.
    const SCase cases[] = {{"A4", true, 2100, 2970}, {"a4", true, 2100, 2970}, {"A4", false, 1234, 5678}};
    for (const SCase& c : cases) {
        EditPrintSettings([](CPrintConfiguration& settings) {
            settings.Invoice.CurrentPrintName = "已删除";
            settings.Invoice.PrintPaperWidth = 1234;
            settings.Invoice.PrintPaperLength = 5678;
        });
        choices.defaultPaper = {9, QString::fromUtf8(c.formName), {}};
        if (c.listed)
            choices.defaultPaper.Forms = {{QStringLiteral("Letter"), {215.9, 279.4}},
                                          {QStringLiteral("A4"), {210, 297}}};
        CInvoicePrintDlgEx dialog({BuyerTrade(QStringLiteral("子"))}, nullptr);
        // Opening the dialog is enough to change the shared settings: the stored printer does not
        // exist, so the default one and its paper take its place.
        const CPrintConfiguration::SInvoice& invoice =
            CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice;
        EXPECT_EQ(invoice.CurrentPrintName, QStringLiteral("PDF")) << c.formName;
        EXPECT_EQ(invoice.PrintPaperSize, 9);
        EXPECT_EQ(invoice.PrintPaperWidth, c.width) << c.formName << c.listed;
        EXPECT_EQ(invoice.PrintPaperLength, c.length) << c.formName << c.listed;
        EXPECT_EQ(dialog.PrinterEdit()->text(), QStringLiteral("PDF"));
    }
}

TEST_F(NotePrintDialog, MergedNotesMergeTheStartedGroupsAndOneByOneTouchesNoMergeNumber) {
    const int64_t a1 = BuyerTrade(QStringLiteral("丑"));
    const int64_t a2 = BuyerTrade(QStringLiteral("丑"));
    const int64_t b = BuyerTrade(QStringLiteral("寅"));
    const int64_t c1 = BuyerTrade(QStringLiteral("卯"));
    const int64_t c2 = BuyerTrade(QStringLiteral("卯"));
    {
        CInvoicePrintDlgEx dialog({a1, a2, b, c1, c2}, nullptr);
        EXPECT_EQ(dialog.MergedRadio()->text(), QStringLiteral("合并后打印 3 单"));
        // The third page is refused, so the groups of 丑 and 寅 are printed and 卯 is not; its two
        // trades must stay unmerged.
        failAt = 3;
        dialog.PrintButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_NE(Stored(a1).merge_num, 0);
    EXPECT_EQ(Stored(a1).merge_num, Stored(a2).merge_num);
    EXPECT_EQ(Stored(c1).merge_num, 0);
    EXPECT_EQ(Stored(c2).merge_num, 0);
    EXPECT_EQ(Stored(a1).out_sid, QStringLiteral("OLD1"));  // notes write no waybill number

    const int32_t merged = Stored(a1).merge_num;
    failAt = 0;
    // The second run prints all five trades singly. Here the merge numbers from the first run must
    // survive, while one-by-one waybills clear them.
    CInvoicePrintDlgEx dialog({a1, a2, b, c1, c2}, nullptr);
    dialog.OneByOneRadio()->click();
    dialog.PrintButton()->click();
    EXPECT_EQ(PdfPages(path).size(), 5u);
    EXPECT_EQ(Stored(a1).merge_num, merged);
    EXPECT_EQ(Stored(a2).merge_num, merged);
    EXPECT_EQ(Stored(c1).merge_num, 0);
}

TEST_F(NotePrintDialog, TheModeIsSavedOnlyByPrintPreviewOrSetUp) {
    const int64_t a = BuyerTrade(QStringLiteral("辰"));
    EditPrintSettings([](CPrintConfiguration& settings) { settings.Invoice.isMergeMode = 1; });
    CInvoicePrintDlgEx dialog({a}, nullptr);
    dialog.OneByOneRadio()->click();
    // Before any save the file may be missing; the short-circuit then skips the read, which would
    // record a failure of its own. If the file exists, it must still hold merged mode.
    EXPECT_FALSE(QFile::exists(GetPrintIniPath()) && SavedNoteFile().isMergeMode == 0);
    choices.chosen = QStringLiteral("PDF");
    choices.chosenPaper = {9, QStringLiteral("A4"), {{QStringLiteral("A4"), {210, 297}}}};
    dialog.OnPrinterSetup();
    // The set-up writes the current mode along with the printer, whereas the waybill set-up leaves
    // the typed offsets unsaved.
    EXPECT_EQ(SavedNoteFile().isMergeMode, 0);
    EXPECT_EQ(SavedNoteFile().CurrentPrintName, QStringLiteral("PDF"));
    EXPECT_EQ(SavedNoteFile().PrintPaperWidth, 2100);
    dialog.MergedRadio()->click();
    // The click changed the radio alone, so the file keeps the 0 from the set-up.
    EXPECT_EQ(SavedNoteFile().isMergeMode, 0);
    QTimer::singleShot(0, [] {
        auto* preview = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        preview->reject();
    });
    dialog.PreviewButton()->click();
    EXPECT_EQ(SavedNoteFile().isMergeMode, 1);
    EXPECT_TRUE(dialog.SenderHtml().startsWith(QStringLiteral("<table style='width:100%;font-size:x-small' >")));
}

}  // namespace

namespace {

TEST(SystemPrinterChoices, OfferThePdfPrinterOnA4AndNameEachFileAnew) {
    // Null brings back the system's own choices in place of a test's.
    InstallPrinterChoices(nullptr);
    IPrinterChoices& system = PrinterChoices();
    EXPECT_TRUE(system.PrinterExists(PdfPrinterName()));
    EXPECT_FALSE(system.PrinterExists(QString()));
    EXPECT_FALSE(system.DefaultPrinter().isEmpty());
    const SPrinterPaper paper = system.DefaultPaper(PdfPrinterName());
    int width = 0;
    int length = 0;
    // Fills width and length in tenths of a millimetre, so A4 reads 2100 by 2970; without a
    // matching form the sizes would mean nothing, hence the ASSERT.
    ASSERT_TRUE(FindPaperForm(paper, width, length));
    EXPECT_EQ(width, 2100);
    EXPECT_EQ(length, 2970);
    EXPECT_EQ(paper.Code, 9);
    const QString first = NextPdfPrintPath(QStringLiteral("快递单"));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("快递单-")));
}

}  // namespace

namespace {

// The boxes of the settings file message that name the file.
int SettingsMessagesNaming(const CRecordingUiServices& ui, const QString& path) {
    int count = 0;
    // Both the path and the phrase have to match, so other boxes, such as a warning about the
    // sender, are not counted. The path is compared with native separators, as the message is
    // expected to show it.
    for (const SMessageBox& box : ui.messageBoxes)
        if (box.text.contains(QDir::toNativeSeparators(path)) && box.text.contains(QString::fromUtf8("设置没有写入")))
            ++count;
    return count;
}

// A read-only Print.ini keeps the seller's old settings; each way a print dialog saves uses the new ones for
// this run and tells the seller once which file could not take them, however often it saves again.
TEST_F(NotePrintDialog, AReadOnlyPrintIniIsKeptAndTheSellerIsToldOnceWhichFile) {
    const int64_t a = BuyerTrade(QStringLiteral("子"));
    struct SCase {
        const char* what;
        std::function<void()> save;
        std::function<bool()> usedThisRun;
    };
    // Has to be called before each preview, as a single shot serves one modal loop. Without it the
    // click would not return.
    const auto rejectPreview = [] {
        QTimer::singleShot(0, [] {
            if (auto* preview = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget()))
                preview->reject();
        });
    };
    const auto waybillOffset = [] {
        return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Expressage.PrintLeftOffset == 2.5;
    };
    // Each save sets a value that differs from the file: 2.5 against 0, PDF2 against PDF, mode 1
    // against 0, width 2100 against 1000. usedThisRun can therefore tell that the shared settings
    // took the new value although the file did not.
    const SCase cases[] = {
        {"waybill print",
         [&] {
             CExpressagePrintDlgEx dialog({a}, nullptr);
             dialog.RightOffsetEdit()->setText(QStringLiteral("2.5"));
             dialog.PrintButton()->click();
         },
         waybillOffset},
        {"waybill preview",
         [&] {
             CExpressagePrintDlgEx dialog({a}, nullptr);
             dialog.RightOffsetEdit()->setText(QStringLiteral("2.5"));
             rejectPreview();
             dialog.PreviewButton()->click();
         },
         waybillOffset},
        {"waybill printer set-up",
         [&] {
             CExpressagePrintDlgEx dialog({a}, nullptr);
             choices.chosen = QStringLiteral("PDF2");
             dialog.OnPrinterSetup();
         },
         [] {
             return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Expressage.CurrentPrintName ==
                    QStringLiteral("PDF2");
         }},
        {"note print",
         [&] {
             CInvoicePrintDlgEx dialog({a}, nullptr);
             dialog.MergedRadio()->click();
             dialog.PrintButton()->click();
         },
         [] { return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.isMergeMode == 1; }},
        {"note preview",
         [&] {
             CInvoicePrintDlgEx dialog({a}, nullptr);
             dialog.MergedRadio()->click();
             rejectPreview();
             dialog.PreviewButton()->click();
         },
         [] { return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.isMergeMode == 1; }},
        {"note printer set-up",
         [&] {
             CInvoicePrintDlgEx dialog({a}, nullptr);
             choices.chosen = QStringLiteral("PDF");
             choices.chosenPaper = {9, QStringLiteral("A4"), {{QStringLiteral("A4"), {210, 297}}}};
             dialog.OnPrinterSetup();
         },
         [] { return CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.PrintPaperWidth == 2100; }},
    };
    const QString ini = GetPrintIniPath();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    for (const SCase& c : cases) {
        // Each case a new run of the program, over the same kept file.
        InstallSettingsWriteMessage();
        QFile::remove(ini);
        WriteBytes(ini,
                   "[Expressage]\r\nPrintLeftOffset=0\r\nCurrentExpressageName=之江速递\r\n"
                   "CurrentPrintName=PDF\r\n[Invoice]\r\nCurrentPrintName=PDF\r\nisMergeMode=0\r\n"
                   "PrintPaperWidth=1000\r\n");
        // Resets the shared settings to the file's values. Otherwise the 2.5 of the print case
        // would still be there and the preview case would pass without doing anything.
        CAutoLoadConfigIni<CPrintConfiguration>::instance().LoadFromFile(ini);
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0444), 0);
        const QByteArray kept = ReadBytes(ini);
        ui.messageBoxes.clear();
        c.save();
        EXPECT_TRUE(c.usedThisRun()) << c.what;
        EXPECT_EQ(SettingsMessagesNaming(ui, ini), 1) << c.what;
        // The second save fails like the first and must stay silent, with the count still at 1.
        c.save();
        EXPECT_EQ(SettingsMessagesNaming(ui, ini), 1) << c.what << ": told once in a run";
        EXPECT_EQ(ReadBytes(ini), kept) << c.what;
        ::chmod(QFile::encodeName(ini).constData(), 0644);
    }
    // The notice is process-wide; an empty one keeps later tests from opening message boxes.
    InstallSettingsWriteNotice({});
}

}  // namespace
