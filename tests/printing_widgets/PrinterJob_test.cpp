// The printer side of the print job with printers that write PDF files: the waybill paper from the
// template, the delivery-note paper and copies set on the job, the messages of a missing printer, of a
// failing page and of a store whose reads fail in the middle of a job, no message after a cancel or for an
// empty job, and the parent disabled while printing.

#include "printing/widgets/PrintJob.h"

#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/FailingReadsLayer.h"
#include "tests/printing/FailingReadsProgress.h"
#include "tests/printing/PrintFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>

#include <functional>

using namespace test;

namespace {

// What a printer was set to when the job let it go.
struct SPrinterRecord {
    QString name;
    int copies = 0;
    QSizeF paperMm;
    QString docName;
    bool fullPage = false;
    int made = 0;
};

// A printer writing a PDF file, refusing to turn to page `failAt` (0: never).
class CPdfPrinter : public QPrinter {
public:
    CPdfPrinter(const QString& path, SPrinterRecord& record, int failAt)
        : QPrinter(QPrinter::HighResolution), m_record(record), m_failAt(failAt) {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(path);
    }
    ~CPdfPrinter() override {
        m_record.copies = copyCount();
        m_record.paperMm = pageLayout().fullRect(QPageLayout::Millimeter).size();
        m_record.docName = docName();
        m_record.fullPage = fullPage();
    }
    bool newPage() override {
        if (m_failAt > 0 && ++m_page >= m_failAt)
            return false;
        return QPrinter::newPage();
    }

private:
    SPrinterRecord& m_record;
    int m_failAt;
    int m_page = 1;
};

class PrinterJob : public PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        path = PdfPath("job.pdf");
        InstallPrinterFactory([this](const QString& name) -> std::unique_ptr<QPrinter> {
            record.name = name;
            ++record.made;
            if (noPrinter)
                return nullptr;
            return std::make_unique<CPdfPrinter>(path, record, failAt);
        });
    }
    void TearDown() override {
        InstallPrinterFactory({});
        PrintStoreTest::TearDown();
    }

    PrintGroups StoreGroups(int count) {
        PrintGroups groups;
        for (int i = 0; i < count; ++i)
            groups.push_back({StoreTrade(MakeTrade(QStringLiteral("P%1").arg(i + 1), 1))});
        return groups;
    }

    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    QString path;
    SPrinterRecord record;
    bool noPrinter = false;
    int failAt = 0;
};

TEST_F(PrinterJob, WaybillsPrintOnePageEachOnTheTemplatesPaper) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"));
    const PrintGroups groups = StoreGroups(3);
    EXPECT_EQ(PrintExpressagePages(nullptr, groups), 1);
    const std::vector<SPdfPage> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 3u);
    for (const SPdfPage& page : pages) {
        EXPECT_NEAR(page.WidthMm, 230, 0.5);
        EXPECT_NEAR(page.HeightMm, 127, 0.5);
    }
    EXPECT_EQ(record.copies, 1);
    EXPECT_TRUE(record.fullPage);
    EXPECT_EQ(record.docName, QStringLiteral("ZanvelQuillmate快递单"));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(CPrintEngine::GetInstance().GetPagesStarted(), 3);
}

TEST_F(PrinterJob, AnUnusableTemplateSizePrintsOnThePrintersOwnPaper) {
    const QSizeF own = QPrinter(QPrinter::HighResolution).pageLayout().fullRect(QPageLayout::Millimeter).size();
    int n = 0;
    for (const char* size : {"", "230", "0,127", "230,0", "abc,def"}) {
        const QString name = QStringLiteral("T%1").arg(++n);
        WriteWaybillTemplate(name, QString::fromUtf8(size));
        EditPrintSettings([&](CPrintConfiguration& settings) { settings.Expressage.CurrentExpressageName = name; });
        EXPECT_EQ(PrintExpressagePages(nullptr, {{StoreTrade(MakeTrade(name, 1))}}), 1) << size;
        EXPECT_NEAR(record.paperMm.width(), own.width(), 0.5) << size;
        EXPECT_NEAR(record.paperMm.height(), own.height(), 0.5) << size;
        EXPECT_EQ(record.copies, 1);
    }
    // A template that is not there, and a name that cannot be a template's.
    for (const char* name : {"不存在", "../Print"}) {
        EditPrintSettings([&](CPrintConfiguration& settings) {
            settings.Expressage.CurrentExpressageName = QString::fromUtf8(name);
        });
        EXPECT_EQ(PrintExpressagePages(nullptr, {{StoreTrade(MakeTrade(QStringLiteral("N%1").arg(++n), 1))}}), 1);
        EXPECT_NEAR(record.paperMm.width(), own.width(), 0.5) << name;
    }
}

TEST_F(PrinterJob, DeliveryNotesPrintOnTheSettingsPaperWithTheCopies) {
    const PrintGroups groups = StoreGroups(2);
    EXPECT_EQ(PrintInvoicePages(nullptr, groups, 3), 1);
    const std::vector<SPdfPage> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].WidthMm, 210, 0.5);
    EXPECT_NEAR(pages[0].HeightMm, 297, 0.5);
    EXPECT_EQ(record.copies, 3);
    EXPECT_EQ(record.docName, QStringLiteral("ZanvelQuillmate发货单"));
}

