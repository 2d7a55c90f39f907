// What a print job to the program's own PDF printer tells the seller when it stops before its end, over
// the real job on a member's trade store.

#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "printing/widgets/PrintJob.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/PrintFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPrinter>

#include <memory>

namespace {

// The members are initialised while the fixture is constructed, before SetUp runs, so the list of
// earlier PDF files is taken before a job can add one. TearDown deletes just the matching files
// that are not in that list.
class PrintJobScreens : public test::PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        // The requested printer name is ignored: the job gets a printer with PDF output whichever
        // name it asks for, so the test needs no installed printer.
        InstallPrinterFactory([](const QString&) -> std::unique_ptr<QPrinter> {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            return printer;
        });
    }
    void TearDown() override {
        // Takes the fixture's factory out again, so that it does not outlive this test.
        InstallPrinterFactory({});
        // The files the jobs made in the seller's documents folder go again.
        for (const QString& name : QDir(m_documents).entryList(m_patterns, QDir::Files))
            if (!m_before.contains(name))
                QFile::remove(m_documents + u'/' + name);
        PrintStoreTest::TearDown();
    }

    test::CRecordingUiServices ui;
    // Holds the address of ui, so ui has to stay declared above it: it is then constructed first
    // and destroyed last.
    CScopedUiServices scopedUi{&ui};

private:
    // Asks for a print path just to learn its folder; the name "x" drops out with the file part.
    QString m_documents = QFileInfo(NextPdfPrintPath(QStringLiteral("x"))).absolutePath();
    QStringList m_patterns = {GetMainLanguage()->Strings.PrintExpressageName + QStringLiteral("*.pdf"),
                              GetMainLanguage()->Strings.PrintInvoiceName + QStringLiteral("*.pdf")};
    // Uses both members above, so the order of the three declarations matters.
    QStringList m_before = QDir(m_documents).entryList(m_patterns, QDir::Files);
};

TEST_F(PrintJobScreens, ACancelledJobToThePdfPrinterSaysWhichFileHoldsThePagesPrinted) {
    PrintGroups groups;
    for (int i = 0; i < 3; ++i)
        groups.push_back({StoreTrade(test::MakeTrade(QStringLiteral("S%1").arg(i + 1), 1))});
    test::CRecordingProgress progress;
    progress.cancelAt = 1;
    // Three groups of one trade each go in and the cancel is set at 1, so one printed page is
    // expected back.
    EXPECT_EQ(PrintInvoicePages(nullptr, groups, 1, &progress), 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(QStringLiteral("保存在PDF文件")))
        << ui.messageBoxes[0].text.toStdString();
    // The job's message reached the recorder as a request; a real box is built from it for the
    // picture.
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    Render(*box, QStringLiteral("printing_pdf_cancelled"));
}

}  // namespace
