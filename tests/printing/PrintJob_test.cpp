// The print job on real PDF files read back with poppler: pages per group, delivery notes as printed,
// page numbers running over a job, the print marks stored before the document is handed over (and a store
// that refuses them), a cancel, a failing page, a store whose reads fail in the middle of a job and an
// empty job.

#include "printing/PrintEngine.h"

#include "common/DateTime.h"
#include "tests/printing/FailingReadsLayer.h"
#include "tests/printing/FailingReadsProgress.h"
#include "tests/printing/PrintFixture.h"

#include <QDateTime>
#include <QIODevice>

#include <functional>

using namespace test;

namespace {

QPageSize A4Paper() { return QPageSize(QPageSize::A4); }

// A PDF whose writer refuses to turn to the page `failAt` (from 2).
class CFailingPdfWriter : public QPdfWriter {
public:
    CFailingPdfWriter(const QString& path, int failAt) : QPdfWriter(path), m_failAt(failAt) {}
    bool newPage() override {
        if (++m_page >= m_failAt)
            return false;
        return QPdfWriter::newPage();
    }

private:
    int m_failAt;
    int m_page = 1;
};

class CFailingPdfDocument : public IPrintDocument {
public:
    CFailingPdfDocument(const QString& path, int failAt) : m_path(path), m_writer(path, failAt) {
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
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
    CFailingPdfWriter m_writer;
};

// A PDF document written into memory that calls back when its end is written: the moment the document is
// whole and goes to the printer.
class CHandOverDevice : public QIODevice {
public:
    explicit CHandOverDevice(std::function<void()> handedOver) : m_handedOver(std::move(handedOver)) {
        open(QIODevice::WriteOnly);
    }
    // Whether the end was written, and every byte written.
    bool handed = false;
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        written.append(data, size);
        if (!handed && written.right(size + 8).contains("%%EOF")) {
            handed = true;
            m_handedOver();
        }
        return size;
    }

private:
    std::function<void()> m_handedOver;
};

class CHandOverDocument : public IPrintDocument {
public:
    explicit CHandOverDocument(std::function<void()> handedOver)
        : m_device(std::move(handedOver)), m_writer(&m_device) {
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    QPagedPaintDevice& Device() override { return m_writer; }
    void Abort(QPainter& painter) override {
        aborted = true;
        painter.end();
    }
    // The document as the printer got it, in a file to read back; false when it was dropped or never ended.
    bool SaveHandedOver(const QString& path) const {
        QFile file(path);
        return !aborted && m_device.handed && file.open(QIODevice::WriteOnly) &&
               file.write(m_device.written) == m_device.written.size();
    }
    bool aborted = false;

private:
    CHandOverDevice m_device;
    QPdfWriter m_writer;
};

CTradeInfo JobTrade(const QString& tid, int orders) {
    CTradeInfo trade = MakeTrade(tid, orders);
    trade.receiver_state = QStringLiteral("浙江省");
    trade.receiver_city = QStringLiteral("杭州市");
    trade.receiver_distrinct = QStringLiteral("西湖区");
    trade.receiver_address = QStringLiteral("文三路 8 号");
    trade.receiver_mobile = QStringLiteral("13900000000");
    trade.seller_memo = QStringLiteral("易碎轻放");
    trade.buyer_message = QStringLiteral("请周末送达");
    return trade;
}

class PrintJob : public PrintStoreTest {
protected:
    PrintGroups StoreGroups(int count, int ordersEach = 1, const QString& prefix = QStringLiteral("J")) {
        PrintGroups groups;
        for (int i = 0; i < count; ++i)
            groups.push_back({StoreTrade(JobTrade(prefix + QString::number(i + 1), ordersEach))});
        return groups;
    }
};

TEST_F(PrintJob, DeliveryNotesPrintTheirBlocksTableTotalsAndRemarks) {
    const PrintGroups groups = StoreGroups(1, 2);
    const QString path = PdfPath("notes.pdf");
    CPdfDocument document(path, A4Paper());
    SPrintJobOptions options;
    options.Kind = kPrintInvoices;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    EXPECT_EQ(result.Result, 1);
    EXPECT_EQ(result.PagesStarted, 1);
    EXPECT_FALSE(result.Failed);
    const std::vector<SPdfPage> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].WidthMm, 210, 0.5);
    EXPECT_NEAR(pages[0].HeightMm, 297, 0.5);
    const QString text = PdfLayoutText(path);
    for (const char* expected : {"发货单",
                                 "买家会员名：买家J1",
                                 "手机：13900000000",
                                 "买家地址：浙江省杭州市西湖区文三路 8 号",
                                 "商品名称",
                                 "商家编码",
                                 "单价(元)",
                                 "数量",
                                 "金额(元)",
                                 "宝贝 J1-1",
                                 "SKU-J1-1",
                                 "12.50",
                                 "小计",
                                 "50.00",
                                 "卖家备注：易碎轻放",
                                 "买家留言：请周末送达",
                                 "运费:10.00元",
                                 "实付款:100.00元",
                                 "第1页",
                                 "卖家姓名：",
                                 "会员名：卖家seller"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// The delivery note writes a municipality's receiver address with the city once.
TEST_F(PrintJob, ADeliveryNoteWritesAMunicipalityOnce) {
    CTradeInfo trade = JobTrade(QStringLiteral("M1"), 1);
    trade.receiver_state = QStringLiteral("上海");
    trade.receiver_city = QStringLiteral("上海市");
    trade.receiver_distrinct = QStringLiteral("浦东新区");
    const PrintGroups groups = {{StoreTrade(trade)}};
    const QString path = PdfPath("municipality.pdf");
    CPdfDocument document(path, A4Paper());
    SPrintJobOptions options;
    options.Kind = kPrintInvoices;
    options.PauseMs = 0;
    EXPECT_EQ(CPrintEngine::GetInstance().PrintPages(document, groups, options).Result, 1);
    const QString text = PdfLayoutText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("买家地址：上海市浦东新区文三路 8 号"))) << text.toStdString();
}

TEST_F(PrintJob, PagesAreNumberedAcrossTheNotesOfAJobAndNothingLeavesThePaper) {
    PrintGroups groups = StoreGroups(1, 70);  // two pages
    groups.push_back({StoreTrade(JobTrade(QStringLiteral("K1"), 1))});
    const QString path = PdfPath("numbered.pdf");
    CPdfDocument document(path, A4Paper());
    SPrintJobOptions options;
    options.Kind = kPrintInvoices;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    EXPECT_EQ(result.PagesStarted, 2);
    const std::vector<SPdfPage> pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        const QString text = PdfLayoutText(path, page);
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页").arg(page))) << page;
        // The header stands on the first page of each note only.
        EXPECT_EQ(text.contains(QStringLiteral("商品名称")), page != 2) << page;
    }
    EXPECT_TRUE(PdfLayoutText(path, 2).contains(QStringLiteral("宝贝 J1-70")));
    for (const SPdfWord& word : PdfWords(path)) {
        EXPECT_GE(word.Top, 0) << word.Text.toStdString();
        EXPECT_LE(word.Bottom, 297) << word.Text.toStdString() << " on page " << word.Page;
    }
}

