// The goods editor beside what it costs at least, in the same run:
// (a) the editor to its first frame on a goods with 30 pictures and 400 SKUs (built, shown and painted
//     once), against a bare QDialog with as many widgets of each kind as the editor has, filled from the
//     same goods, picture and SKU rows read by the SQLite C API, shown and painted the same way. Target:
//     at most 2. Then 50 editors opened and closed: the resident memory grown over them (target: under
//     10 MB).
// (b) 1,000 Saves of the goods core (the row read again and checked, then written in its transaction)
//     against the same reads and the same UPDATE by the C API, a transaction each, with the store's
//     PRAGMAs. Target: at most 1.5.
// Both sides work on one member store on a memory file system when there is one, without the page
// scrambler (its cost is measured in bench_sqlite).

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "goodseditor/GoodsSave.h"
#include "goodseditor/widgets/EditGoodsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPictures = 30;
constexpr int kSkus = 400;
constexpr int kSaves = 1000;
constexpr int kOpens = 50;
const QString kMember = QStringLiteral("editorbench");
const QString kPassword = QStringLiteral("bench-pass-2");

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_goodseditor: %s failed\n", what);
        std::abort();
    }
}

int64_t ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

std::unique_ptr<CUserCenter> g_center;
QString g_clientId;
int64_t g_rssGrowth = -1;

// The member with its data open and the one goods, with its pictures and SKUs.
ILoginedUser* Member() {
    static ILoginedUser* member = [] {
        CAppPathes::instance().MakeSureAppFolders();
        g_center = std::make_unique<CUserCenter>();
        InstallUserCenter(g_center.get());
        g_center->SaveUserPassword(kMember, kPassword, false);
        int32_t error = -1;
        ILoginedUser* user = g_center->Login(kMember, kPassword, true, error);
        Check(user != nullptr, "login");
        user->OpenUserData();
        CUserDB& store = *user->GetUserDB();
        SGoodsRecord goods;
        goods.Title = QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款");
        goods.AuctionType = QStringLiteral("b");
        goods.CategoryId = 50011999;
        goods.Quantity = 400;
        goods.Duration = 7;
        goods.Price = 159;
        goods.OrdinaryPostFee = 8;
        goods.FastPostFee = 12;
        goods.Prov = QStringLiteral("浙江");
        goods.City = QStringLiteral("杭州");
        goods.ShippingOption = 1;
        goods.Description = QStringLiteral("<p>雪纺碎花连衣裙，轻薄透气，做工精细。</p>").repeated(20);
        goods.SellerCode = QStringLiteral("DRS-2024-017");
        user->GetStockGroup()->InsertGoods(goods);
        g_clientId = goods.ClientId;
        store.BeginTransaction();
        for (int i = 0; i < kPictures; ++i) {
            SPicUnit picture;
            picture.GoodsId = goods.ClientId;
            picture.PicClientId = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper();
            picture.PicIndex = i;
            picture.Type = i < 5 ? 0 : 1;
            picture.Properties = i < 5 ? QString() : QStringLiteral("1627207:%1").arg(28320 + i);
            picture.Name = QStringLiteral("%1").arg(i + 1000, 32, 16, QLatin1Char('0'));
            picture.ImgStatus = 2;
            store.UpdateOrInsertPicUnit(picture);
        }
        for (int i = 0; i < kSkus; ++i) {
            SSkuUnit sku;
            sku.GoodsId = goods.ClientId;
            sku.Price = 159 + i % 7;
            sku.Quantity = 1;
            sku.Outcode = QStringLiteral("DRS-%1").arg(i);
            sku.Properties = QStringLiteral("1627207:%1;20509:%2").arg(28320 + i % 20).arg(28314 + i / 20);
            store.UpdateOrInsertSkuUnit(sku);
        }
        store.CommitTransaction();
        user->ReloadGoodsGroups();
        return user;
    }();
    return member;
}

std::unique_ptr<CEditGoodsDlg> OpenEditor() {
    SGoodsEditorSource source;
    IGoodsGroup* stock = Member()->GetStockGroup();
    source.group = [stock] { return stock; };
    source.positions = [] { return std::vector<int32_t>{0}; };
    return std::make_unique<CEditGoodsDlg>(std::move(source));
}

// Shows the window and paints it once: its first frame.
void FirstFrame(QWidget& window) {
    window.show();
    const QPixmap frame = window.grab();
    Check(!frame.isNull(), "frame");
    window.hide();
}

// ---- (a) the editor to its first frame ---------------------------------------------------------------

