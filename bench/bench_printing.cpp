// Trade printing beside bare QPainter loops over a QPdfWriter in the same run.
//
// Waybills: 1,000 pages of one trade with three order lines each, every label shown, printed by the print
// job into a PDF file: each page reads its trade from the member's trade store, composes the 26 label
// texts, draws them in their fonts and marks the trade printed. The baseline draws the same texts into the
// same rectangles with the same fonts from memory, one page after another.
//
// Delivery notes: 200 notes of 3 to 30 order lines, laid out and drawn by the job (store reads and print
// marks included) beside a bare loop drawing the same texts and table rules from memory.
//
// The ratio job / bare loop is printed at the end; the target is at most 1.5.
//
// The waybill dialog's write-back after a merged job of 1,000 trades (400 buyers with two trades, 200
// with one; company, a new merge number per pair and a waybill number per page) beside the same UPDATEs
// through the raw C API in one transaction; the target is at most 2.
//
// The print preview paged through 500 waybill groups, each page's trades loaded from the store and the
// page painted into an offscreen image, beside a bare QPainter drawing the same texts into an image of
// the same size; the target is at most 1.5.

#include "app/core/LoginedUser.h"
#include "app/core/TradeGrouping.h"
#include "app/core/UserCenter.h"
#include "app/widgets/PreviewPicDlg.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "database/DatabaseCfg.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "printing/PrintEngine.h"
#include "printing/PrintWriteBack.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/PrintPreviewDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The printing, write-back and preview measurements share these trades. The number must not fall
// below kPreviewPages, since the preview takes that many groups from the front, and 2 *
// kWriteBackPairs = 800 of them form the merged pairs, which leaves 200 single trades.
constexpr int kWaybills = 1000;
constexpr int kNotes = 200;
constexpr int kWriteBackPairs = 400;
constexpr int kPreviewPages = 500;
const QString kNick = QStringLiteral("benchprinter");

// Ends the whole process on failure, so that a job that stopped halfway yields no ratio. Unlike
// assert, it also works in a build with NDEBUG.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_printing: %s failed\n", what);
        std::exit(1);
    }
}

