// The goods editor beside what it costs at least, in the same run:
// (a) the editor to its first frame on a goods with 30 pictures and 400 SKUs (built, shown and painted
//     once), against a bare QDialog with as many widgets of each kind as the editor has, filled from the
//     same goods, picture and SKU rows read by the SQLite C API, shown and painted the same way. Target:
//     at most 2. Then 50 editors opened and closed: the resident memory grown over them (target: under
//     10 MB).
// (b) 1,000 Saves of the goods core (the row read again and checked, then written in its transaction)
//     against the same reads and the same UPDATE by the C API, a transaction each, with the store's
//     PRAGMAs. Target: at most 1.5.
// (c) the description tab and an animated picture, below.
// Both sides work on one member store on a memory file system when there is one, without the page
// scrambler (its cost is measured in bench_sqlite).

#include "app/core/DescInsertText.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/DescWebViews.h"
#include "app/widgets/PictureEx.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "goodseditor/GoodsSave.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "bench/support/BenchMember.h"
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

using bench::Check;

constexpr int kPictures = 30;
constexpr int kSkus = 400;
constexpr int kSaves = 1000;
constexpr int kOpens = 50;
const QString kMember = QStringLiteral("editorbench");
const QString kPassword = QStringLiteral("bench-pass-2");

std::unique_ptr<CUserCenter> g_center;
QString g_clientId;
int64_t g_rssGrowth = -1;