// The kinds, the more derived before their bases.
const std::vector<std::pair<const char*, std::function<QWidget*(QWidget*)>>>& WidgetKinds() {
    static const std::vector<std::pair<const char*, std::function<QWidget*(QWidget*)>>> kinds = {
        {"QComboBox", [](QWidget* p) { return new QComboBox(p); }},
        {"QDateEdit", [](QWidget* p) { return new QDateEdit(p); }},
        {"QTimeEdit", [](QWidget* p) { return new QTimeEdit(p); }},
        {"QTabWidget", [](QWidget* p) { return new QTabWidget(p); }},
        {"QCheckBox", [](QWidget* p) { return new QCheckBox(p); }},
        {"QPushButton", [](QWidget* p) { return new QPushButton(p); }},
        {"QLineEdit", [](QWidget* p) { return new QLineEdit(p); }},
        {"QLabel", [](QWidget* p) { return new QLabel(p); }},
        {"QScrollBar", [](QWidget* p) { return new QScrollBar(Qt::Vertical, p); }},
        {"QFrame", [](QWidget* p) { return new QFrame(p); }},
    };
    return kinds;
}

// How many widgets of each kind the editor is made of, as it shows them (the parts of a combo box, a spin
// box or a tab widget come with their whole).
const std::map<std::string, int>& EditorWidgetCounts() {
    static const std::map<std::string, int> counts = [] {
        std::map<std::string, int> made;
        std::unique_ptr<CEditGoodsDlg> editor = OpenEditor();
        for (QWidget* widget : editor->findChildren<QWidget*>()) {
            const QWidget* parent = widget->parentWidget();
            // A combo box's list is a window of its own, shown only when it drops down.
            if (widget->window() != editor.get())
                continue;
            if (parent && (parent->inherits("QComboBox") || parent->inherits("QAbstractSpinBox") ||
                           parent->inherits("QTabWidget")))
                continue;
            for (const auto& [kind, make] : WidgetKinds()) {
                if (widget->inherits(kind)) {
                    ++made[kind];
                    break;
                }
            }
        }
        return made;
    }();
    return counts;
}

void BM_EditorFirstFrame(benchmark::State& state) {
    Member();
    for (auto _ : state) {
        std::unique_ptr<CEditGoodsDlg> editor = OpenEditor();
        Check(editor->GetRecords().size() == 1, "load");
        FirstFrame(*editor);
    }
}
BENCHMARK(BM_EditorFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5);

// The rows as texts, read by the C API.
std::vector<QString> RawRows(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, "prepare");
    sqlite3_bind_text16(statement, 1, g_clientId.utf16(), int(g_clientId.size() * 2), SQLITE_TRANSIENT);
    std::vector<QString> texts;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
    }
    sqlite3_finalize(statement);
    return texts;
}

QString StorePath() { return CAppPathes::instance().GetUserFolder(kMember) + QStringLiteral("User4.db"); }