TEST_F(PrintJob, EveryPrintedPageMarksItsTradesWithTheTime) {
    const PrintGroups groups = StoreGroups(2);
    for (const int kind : {int(kPrintWaybills), int(kPrintInvoices)}) {
        CPdfDocument document(PdfPath("marks.pdf"), A4Paper());
        SPrintJobOptions options;
        options.Kind = kind;
        options.PauseMs = 0;
        const CTime before = QDateTime::currentSecsSinceEpoch();
        ASSERT_EQ(CPrintEngine::GetInstance().PrintPages(document, groups, options).PagesStarted, 2);
        const char* status = kind == kPrintWaybills ? "express_print_status" : "invoice_print_status";
        const char* time = kind == kPrintWaybills ? "express_last_print_time" : "invoice_last_print_time";
        for (const auto& group : groups) {
            EXPECT_EQ(PrintMark(group[0], status), QStringLiteral("已打印"));
            const CTime printed = ParseDateTime(PrintMark(group[0], time));
            EXPECT_GE(printed, before - 2);
            EXPECT_LE(printed, before + 60);
        }
    }
}

// The marks are on the disk for everyone before the document goes to the printer: read through a
// connection of its own at that moment, every page's trades are marked, so a program that dies right
// after leaves no printed page unmarked.
TEST_F(PrintJob, EveryPageIsMarkedForGoodBeforeTheDocumentIsHandedOver) {
    const PrintGroups groups = StoreGroups(3);
    std::vector<QString> marksAtHandOver;
    CHandOverDocument document([&] {
        CTradeDB reader(TestNick());
        for (const auto& group : groups) {
            std::vector<CTradeInfo> trades;
            reader.GetTradesDetails(group, trades);
            marksAtHandOver.push_back(trades.empty() ? QString() : trades[0].express_print_status);
        }
    });
    SPrintJobOptions options;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    EXPECT_EQ(result.PagesStarted, 3);
    EXPECT_FALSE(result.Failed);
    EXPECT_FALSE(document.aborted);
    EXPECT_EQ(marksAtHandOver, std::vector<QString>(3, QStringLiteral("已打印")));
}