// The member with its data open and the one goods, with its pictures and SKUs.
ILoginedUser* Member() {
    static ILoginedUser* member = [] {
        ILoginedUser* user = LogInBenchMember(g_center, kMember, kPassword);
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
    Check(sqlite3_exec(db, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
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

// ---- (c) the description: its tab against a bare embedded browser, and an animated picture -----------
// The description tab's first showing (a description of 200 KB with 30 pictures loaded into the design
// view) against a bare QWebEngineView given the same document; a GIF of 100 frames into the picture
// control against its frames read by QImageReader. Targets: at most 1.5 each. Then 20 description tabs
// opened and closed with their embedded browsers: the resident memory grown (target: under 30 MB).

constexpr int kDescPictures = 30;
constexpr int kDescBytes = 200 * 1024;
constexpr int kGifFrames = 100;
constexpr int kDescOpens = 20;
int64_t g_descRssGrowth = -1;

const QString& DescPicturesFolder() {
    static const ownfolder::COwnFolder folder = MemoryTempDir(QStringLiteral("bench_goodseditor_pictures"));
    static const QString path = folder.Path();
    return path;
}

// A description of about 200 KB: paragraphs of Chinese text with 30 local pictures among them.
const QString& BenchDescription() {
    static const QString description = [] {
        QString html;
        int picture = 0;
        while (html.size() * 2 < kDescBytes) {
            html += QStringLiteral(
                "<p><font color=\"#c0392b\"><b>夏季新款</b></font> 雪纺碎花连衣裙，轻薄透气，收腰显瘦，"
                "适合通勤和度假。面料柔软亲肤，做工精细。</p>");
            if (picture < kDescPictures && html.size() % 7 == 0) {
                const QString file = DescPicturesFolder() + QStringLiteral("/p%1.png").arg(picture);
                if (!QFile::exists(file)) {
                    QImage image(320, 240, QImage::Format_RGB32);
                    image.fill(QColor::fromHsv(picture * 12, 160, 200));
                    image.save(file, "PNG");
                }
                html += QStringLiteral("<p><img src=\"%1\" alt=\"细节%2\"></p>")
                            .arg(LocalPictureAddress(file))
                            .arg(picture);
                ++picture;
            }
        }
        for (; picture < kDescPictures; ++picture) {
            const QString file = DescPicturesFolder() + QStringLiteral("/p%1.png").arg(picture);
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(picture * 12, 160, 200));
            image.save(file, "PNG");
            html += QStringLiteral("<p><img src=\"%1\"></p>").arg(LocalPictureAddress(file));
        }
        return html;
    }();
    return description;
}

void WaitMs(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// One description tab made, shown with the description loaded, and closed.
void ShowDescriptionTab() {
    QWidget window;
    window.resize(900, 650);
    auto* layout = new QVBoxLayout(&window);
    auto* text = new CDescriptionText(&window);
    auto* page = new CEditGoodsDescPage(*text, &window);
    layout->addWidget(page);
    SEditorGoods goods;
    goods.Records.emplace_back();
    goods.Records.back().Description = BenchDescription();
    page->LoadGoods(goods);
    window.show();
    page->PageEntered();
    Check(page->View() && page->View()->WaitLoaded(30000), "description loaded");
    Check(!window.grab().isNull(), "description frame");
}

void BM_DescriptionTabFirstShow(benchmark::State& state) {
    for (auto _ : state)
        ShowDescriptionTab();
}
BENCHMARK(BM_DescriptionTabFirstShow)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_Baseline_BareWebViewFirstShow(benchmark::State& state) {
    const QByteArray document = (QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                                "charset=gb2312\" /></head><body>") +
                                 BenchDescription() + QStringLiteral("</body></html>"))
                                    .toUtf8();
    for (auto _ : state) {
        QWebEngineView view;
        view.resize(900, 650);
        bool loaded = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
        view.setContent(document, QStringLiteral("text/html;charset=utf-8"), QUrl(QStringLiteral("file:///")));
        view.show();
        for (int waited = 0; !loaded && waited < 30000; waited += 2)
            WaitMs(2);
        Check(loaded, "bare view loaded");
        Check(!view.grab().isNull(), "bare view frame");
    }
}
BENCHMARK(BM_Baseline_BareWebViewFirstShow)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_DescriptionTabsOpenClose20(benchmark::State& state) {
    for (auto _ : state) {
        ShowDescriptionTab();  // the module and the browser's processes once, before counting
        const int64_t before = ResidentBytes();
        for (int i = 0; i < kDescOpens; ++i)
            ShowDescriptionTab();
        WaitMs(200);
        g_descRssGrowth = std::max(g_descRssGrowth, ResidentBytes() - before);
    }
}
BENCHMARK(BM_DescriptionTabsOpenClose20)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// A GIF of 100 frames of 200 x 150, each a full image of one colour.
const QByteArray& HundredFrameGif() {
    static const QByteArray gif = [] {
        const auto word = [](int value) { return QByteArray(1, char(value & 0xFF)) + QByteArray(1, char(value >> 8)); };
        QByteArray data("GIF89a");
        data += word(200) + word(150) + char(0xF7) + char(0) + char(0);
        for (int i = 0; i < 256; ++i)
            data += char(i) + QByteArray(1, char(255 - i)) + QByteArray(1, char(i / 2));
        for (int frame = 0; frame < kGifFrames; ++frame) {
            data += QByteArray("\x21\xF9\x04\x04", 4) + word(5) + char(0) + char(0);
            data += char(0x2C) + word(0) + word(0) + word(200) + word(150) + char(0);
            // 8-bit codes as 9-bit LZW with a clear code before every 254 pixels, so no code table grows
            data += char(8);
            QByteArray codes;
            uint32_t buffer = 0;
            int bits = 0;
            const auto put = [&](int code) {
                buffer |= uint32_t(code) << bits;
                bits += 9;
                while (bits >= 8) {
                    codes += char(buffer & 0xFF);
                    buffer >>= 8;
                    bits -= 8;
                }
            };
            const int pixels = 200 * 150;
            for (int p = 0; p < pixels; ++p) {
                if (p % 254 == 0)
                    put(256);
                put(frame * 2 % 256);
            }
            put(257);
            if (bits > 0)
                codes += char(buffer & 0xFF);
            for (int at = 0; at < codes.size(); at += 255) {
                const QByteArray block = codes.mid(at, 255);
                data += char(block.size()) + block;
            }
            data += char(0);
        }
        data += char(0x3B);
        return data;
    }();
    return gif;
}

void BM_GifIntoPictureControl(benchmark::State& state) {
    CPictureEx control;
    for (auto _ : state) {
        Check(control.LoadFromMemory(HundredFrameGif()), "gif loaded");
        Check(control.FrameCount() == kGifFrames, "gif frames");
        control.UnLoad();
    }
}
BENCHMARK(BM_GifIntoPictureControl)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void BM_Baseline_GifFramesByImageReader(benchmark::State& state) {
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(HundredFrameGif());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        int frames = 0;
        for (QImage image = reader.read(); !image.isNull(); image = reader.read())
            ++frames;
        Check(frames == kGifFrames, "reader frames");
    }
}
BENCHMARK(BM_Baseline_GifFramesByImageReader)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The description's embedded browser: no GPU offscreen, and its own sandbox cannot start as root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_goodseditor"));
    CUserDB::BuildGoodsColumnBinders();
    Member();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nThe editor's widgets, as many of each kind in the bare dialog:");
    for (const auto& [kind, count] : EditorWidgetCounts())
        std::printf(" %s %d", kind.c_str(), count);
    std::printf("\nEach case as a multiple of its baseline:\n");
    reporter.PrintRatio("BM_EditorFirstFrame", "BM_Baseline_BareDialogFirstFrame", " (target: at most 2)");
    reporter.PrintRatio("BM_Save1000", "BM_Baseline_RawSave1000", " (target: at most 1.5)");
    reporter.PrintRatio("BM_DescriptionTabFirstShow", "BM_Baseline_BareWebViewFirstShow", " (target: at most 1.5)");
    reporter.PrintRatio("BM_GifIntoPictureControl", "BM_Baseline_GifFramesByImageReader", " (target: at most 1.5)");
    if (g_descRssGrowth >= 0)
        std::printf("Resident memory grown over %d description tabs opened and closed: %.1f MB (target: under 30 MB)\n",
                    kDescOpens, double(g_descRssGrowth) / (1024.0 * 1024.0));
    if (g_rssGrowth >= 0)
        std::printf("Resident memory grown over %d editors opened and closed: %.1f MB (target: under 10 MB)\n", kOpens,
                    double(g_rssGrowth) / (1024.0 * 1024.0));
    StopBenchMember(g_center);
    return 0;
}