sqlite3* OpenRaw() {
    sqlite3* db = nullptr;
    Check(sqlite3_open16(StorePath().utf16(), &db) == SQLITE_OK, "open");
    Check(sqlite3_exec(db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    Check(sqlite3_exec(db, "PRAGMA cache_size = 65536;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    return db;
}

void BM_Baseline_BareDialogFirstFrame(benchmark::State& state) {
    Member();
    const std::map<std::string, int>& counts = EditorWidgetCounts();
    sqlite3* db = OpenRaw();
    for (auto _ : state) {
        std::vector<QString> texts = RawRows(db, "SELECT * FROM Goods WHERE ClientId = ?1");
        for (const char* sql : {"SELECT * FROM PicUnit WHERE GoodsId = ?1 ORDER BY Type, PicIndex",
                                "SELECT * FROM SkuUnit WHERE GoodsId = ?1"}) {
            const std::vector<QString> more = RawRows(db, sql);
            texts.insert(texts.end(), more.begin(), more.end());
        }
        QDialog dialog;
        dialog.resize(930, 480);
        size_t next = 0;
        for (const auto& [kind, make] : WidgetKinds()) {
            const auto found = counts.find(kind);
            for (int i = 0; found != counts.end() && i < found->second; ++i) {
                QWidget* widget = make(&dialog);
                widget->setGeometry(10 + (i % 4) * 220, 10 + (i / 4) * 26 % 440, 200, 24);
                const QString& text = texts[next++ % texts.size()];
                if (auto* combo = qobject_cast<QComboBox*>(widget))
                    combo->addItem(text);
                else if (auto* edit = qobject_cast<QLineEdit*>(widget))
                    edit->setText(text);
                else if (auto* label = qobject_cast<QLabel*>(widget))
                    label->setText(text);
                else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    button->setText(text);
            }
        }
        FirstFrame(dialog);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_BareDialogFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5);

void BM_EditorOpenClose50(benchmark::State& state) {
    Member();
    {
        std::unique_ptr<CEditGoodsDlg> warm = OpenEditor();
        FirstFrame(*warm);
    }
    QApplication::processEvents();
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        for (int i = 0; i < kOpens; ++i) {
            std::unique_ptr<CEditGoodsDlg> editor = OpenEditor();
            FirstFrame(*editor);
            editor.reset();
            QApplication::processEvents();
        }
        g_rssGrowth = std::max(g_rssGrowth, ResidentBytes() - before);
    }
}
BENCHMARK(BM_EditorOpenClose50)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// ---- (b) 1,000 Saves ---------------------------------------------------------------------------------

void BM_Save1000(benchmark::State& state) {
    Member();
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSaves; ++i) {
            SBasicPageValues values;
            values.ClientId = g_clientId;
            values.PriceText = QString::number(100 + (round * kSaves + i) % 500);
            SPreparedGoodsSave prepared;
            QString failure;
            Check(PrepareGoodsSave(values, prepared, failure), "prepare");
            Check(CommitGoodsSave(values, failure), "commit");
        }
        ++round;
    }
}
BENCHMARK(BM_Save1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The reads a Save makes (the row, the main pictures, the row again in the transaction) and its UPDATE,
// every parameter bound from the row's column of the same name.
void BM_Baseline_RawSave1000(benchmark::State& state) {
    Member();
    sqlite3* db = OpenRaw();
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT * FROM Goods WHERE ClientId = ?1", -1, &select, nullptr) == SQLITE_OK,
          "prepare");
    sqlite3_stmt* pictures = nullptr;
    Check(sqlite3_prepare16_v2(db, GetDatabaseCfg()->PicUnitSqls.GetPicUnitProperty.utf16(), -1, &pictures, nullptr) ==
              SQLITE_OK,
          "prepare");
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare16_v2(db, GetDatabaseCfg()->GoodsSqls.UpdateAGoods.utf16(), -1, &update, nullptr) == SQLITE_OK,
          "prepare");
    const auto readRow = [&](std::map<std::string, std::string>& row) {
        sqlite3_bind_text16(select, 1, g_clientId.utf16(), int(g_clientId.size() * 2), SQLITE_TRANSIENT);
        Check(sqlite3_step(select) == SQLITE_ROW, "row");
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            const unsigned char* text = sqlite3_column_text(select, c);
            row[sqlite3_column_name(select, c)] = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_reset(select);
    };
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSaves; ++i) {
            std::map<std::string, std::string> row;
            readRow(row);
            sqlite3_bind_text16(pictures, 1, g_clientId.utf16(), int(g_clientId.size() * 2), SQLITE_TRANSIENT);
            while (sqlite3_step(pictures) == SQLITE_ROW) {
            }
            sqlite3_reset(pictures);
            Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
            readRow(row);
            row["Price"] = std::to_string(100 + (round * kSaves + i) % 500);
            row["UploadStatus"] = "200";
            for (int p = 1; p <= sqlite3_bind_parameter_count(update); ++p) {
                const std::string& value = row[sqlite3_bind_parameter_name(update, p) + 1];
                sqlite3_bind_text(update, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
            }
            Check(sqlite3_step(update) == SQLITE_DONE, "update");
            sqlite3_reset(update);
            Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
        }
        ++round;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(pictures);
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawSave1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QTemporaryDir root = MemoryTempDir(QStringLiteral("bench_goodseditor"));
    CAppPathes::SetDataRoot(root.path() + QStringLiteral("/"));
    GetDatabaseCfg()->Misc.Encrypted = 0;
    CUserDB::BuildGoodsColumnBinders();
    Member();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nThe editor's widgets, as many of each kind in the bare dialog:");
    for (const auto& [kind, count] : EditorWidgetCounts())
        std::printf(" %s %d", kind.c_str(), count);
    std::printf("\nFastest repetition as a multiple of its baseline:\n");
    reporter.PrintRatio("BM_EditorFirstFrame", "BM_Baseline_BareDialogFirstFrame", " (target: at most 2)");
    reporter.PrintRatio("BM_Save1000", "BM_Baseline_RawSave1000", " (target: at most 1.5)");
    if (g_rssGrowth >= 0)
        std::printf("Resident memory grown over %d editors opened and closed: %.1f MB (target: under 10 MB)\n", kOpens,
                    double(g_rssGrowth) / (1024.0 * 1024.0));
    InstallUserCenter(nullptr);
    g_center.reset();
    return 0;
}