TEST_F(PrinterJob, AMissingPrinterIsReportedAndNothingPrints) {
    noPrinter = true;
    QWidget parent;
    EXPECT_EQ(PrintInvoicePages(&parent, StoreGroups(1), 1), 0);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("无法创建打印句柄，请检查打印机驱动。"));
    EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("出错"));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
    EXPECT_EQ(ui.messageBoxes[0].parent, &parent);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PrinterJob, AFailingPageIsReportedWithThePagesPrinted) {
    failAt = 3;
    const PrintGroups groups = StoreGroups(4);
    EXPECT_EQ(PrintExpressagePages(nullptr, groups), 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.startsWith(QStringLiteral("已经打印2单订单，")))
        << ui.messageBoxes[0].text.toStdString();
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
    EXPECT_EQ(ui.messageBoxes[0].parent, nullptr);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(PrintMark(groups[1][0], "express_print_status"), QStringLiteral("已打印"));
    EXPECT_EQ(PrintMark(groups[2][0], "express_print_status"), QString());
}

// Disables nothing itself: looks at the parent while the pages print and cancels at one of them.
class CParentWatchingProgress : public CRecordingProgress {
public:
    explicit CParentWatchingProgress(QWidget& parent) : m_parent(parent) {}
    void SetProgress(int index) override {
        parentEnabled.push_back(m_parent.isEnabled());
        CRecordingProgress::SetProgress(index);
    }
    std::vector<bool> parentEnabled;

private:
    QWidget& m_parent;
};

TEST_F(PrinterJob, TheParentIsDisabledWhilePrintingAndACancelShowsNoMessage) {
    QWidget parent;
    CParentWatchingProgress progress(parent);
    progress.cancelAt = 1;
    EXPECT_EQ(PrintInvoicePages(&parent, StoreGroups(3), 1, &progress), 1);
    EXPECT_EQ(progress.parentEnabled, (std::vector<bool>{false, false}));
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(PdfPages(path).size(), 2u);
}

TEST_F(PrinterJob, AnEmptyJobReturnsZeroWithoutAMessage) {
    EXPECT_EQ(PrintExpressagePages(nullptr, {}), 0);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(record.made, 1);
}

TEST_F(PrinterJob, PrintersPauseAfterEachPageAndFilesDoNot) {
    QPrinter printer;
    EXPECT_EQ(PrintPauseFor(printer), 400);
    printer.setOutputFileName(path);
    EXPECT_EQ(PrintPauseFor(printer), 0);
}

// The member's trade store read through a layer whose reads fail when a test says so.
class PrinterJobOnFailingReads : public PrinterJob {
protected:
    void SetUp() override {
        ASSERT_TRUE(failingreads::InstallLayer());
        PrinterJob::SetUp();
    }
    void TearDown() override {
        failingreads::FailReads(0);
        PrinterJob::TearDown();
    }
};

// The seller hears of a store that failed in the middle of a job in its own words, once: the pages printed
// before it, and that the rest were not printed; when the marks then could not be stored either, that the
// document was cancelled, with the read's failure, the first, and not the marks'.
TEST_F(PrinterJobOnFailingReads, AStoreThatFailsInTheMiddleOfAJobIsReportedWithThePagesPrinted) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"));
    // More pages than the job reads in one go, so that it reads the store again after its first pages.
    const PrintGroups groups = StoreGroups(150);
    for (const int reads : {failingreads::kEveryRead, 1}) {
        SCOPED_TRACE(reads);
        ui.messageBoxes.clear();
        QFile::remove(path);
        CFailingReadsProgress progress(reads);
        EXPECT_EQ(PrintExpressagePages(nullptr, groups, &progress), 1);
        failingreads::FailReads(0);
        const int printed = CPrintEngine::GetInstance().GetPagesStarted();
        EXPECT_GT(printed, 1);
        EXPECT_LT(printed, int(groups.size()));
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        const SMessageBox& box = ui.messageBoxes[0];
        EXPECT_EQ(box.icon, EMsgIcon::Error);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("已经打印%1单订单，").arg(printed))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("无法从交易数据读取"))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("打印状态无法保存"))) << box.text.toStdString();
        if (reads == 1) {
            EXPECT_TRUE(box.text.contains(QStringLiteral("没有打印"))) << box.text.toStdString();
            EXPECT_EQ(PdfPages(path).size(), size_t(printed));
            EXPECT_EQ(PrintMark(groups[size_t(printed) - 1][0], "express_print_status"), QStringLiteral("已打印"));
            EXPECT_EQ(PrintMark(groups[size_t(printed)][0], "express_print_status"), QString());
        } else {
            EXPECT_TRUE(box.text.contains(QStringLiteral("文档已取消"))) << box.text.toStdString();
            EXPECT_FALSE(QFile::exists(path));
            for (const auto& group : groups)
                EXPECT_EQ(PrintMark(group[0], "express_print_status"), QString());
        }
    }
}

