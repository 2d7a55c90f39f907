#pragma once
// Printing on real parts: a logged-in member whose Trade.db holds the printed trades, PDF documents for
// the print job, and poppler's pdfinfo and pdftotext reading the PDF back (page sizes in millimetres,
// words with their boxes in millimetres from the page's top-left corner, text laid out as on paper).

#include "app/core/LoginedUser.h"
#include "database/TradeDB.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintEngine.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "support/TestRoot.h"
#include "tests/app/UserCenterFixture.h"
#include "tests/database/TradeStoreFixture.h"
#include "tests/printing/TemplateFixture.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace test {

// Changes the print settings in memory, as a dialog does before it saves them.
inline void EditPrintSettings(const std::function<void(CPrintConfiguration&)>& edit) {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    edit(*settings);
    holder.Reset(settings);
}

// Writes a waybill template of the form size into the template folder: its constructed labels (without
// rectangles) as `edit` leaves them.
inline void WriteWaybillTemplate(const QString& name, const QString& realSize,
                                 const std::function<void(CTemplateConfiguration&)>& edit = {}) {
    TemplateFolder();
    CTemplateConfiguration config;
    config.Info.RealSize = realSize;
    if (edit)
        edit(config);
    ASSERT_TRUE(WriteSettingsFile(TemplateSettingsPath(name), QString(), config));
}

// The output of a poppler tool; empty when it failed.
inline QString RunPoppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct SPdfPage {
    double WidthMm = 0;
    double HeightMm = 0;
};

// Pages and their sizes (pdfinfo); none when the file is no complete PDF.
inline std::vector<SPdfPage> PdfPages(const QString& path) {
    const QString info = RunPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                QStringLiteral("-l"), QStringLiteral("9999"), path});
    std::vector<SPdfPage> pages;
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pages.push_back({match.captured(1).toDouble() / 72 * 25.4, match.captured(2).toDouble() / 72 * 25.4});
    }
    return pages;
}

// One word of a page with its box in millimetres.
struct SPdfWord {
    int Page = 0;  // from 1
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    QString Text;
};

inline std::vector<SPdfWord> PdfWords(const QString& path) {
    const QString html = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    std::vector<SPdfWord> words;
    int page = 0;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        auto mm = [&](int i) { return match.captured(i).toDouble() / 72 * 25.4; };
        QString text = match.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({page, mm(1), mm(2), mm(3), mm(4), text});
    }
    return words;
}

// The text of one page (from 1) laid out as on paper, or of every page with page 0.
inline QString PdfLayoutText(const QString& path, int page = 0) {
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path << QStringLiteral("-");
    return RunPoppler(QStringLiteral("pdftotext"), arguments);
}

// The text of every page in the order it was drawn (pdftotext -raw), white space left out: a text drawn in
// one piece reads back in one piece whatever face printed it and whatever lies beside or under it.
inline QString PdfDrawnText(const QString& path) {
    QString text = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    static const QRegularExpression space(QStringLiteral("\\s"));
    text.remove(space);
    return text;
}

// A PDF file as the job's document, with the paper at its corner; a failed job leaves no file.
class CPdfDocument : public IPrintDocument {
public:
    CPdfDocument(const QString& path, const QPageSize& paper) : m_path(path), m_writer(path) {
        m_writer.setPageSize(paper);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer.setResolution(600);
    }
    QPagedPaintDevice& Device() override { return m_writer; }
    void Abort(QPainter& painter) override {
        painter.end();
        QFile::remove(m_path);
        aborted = true;
    }
    bool aborted = false;

private:
    QString m_path;
    QPdfWriter m_writer;
};

// The job's progress as a test sees it: the pages announced, and a cancel at a chosen page.
class CRecordingProgress : public IPrintJobProgress {
public:
    void Start(int count) override { total = count; }
    void SetProgress(int index) override {
        pages.push_back(index);
        if (index == cancelAt)
            cancelled = true;
    }
    bool IsCancelled() const override { return cancelled; }
    void Finish() override { finished = true; }

    int total = -1;
    std::vector<int> pages;
    int cancelAt = -1;
    bool cancelled = false;
    bool finished = false;
};

// A logged-in member with an open trade store; the engine freed before and after each test.
class PrintStoreTest : public UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        ASSERT_NE(user, nullptr);
        store = user->GetTradeDB();
        ASSERT_NE(store, nullptr);
        CPrintEngine::FreeInstance();
    }
    void TearDown() override {
        CPrintEngine::FreeInstance();
        UserCenterTest::TearDown();
    }

    // Stores the trade and returns its row id.
    int64_t StoreTrade(const CTradeInfo& trade) {
        EXPECT_EQ(store->InsertTrades(trade), 1);
        std::vector<int64_t> rowIds;
        store->GetAllTradeRowIds(rowIds);
        return rowIds.empty() ? 0 : rowIds.back();
    }

    // One column of the trade's row.
    QString PrintMark(int64_t rowId, const char* column) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        if (trades.empty())
            return QStringLiteral("<no trade>");
        const QString name = QString::fromLatin1(column);
        if (name == QStringLiteral("express_print_status"))
            return trades[0].express_print_status;
        if (name == QStringLiteral("express_last_print_time"))
            return trades[0].express_last_print_time;
        if (name == QStringLiteral("invoice_print_status"))
            return trades[0].invoice_print_status;
        return trades[0].invoice_last_print_time;
    }

    QString PdfPath(const char* name) { return NewTempFolder() + u'/' + QString::fromLatin1(name); }

    ILoginedUser* user = nullptr;
    CTradeDB* store = nullptr;
};

}  // namespace test