// Marks the store refuses drop the document: no page reaches the printer unmarked, and the job says why.
TEST_F(PrintJob, MarksThatCannotBeStoredDropTheDocument) {
    const PrintGroups groups = StoreGroups(2);
    store->GetConnection().Exec(
        QStringLiteral("CREATE TEMP TRIGGER RefuseMarks BEFORE UPDATE OF express_print_status ON main.Trades "
                       "BEGIN SELECT RAISE(ABORT, 'marks refused'); END"));
    CHandOverDocument document([] {});
    SPrintJobOptions options;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    store->GetConnection().Exec(QStringLiteral("DROP TRIGGER temp.RefuseMarks"));
    EXPECT_TRUE(result.Failed);
    EXPECT_TRUE(document.aborted);
    EXPECT_FALSE(result.MarkFailure.isEmpty());
    EXPECT_EQ(result.PagesStarted, 2);
    for (const auto& group : groups)
        EXPECT_EQ(PrintMark(group[0], "express_print_status"), QString());
}

TEST_F(PrintJob, ACancelAfterThePageInPrintKeepsThatPageMarked) {
    const PrintGroups groups = StoreGroups(5);
    const QString path = PdfPath("cancelled.pdf");
    CPdfDocument document(path, A4Paper());
    CRecordingProgress progress;
    progress.cancelAt = 2;  // while the third page prints
    SPrintJobOptions options;
    options.PauseMs = 0;
    options.Progress = &progress;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.PagesStarted, 3);
    EXPECT_EQ(progress.total, 5);
    EXPECT_EQ(progress.pages, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(PdfPages(path).size(), 3u);
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(PrintMark(groups[i][0], "express_print_status"), i < 3 ? QStringLiteral("已打印") : QString()) << i;
}