// The program's own PDF printer, which names its file in the seller's documents folder at each job.
void InstallOwnPdfPrinter() {
    InstallPrinterFactory([](const QString&) -> std::unique_ptr<QPrinter> {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        return printer;
    });
}

// The PDF printer's documents folder, of the test's own for as long as it runs: the printer names its file
// by the second, so two test programs printing at once would take each other's file, and a test's clean-up
// would remove the other's. The folder goes with the test's temporary folder.
struct SNewPdfsRemoved {
    QByteArray home = qgetenv("HOME");
    QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    SNewPdfsRemoved() {
        const QString own = test::NewTempFolder();
        // No user-dirs file in its own config folder: the documents folder is the home's "Documents".
        QDir().mkpath(own + QStringLiteral("/config"));
        QDir().mkpath(own + QStringLiteral("/Documents"));
        qputenv("HOME", QFile::encodeName(own));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(own + QStringLiteral("/config")));
    }
    ~SNewPdfsRemoved() {
        qputenv("HOME", home);
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
};

// The text after `prefix` up to the end of `text`: the path a message names last; empty without the prefix.
QString PathAfter(const QString& text, const QString& prefix) {
    const qsizetype at = text.indexOf(prefix);
    return at < 0 ? QString() : text.mid(at + prefix.size());
}

// The PDF printer names its file itself (in the documents folder): after the job the seller is told where it
// is, for waybills and delivery notes alike. A printer that was given its file says nothing.
TEST_F(PrinterJob, ThePdfPrinterSaysWhereItSavedTheFile) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"));
    InstallOwnPdfPrinter();
    SNewPdfsRemoved cleanup;
    const PrintGroups groups = StoreGroups(2);
    const QString prefix = FormatMessageText(&SMessageTexts::PrintPdfSaved, {QString()});
    ASSERT_FALSE(prefix.isEmpty());
    const struct {
        const char* what;
        std::function<int()> print;
    } cases[] = {
        {"waybills", [&] { return PrintExpressagePages(nullptr, groups); }},
        {"delivery notes", [&] { return PrintInvoicePages(nullptr, groups, 1); }},
    };
    for (const auto& c : cases) {
        ui.messageBoxes.clear();
        EXPECT_EQ(c.print(), 1) << c.what;
        ASSERT_EQ(ui.messageBoxes.size(), 1) << c.what;
        const SMessageBox& box = ui.messageBoxes[0];
        EXPECT_EQ(box.icon, EMsgIcon::Information) << c.what;
        ASSERT_TRUE(box.text.startsWith(prefix)) << box.text.toStdString();
        const QString saved = box.text.mid(prefix.size());
        EXPECT_TRUE(saved.endsWith(QStringLiteral(".pdf"))) << saved.toStdString();
        EXPECT_EQ(PdfPages(saved).size(), 2u) << c.what;
    }
}

// A job to the program's own PDF printer that stops keeps the pages drawn before: the seller is told
// where that partial file is, after a cancel as after a read of the store that failed.
TEST_F(PrinterJob, ACancelledJobToThePdfPrinterSaysWhereItsPagesWent) {
    InstallOwnPdfPrinter();
    SNewPdfsRemoved cleanup;
    CRecordingProgress progress;
    progress.cancelAt = 1;
    EXPECT_EQ(PrintInvoicePages(nullptr, StoreGroups(3), 1, &progress), 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const SMessageBox& box = ui.messageBoxes[0];
    EXPECT_EQ(box.icon, EMsgIcon::Information);
    const QString prefix = QStringLiteral("打印已取消，已经打印的2单订单保存在PDF文件：");
    const QString saved = PathAfter(box.text, prefix);
    ASSERT_TRUE(saved.endsWith(QStringLiteral(".pdf"))) << box.text.toStdString();
    EXPECT_EQ(PdfPages(saved).size(), 2u);
}

TEST_F(PrinterJobOnFailingReads, AJobToThePdfPrinterStoppedByTheStoreSaysWhereItsPagesWent) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"));
    InstallOwnPdfPrinter();
    SNewPdfsRemoved cleanup;
    // More pages than the job reads in one go, so that it reads the store again after its first pages.
    const PrintGroups groups = StoreGroups(150);
    CFailingReadsProgress progress(1);
    EXPECT_EQ(PrintExpressagePages(nullptr, groups, &progress), 1);
    failingreads::FailReads(0);
    const int printed = CPrintEngine::GetInstance().GetPagesStarted();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    const SMessageBox& box = ui.messageBoxes[0];
    EXPECT_EQ(box.icon, EMsgIcon::Error);
    EXPECT_TRUE(box.text.contains(QStringLiteral("没有打印"))) << box.text.toStdString();
    const QString saved = PathAfter(box.text, QStringLiteral("已经打印的订单保存在PDF文件："));
    ASSERT_TRUE(saved.endsWith(QStringLiteral(".pdf"))) << box.text.toStdString();
    EXPECT_EQ(PdfPages(saved).size(), size_t(printed));
}

}  // namespace