// Filled once by main before the benchmarks run, then only read by them. The groups feed the jobs,
// the prepared pages feed the bare loops, and both describe the same trades in the same order.
struct SSetup {
    QString root;
    std::unique_ptr<CUserCenter> center;
    // Comes from the center's Login. main closes its data before it destroys the center.
    ILoginedUser* user = nullptr;
    PrintGroups waybills;
    PrintGroups notes;
    // What the bare loops draw: per page the texts with their rectangles, flags and fonts.
    struct SText {
        // In units of 1/96 inch: the PDF loops scale their painter by the writer's dpi / 96 before
        // drawing, and the preview loop draws into its image unscaled.
        QRect rect;
        int flags;
        QString text;
        // Index into waybillFonts for a waybill page, into noteFonts for a note page.
        int font;
    };
    std::vector<std::vector<SText>> waybillPages;
    std::vector<QFont> waybillFonts;
    std::vector<std::vector<SText>> notePages;
    std::vector<std::vector<QRect>> noteRules;
    std::vector<QFont> noteFonts;
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

// The i-th line of a trade. Quantity and price vary with i, so i = 4 gives 1 + 4 % 3 = 2 pieces at
// 63.5.
COrderInfo BenchOrder(const QString& tid, int i) {
    COrderInfo order;
    order.tid = tid + QStringLiteral("-%1").arg(i);
    order.parent_tid = tid;
    order.title = QStringLiteral("夏季纯棉短袖T恤 男士圆领 款式%1").arg(i);
    order.num = 1 + i % 3;
    order.price = 59.5 + i;
    order.status = trade_status::kWaitSellerSendGoods;
    order.refund_status = refund_status::kNoRefund;
    order.sku_properties = QStringLiteral("颜色:深蓝;尺码:XL");
    order.seller_code = QStringLiteral("TX-%1").arg(i);
    order.numid = 5000 + i;
    return order;
}

// Trades differ in their tid, the buyer name made from it and the number of order lines. The
// payment is a fixed 100 and does not follow from the lines' prices.
CTradeInfo BenchTrade(const QString& tid, int orders) {
    CTradeInfo trade;
    trade.tid = tid;
    trade.title = QStringLiteral("赞维小店");
    trade.status = trade_status::kWaitSellerSendGoods;
    trade.type = QStringLiteral("fixed");
    trade.buyer_nick = QStringLiteral("买家") + tid;
    trade.receiver_name = QStringLiteral("李女士");
    trade.receiver_state = QStringLiteral("上海市");
    trade.receiver_city = QStringLiteral("上海市");
    trade.receiver_distrinct = QStringLiteral("浦东新区");
    trade.receiver_address = QStringLiteral("世纪大道 1000 号 3 号楼 1502 室");
    trade.receiver_zip = QStringLiteral("200120");
    trade.receiver_mobile = QStringLiteral("13800006021");
    trade.receiver_phone = QStringLiteral("021-55501000");
    trade.seller_memo = QStringLiteral("易碎，轻放");
    trade.buyer_message = QStringLiteral("请周末送达，谢谢");
    trade.post_fee = 10;
    for (int i = 0; i < orders; ++i)
        trade.orders.push_back(BenchOrder(tid, i));
    trade.child_orders_count = orders;
    trade.payment = 100;
    return trade;
}

// Stores count trades and returns one group of a single row id for each. The new ids are found by
// position: whatever the second listing holds beyond the length of the first. For the notes, 1,000
// waybill trades are already there, so the groups start at all[1000]. This relies on the listing
// putting new rows after the old ones.
PrintGroups StoreTrades(CTradeDB& store, const QString& prefix, int count, int (*orders)(int)) {
    std::vector<int64_t> before;
    store.GetAllTradeRowIds(before);
    {
        // One transaction around the inserts avoids a commit per trade. The block ends it before
        // the row ids are listed again.
        CStoreTransaction transaction(store.GetConnection());
        for (int i = 0; i < count; ++i)
            store.InsertTrades(BenchTrade(prefix + QString::number(i), orders(i)));
        transaction.Commit();
    }
    std::vector<int64_t> all;
    store.GetAllTradeRowIds(all);
    PrintGroups groups;
    for (size_t i = before.size(); i < all.size(); ++i)
        groups.push_back({all[i]});
    return groups;
}

// A PDF file as the job's document.
class CBenchPdfDocument : public IPrintDocument {
public:
    // Paper and margins are set before a painter opens the writer, so that they hold from the
    // first page. The bare loops use the same paper and zero margins, which keeps both outputs
    // comparable.
    CBenchPdfDocument(const QString& path, const QPageSize& paper) : m_writer(path) {
        m_writer.setPageSize(paper);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    QPagedPaintDevice& Device() override { return m_writer; }
    // QPdfWriter has no call to discard a document, so ending the painter closes the file with the
    // pages drawn so far.
    void Abort(QPainter& painter) override { painter.end(); }

private:
    QPdfWriter m_writer;
};

// Needs Setup().root, which main sets first. Job and bare loop write under different names, and a
// repetition overwrites the file of the one before.
QString OutputPath(const char* name) { return Setup().root + u'/' + QString::fromLatin1(name); }

QPageSize WaybillPaper() {
    // ExactMatch keeps Qt from replacing the size with a standard paper of nearly the same
    // dimensions.
    return QPageSize(QSizeF(230, 127), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// The template in use: every label shown, in a grid of boxes over a 230 by 127 mm form.
void WriteAllLabelsTemplate() {
    QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
    CTemplateConfiguration config;
    config.Info.RealSize = QStringLiteral("230,127");
    for (int i = 0; i < kTemplateLabelCount; ++i) {
        TemplateLabel& label = config.Label(i);
        // Four columns 55 mm apart and rows 17.5 mm apart; i / 4 is an integer division. Label 5
        // sits in column 1, row 1 and gets "60,20.5,110,37.5". The last of the 26 labels falls in
        // row 6, which ends at 125 mm and so still fits the 127 mm form.
        const double left = 5 + (i % 4) * 55;
        const double top = 3 + (i / 4) * 17.5;
        label.Rect = QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(left + 50).arg(top + 17);
        label.Show = i == 23 ? 31 : 1;
        label.FontName = QStringLiteral("宋体");
        label.FontHeight = 10;
        label.FontBold = 400;
    }
    Check(WriteSettingsFile(TemplateSettingsPath(QStringLiteral("EMS")), QString(), config), "writing the template");
}

int ThreeOrders(int) { return 3; }
int ThreeToThirtyOrders(int i) { return 3 + (i * 7) % 28; }

// Lets the print engine compose the texts and lay out the pages once, outside the timing, and
// keeps the results for the bare loops. That way both sides draw the same content, and the loops
// pay for neither store reads nor layout. The trades and the template must be stored before this
// runs.
void PrepareBareLoops() {
    SSetup& setup = Setup();
    CPrintEngine& engine = CPrintEngine::GetInstance();
    engine.LoadExpressLayout();
    // One font per label, including labels whose text may be empty, so that a label's index is
    // also its font's index.
    for (const SWaybillLabel& label : engine.GetLabels())
        setup.waybillFonts.push_back(label.Font);
    for (const auto& group : setup.waybills) {
        engine.SetPageTrades(group);
        const QStringList texts = engine.ComposeExpressTexts();
        std::vector<SSetup::SText> page;
        // Empty texts are left out, as there is nothing to draw. The font index stays the label's
        // own i, not the position in the page, so the gaps do no harm.
        for (size_t i = 0; i < engine.GetLabels().size(); ++i)
            if (!texts[qsizetype(i)].isEmpty())
                page.push_back({engine.GetLabels()[i].Rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                texts[qsizetype(i)], int(i)});
        setup.waybillPages.push_back(std::move(page));
    }
    engine.BuildInvoiceFonts();
    // The order matters: a layout item's Font is used directly as the index here, 0 for the title
    // font and 1 for the body font.
    setup.noteFonts = {MakePrintFont(GetMainLanguage()->Strings.FontName, engine.GetTitleHeight()),
                       MakePrintFont(GetMainLanguage()->Strings.FontName, engine.GetBodyHeight())};
    for (const auto& group : setup.notes) {
        engine.SetPageTrades(group);
        std::vector<SSetup::SText> page;
        std::vector<QRect> rules;
        for (const SPrintItem& item : engine.LayOutInvoicePage(true)) {
            // Rules and texts are kept apart because the loop draws them differently; items of
            // another kind are dropped.
            if (item.Kind == EPrintItem::Rule)
                rules.push_back(item.Rect);
            else if (item.Kind == EPrintItem::Text)
                page.push_back({item.Rect,
                                (item.Flags & kPrintWordBreak ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine)) |
                                    (item.Flags & kPrintCenter  ? int(Qt::AlignHCenter)
                                     : item.Flags & kPrintRight ? int(Qt::AlignRight)
                                                                : int(Qt::AlignLeft)),
                                item.Text, item.Font});
        }
        // Texts and rules are pushed together for every note, even when one list is empty, because
        // the loop reads both with the same page index.
        setup.notePages.push_back(std::move(page));
        setup.noteRules.push_back(std::move(rules));
    }
    // Releases the engine used for the preparation, so that the timed jobs do not go on with its
    // loaded layout and page trades.
    CPrintEngine::FreeInstance();
}

void BM_WaybillJob(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        // Created inside the timed loop, so opening and closing the PDF counts for the job as it
        // does for the bare loop.
        CBenchPdfDocument document(OutputPath("waybills.pdf"), WaybillPaper());
        SPrintJobOptions options;
        options.Kind = kPrintWaybills;
        // Zero, so that no waiting between pages enters the measured time.
        options.PauseMs = 0;
        pages = CPrintEngine::GetInstance().PrintPages(document, Setup().waybills, options).PagesStarted;
    }
    Check(pages == kWaybills, "the waybill job");
}
// One iteration is already a job of 1,000 pages, so the count is fixed instead of being left to
// the library; the three repetitions give the spread.
BENCHMARK(BM_WaybillJob)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Baseline_BareWaybills(benchmark::State& state) {
    const SSetup& setup = Setup();
    for (auto _ : state) {
        QPdfWriter writer(OutputPath("bare-waybills.pdf"));
        writer.setPageSize(WaybillPaper());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // Maps 1/96 inch to the writer's own units. At QPdfWriter's default of 1200 dpi the factor
        // is 12.5, so a rectangle at x = 96 starts one inch from the edge.
        painter.scale(writer.logicalDpiX() / 96.0, writer.logicalDpiY() / 96.0);
        bool first = true;
        for (const auto& page : setup.waybillPages) {
            // The writer opens with a page of its own, so 1,000 pages need 999 calls; one before
            // the first page would leave a blank sheet.
            if (!first)
                writer.newPage();
            first = false;
            for (const SSetup::SText& text : page) {
                painter.setFont(setup.waybillFonts[size_t(text.font)]);
                painter.drawText(text.rect, text.flags, text.text);
            }
        }
    }
}
BENCHMARK(BM_Baseline_BareWaybills)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_NoteJob(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        CBenchPdfDocument document(OutputPath("notes.pdf"), QPageSize(QPageSize::A4));
        SPrintJobOptions options;
        options.Kind = kPrintInvoices;
        options.PauseMs = 0;
        pages = CPrintEngine::GetInstance().PrintPages(document, Setup().notes, options).PagesStarted;
    }
    Check(pages == kNotes, "the delivery-note job");
}
BENCHMARK(BM_NoteJob)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Baseline_BareNotes(benchmark::State& state) {
    const SSetup& setup = Setup();
    // A strip of 19 by 1 pixels, repeated along a rule to draw it.
    QImage rule(19, 1, QImage::Format_RGB32);
    rule.fill(0xE2E2E2);
    for (auto _ : state) {
        QPdfWriter writer(OutputPath("bare-notes.pdf"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.scale(writer.logicalDpiX() / 96.0, writer.logicalDpiY() / 96.0);
        for (size_t p = 0; p < setup.notePages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const QRect& r : setup.noteRules[p])
                for (int x = r.left(); x + 19 <= r.left() + r.width(); x += 19)
                    painter.drawImage(x, r.top(), rule);
            for (const SSetup::SText& text : setup.notePages[p]) {
                painter.setFont(setup.noteFonts[size_t(text.font)]);
                painter.drawText(text.rect, text.flags, text.text);
            }
        }
    }
}
BENCHMARK(BM_Baseline_BareNotes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ---- the waybill dialog's write-back ---------------------------------------------------------------

// The 1,000 waybill trades as a merged job prints them: pairs of one buyer first, then single trades.
SWaybillWriteBack MergedWriteBack() {
    // Static because the returned job keeps only a pointer to it.
    static const STemplateCompany company{QStringLiteral("ZJSD"), QStringLiteral("之江速递")};
    SWaybillWriteBack job;
    job.Merged = true;
    const PrintGroups& trades = Setup().waybills;
    for (size_t i = 0; i < trades.size(); ++i) {
        job.TradeIds.push_back(trades[i][0]);
        if (i < size_t(kWriteBackPairs) * 2 && i % 2 == 1)
            job.Groups.back().push_back(trades[i][0]);
        else
            job.Groups.push_back({trades[i][0]});
    }
    // A merged group takes one page, so 600 pages and as many waybill numbers; the raw loop looks
    // the numbers up by group index.
    job.PagesStarted = int(job.Groups.size());
    job.Company = &company;
    GenerateWaybillNumbers(QStringLiteral("ZJ20260001"), QStringLiteral("1"), job.PagesStarted, job.Numbers);
    return job;
}

void BM_WaybillWriteBack(benchmark::State& state) {
    // Built before the loop, so only the write-back is timed. Further iterations write to the same
    // trades again.
    const SWaybillWriteBack job = MergedWriteBack();
    CTradeDB& store = *Setup().user->GetTradeDB();
    for (auto _ : state)
        WriteBackPrintedWaybills(store, job);
}
BENCHMARK(BM_WaybillWriteBack)->Unit(benchmark::kMillisecond)->Repetitions(5);

sqlite3_stmt* PrepareRaw(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

void BindText(sqlite3_stmt* statement, int index, const QString& text) {
    // The length is in bytes, two per UTF-16 unit: the four characters of 之江速递 give 8.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the QString need not outlive the call.
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void StepRaw(sqlite3_stmt* statement) {
    Check(sqlite3_step(statement) == SQLITE_DONE, "update");
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(statement);
}

void BM_Baseline_RawWriteBack(benchmark::State& state) {
    const SWaybillWriteBack job = MergedWriteBack();
    sqlite3* db = nullptr;
    // A second connection to the file the member's store uses. It is a plain SQLite open without a
    // key, which is why main turns encryption off before the store is created.
    Check(sqlite3_open16(Setup().user->GetTradeDB()->GetPath().utf16(), &db) == SQLITE_OK, "open");
    // Waits up to five seconds for a lock held by another connection, such as the store's own,
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) {
        // Takes the write lock at the start, so waiting for another writer happens here and not in
        // the middle of the updates. One transaction holds the whole job and needs a single
        // commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Prepared inside the timed loop, so every iteration also pays for compiling its
        // statements.
        sqlite3_stmt* company = PrepareRaw(db, "UPDATE Trades SET company_code = ?, company_name = ? WHERE rowid = ?");
        sqlite3_stmt* largest = PrepareRaw(db, "SELECT max(merge_num) FROM Trades");
        sqlite3_stmt* merge = PrepareRaw(db, "UPDATE Trades SET merge_num = ? WHERE rowid = ?");
        sqlite3_stmt* number = PrepareRaw(db, "UPDATE Trades SET out_sid = ? WHERE rowid = ?");
        for (const auto& group : job.Groups)
            for (int64_t rowId : group) {
                BindText(company, 1, job.Company->Code);
                BindText(company, 2, job.Company->Name);
                sqlite3_bind_int64(company, 3, rowId);
                StepRaw(company);
            }
        for (const auto& group : job.Groups) {
            // A single trade gets no merge number and keeps what its row holds.
            if (group.size() < 2)
                continue;
            Check(sqlite3_step(largest) == SQLITE_ROW, "largest merge number");
            // The maximum is read again for each pair and already sees the updates of the pair
            // before, as they belong to the same transaction. With a maximum of 7 the next pairs
            // get 8 and 9. A NULL maximum reads as 0, so numbering then starts at 1.
            const int next = sqlite3_column_int(largest, 0) + 1;
            sqlite3_reset(largest);
            for (int64_t rowId : group) {
                sqlite3_bind_int(merge, 1, next);
                sqlite3_bind_int64(merge, 2, rowId);
                StepRaw(merge);
            }
        }
        for (size_t g = 0; g < job.Groups.size(); ++g)
            for (int64_t rowId : job.Groups[g]) {
                // Both trades of a pair get the number of their shared page.
                BindText(number, 1, job.Numbers[qsizetype(g)]);
                sqlite3_bind_int64(number, 2, rowId);
                StepRaw(number);
            }
        // sqlite3_close refuses to close a connection that still has statements, so they are
        // finalized in the iteration that prepared them.
        for (sqlite3_stmt* statement : {company, largest, merge, number})
            sqlite3_finalize(statement);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawWriteBack)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- the print preview ----------------------------------------------------------------------------

void BM_PreviewPaging(benchmark::State& state) {
    // The first 500 groups, the same trades as the first 500 entries of waybillPages that the bare
    // loop draws.
    const PrintGroups groups(Setup().waybills.begin(), Setup().waybills.begin() + kPreviewPages);
    for (auto _ : state) {
        // Built inside the timed loop, so opening the dialog is part of the measured cost.
        CPrintPreviewDlg dialog(groups, kPrintWaybills, 1, nullptr);
        CPreviewPicDlg& page = *dialog.Preview();
        QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
        for (int p = 0; p < kPreviewPages; ++p) {
            // The dialog opens on its first page, so 500 pages take 499 turns and the last index
            // is 499, as checked below.
            if (p > 0)
                dialog.OnNextPage();
            // The page alone: the preview's scroll bar is not repainted when the page turns.
            page.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        Check(dialog.CurrentPage() == kPreviewPages - 1, "paging to the last page");
    }
}
BENCHMARK(BM_PreviewPaging)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Baseline_BarePreviewPages(benchmark::State& state) {
    const SSetup& setup = Setup();
    // The waybill page at 96 dpi, matching the units of the prepared rectangles, so this loop
    // needs no scaling.
    const QSize size = PreviewPageSize(kPrintWaybills, 96, 96).toSize();
    for (auto _ : state) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int p = 0; p < kPreviewPages; ++p) {
            // The image is reused and a new QImage starts with undefined pixels, so the background
            // is painted for every page.
            image.fill(Qt::white);
            QPainter painter(&image);
            for (const SSetup::SText& text : setup.waybillPages[size_t(p)]) {
                painter.setFont(setup.waybillFonts[size_t(text.font)]);
                painter.drawText(text.rect, text.flags, text.text);
            }
        }
    }
}
BENCHMARK(BM_Baseline_BarePreviewPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value set
    // by the caller is kept, so the run can also use a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SSetup& setup = Setup();
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_printing"));
    setup.root = root.Path();
    // The data root has to be in place before the folders are made and the member's stores are
    // opened beneath it.
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    GetDatabaseCfg()->Misc.Encrypted = 0;
    CAppPathes::instance().MakeSureAppFolders();
    setup.center = std::make_unique<CUserCenter>();
    InstallUserCenter(setup.center.get());
    setup.center->SaveUserPassword(kNick, QStringLiteral("bench-pass-1"), false);
    int32_t error = -1;
    setup.user = setup.center->Login(kNick, QStringLiteral("bench-pass-1"), true, error);
    Check(setup.user != nullptr, "the local login");
    setup.user->OpenUserData();
    CTradeDB* store = setup.user->GetTradeDB();
    Check(store != nullptr, "the trade store");
    // Waybill trades go in first and the notes after them; StoreTrades tells the two sets apart by
    // the number of rows already present.
    setup.waybills = StoreTrades(*store, QStringLiteral("W"), kWaybills, ThreeOrders);
    setup.notes = StoreTrades(*store, QStringLiteral("N"), kNotes, ThreeToThirtyOrders);
    Check(int(setup.waybills.size()) == kWaybills && int(setup.notes.size()) == kNotes, "storing the trades");
    // The template has to be on disk before PrepareBareLoops loads the label layout.
    WriteAllLabelsTemplate();
    PrepareBareLoops();

    RatioReporter reporter;
    const bool ran = RunInterleaved(argc, argv, &reporter);
    // Runs even when the benchmarks failed. The member's data is closed while the center still
    // exists, and the center is uninstalled before it is destroyed, so no installed pointer
    // outlives it.
    setup.user->CloseUserData();
    InstallUserCenter(nullptr);
    setup.center.reset();
    if (!ran)
        return 1;
    std::printf("\nEach case as a multiple of the bare QPainter loop (target: at most 1.5):\n");
    reporter.PrintRatio("BM_WaybillJob", "BM_Baseline_BareWaybills");
    reporter.PrintRatio("BM_NoteJob", "BM_Baseline_BareNotes");
    reporter.PrintRatio("BM_PreviewPaging", "BM_Baseline_BarePreviewPages");
    std::printf("\nEach case as a multiple of the same UPDATEs in one raw transaction (target: at most 2):\n");
    reporter.PrintRatio("BM_WaybillWriteBack", "BM_Baseline_RawWriteBack");
    return 0;
}