TEST_F(PrintJob, AFailingPageDropsTheDocumentAndKeepsTheMarksOfThePagesBefore) {
    for (const int kind : {int(kPrintWaybills), int(kPrintInvoices)}) {
        const PrintGroups groups = StoreGroups(4, 1, QStringLiteral("F%1-").arg(kind));
        const QString path = PdfPath("failing.pdf");
        CFailingPdfDocument document(path, 3);
        SPrintJobOptions options;
        options.Kind = kind;
        options.PauseMs = 0;
        const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
        EXPECT_TRUE(result.Failed);
        EXPECT_TRUE(document.aborted);
        EXPECT_EQ(result.PagesStarted, 2);
        EXPECT_EQ(result.Result, 1);
        EXPECT_FALSE(QFile::exists(path));
        const char* status = kind == kPrintWaybills ? "express_print_status" : "invoice_print_status";
        for (size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(PrintMark(groups[i][0], status), i < 2 ? QStringLiteral("已打印") : QString()) << kind << i;
    }
}

TEST_F(PrintJob, ALongNoteWhosePageTurnFailsStopsTheJob) {
    const PrintGroups groups = StoreGroups(1, 90);
    const QString path = PdfPath("failing-note.pdf");
    CFailingPdfDocument document(path, 2);
    SPrintJobOptions options;
    options.Kind = kPrintInvoices;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    EXPECT_TRUE(result.Failed);
    EXPECT_EQ(result.PagesStarted, 1);
    EXPECT_EQ(PrintMark(groups[0][0], "invoice_print_status"), QString());
}

// The trade store's file under a layer whose reads fail when a test says so (installed before the member's
// store opens, so that the store's connection reads through it).
class PrintJobOnFailingReads : public PrintJob {
protected:
    void SetUp() override {
        ASSERT_TRUE(failingreads::InstallLayer());
        PrintJob::SetUp();
    }
    void TearDown() override {
        failingreads::FailReads(0);
        PrintJob::TearDown();
    }

    // The print marks of the groups' trades, read through a connection of its own.
    std::vector<QString> MarksOf(const PrintGroups& groups, int kind) {
        CTradeDB reader(TestNick());
        std::vector<QString> marks;
        for (const auto& group : groups) {
            std::vector<CTradeInfo> trades;
            reader.GetTradesDetails(group, trades);
            marks.push_back(trades.empty()                ? QStringLiteral("<no trade>")
                            : kind == int(kPrintWaybills) ? trades[0].express_print_status
                                                          : trades[0].invoice_print_status);
        }
        return marks;
    }
};

// A read of the store that fails in the middle of a job stops it before the page it was for: the pages
// drawn before go to the printer, each marked for good before the document is handed over, and the job
// reports the store's words. When the store cannot store the marks either, nothing goes out unmarked: the
// document is dropped, and the read's failure, the first, is still the one the job reports.
TEST_F(PrintJobOnFailingReads, AStoreThatFailsInTheMiddleOfAJobLeavesNoPageOutUnmarked) {
    struct SCase {
        const char* name;
        int kind;
        int failingReads;
        bool marksStored;
    };
    const SCase cases[] = {
        {"waybills, one read fails", int(kPrintWaybills), 1, true},
        {"delivery notes, one read fails", int(kPrintInvoices), 1, true},
        {"waybills, every read fails", int(kPrintWaybills), failingreads::kEveryRead, false},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // More pages than the job reads in one go, so that it reads the store again after its first pages.
        const PrintGroups groups = StoreGroups(150, 1, QStringLiteral("R%1-").arg(++n));
        std::vector<QString> marksAtHandOver;
        CHandOverDocument* handedOver = nullptr;
        CHandOverDocument document([&] {
            // A dropped document ends too, but never reaches the printer.
            if (!handedOver->aborted)
                marksAtHandOver = MarksOf(groups, c.kind);
        });
        handedOver = &document;
        CFailingReadsProgress progress(c.failingReads);
        SPrintJobOptions options;
        options.Kind = c.kind;
        options.PauseMs = 0;
        options.Progress = &progress;
        const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
        EXPECT_GE(failingreads::FailedReads(), 1);
        failingreads::FailReads(0);

        EXPECT_FALSE(result.ReadFailure.isEmpty());
        EXPECT_FALSE(result.Cancelled);
        EXPECT_TRUE(progress.finished);
        const int drawn = result.PagesStarted;
        EXPECT_GT(drawn, 1);
        EXPECT_LT(drawn, int(groups.size()));
        EXPECT_EQ(int(progress.pages.size()), drawn);
        const std::vector<QString> marks = MarksOf(groups, c.kind);
        if (c.marksStored) {
            EXPECT_FALSE(result.Failed);
            EXPECT_FALSE(document.aborted);
            EXPECT_TRUE(result.MarkFailure.isEmpty());
            // The pages at the printer are the pages drawn, each marked when the document was handed over.
            const QString path = PdfPath("stopped.pdf");
            ASSERT_TRUE(document.SaveHandedOver(path));
            EXPECT_EQ(PdfPages(path).size(), size_t(drawn));
            // The last page is the last page read: its goods' code stands there, the next page's nowhere.
            const auto goodsCode = [&](int page) { return QStringLiteral("SKU-R%1-%2-1").arg(n).arg(page); };
            EXPECT_TRUE(PdfLayoutText(path, drawn).contains(goodsCode(drawn)));
            EXPECT_FALSE(PdfLayoutText(path).contains(goodsCode(drawn + 1)));
            ASSERT_EQ(marksAtHandOver.size(), groups.size());
            for (size_t i = 0; i < groups.size(); ++i)
                EXPECT_EQ(marksAtHandOver[i], i < size_t(drawn) ? QStringLiteral("已打印") : QString()) << i;
            EXPECT_EQ(marks, marksAtHandOver);
        } else {
            EXPECT_TRUE(result.Failed);
            EXPECT_TRUE(document.aborted);
            EXPECT_FALSE(result.MarkFailure.isEmpty());
            EXPECT_TRUE(marksAtHandOver.empty());
            EXPECT_EQ(marks, std::vector<QString>(groups.size(), QString()));
        }
    }
}

// A store that fails at the job's first read leaves no page to print: the document is dropped rather than
// sent as a blank sheet, and nothing is marked.
TEST_F(PrintJobOnFailingReads, AStoreThatFailsAtTheFirstPageDropsTheDocument) {
    const PrintGroups groups = StoreGroups(3);
    CHandOverDocument document([] {});
    CRecordingProgress progress;
    SPrintJobOptions options;
    options.PauseMs = 0;
    options.Progress = &progress;
    SPrintJobResult result;
    {
        failingreads::CFailingReads failing(1);
        result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
        EXPECT_EQ(failingreads::FailedReads(), 1);
    }
    EXPECT_FALSE(result.ReadFailure.isEmpty());
    EXPECT_TRUE(result.MarkFailure.isEmpty());
    EXPECT_TRUE(result.Failed);
    EXPECT_TRUE(document.aborted);
    EXPECT_EQ(result.Result, 0);
    EXPECT_EQ(result.PagesStarted, 0);
    EXPECT_TRUE(progress.pages.empty());
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(MarksOf(groups, kPrintWaybills), std::vector<QString>(3, QString()));
}

TEST_F(PrintJob, AnEmptyJobEndsAnEmptyDocument) {
    const QString path = PdfPath("empty.pdf");
    CPdfDocument document(path, A4Paper());
    CRecordingProgress progress;
    SPrintJobOptions options;
    options.Progress = &progress;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(document, {}, options);
    EXPECT_EQ(result.Result, 0);
    EXPECT_EQ(result.PagesStarted, 0);
    EXPECT_FALSE(result.Failed);
    EXPECT_FALSE(document.aborted);
    EXPECT_EQ(progress.total, 0);
    EXPECT_TRUE(progress.pages.empty());
    EXPECT_LE(PdfPages(path).size(), 1u);
}

}  // namespace
