// The goods download beside a bare libcurl loop fetching the same answers and pictures in the same run.
// zvsandbox serves a shop of 1,000 generated items with nine to eleven main pictures each (and their
// property pictures and video previews) on 127.0.0.1.
//
// - BM_DownloadRun: the goods download as the seller starts it for all positions: the shop categories,
//   the three goods lists, then every goods fetched (its answer, its pictures hashed in memory and written
//   once under their digest) and stored in batches with a savepoint each, into a new goods store of the
//   member in every iteration. The fixed pauses of the run are 0.
// - BM_DataServiceDownload: the data service's item download with a transaction per goods, as before.
// - BM_Baseline_BareCurlLoop: the same list pages, signed item requests and picture addresses with one
//   reused libcurl handle, keeping the bodies in memory.
// - BM_Baseline_CurlFilesBatchCommits: the fair floor. The bare loop's requests, and what the run must
//   keep of them, done the simplest way: each picture's digest taken and its bytes written once under it
//   into the member's picture folder, each goods' answer and picture names as plain rows in the member's
//   own goods store (same settings as the store's connection), a savepoint per goods and a commit per
//   batch of as many goods as the run's batches hold.
//
// Both ratios are printed at the end: against the bare loop (target at most 1.5: converting and storing
// must not dominate the network) and against the fair floor. The three cases compared run 45 repetitions
// each, the data service's download, shown only, 15: the download writes 10,000 picture files a
// repetition and slows in spells, and at 30 the median over the bare loop of one run in five still fell
// 0.06 from the others.

#include "Network/NetworkController.h"
#include "Network/ZopAppConfig.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/AppPathes.h"
#include "common/DateTime.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/ServiceHooks.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/GoodsBatchStore.h"
#include "goodssync/SyncPauses.h"
#include "platform/AnsiCodec.h"
#include "support/SandboxProcess.h"

#include <QDir>

#include "bench/support/BareCurl.h"
#include "bench/support/BenchRun.h"
#include "bench/support/FloorStore.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t kItems = 1000;
constexpr int kComparedRepetitions = 3 * kComparisonRepetitions;
const QString kSeller = QStringLiteral("demoseller");
const QString kSellerPassword = QStringLiteral("demo1234");
const QString kAppKey = QStringLiteral("BENCH_DOWNLOAD_KEY");
const QString kAppSecret = QStringLiteral("{BE4C0000111122223333444455556666}");

void Check(bool ok, const char* what) { CheckBenchStep("bench_download", ok, what); }

// One item of the work: its numeric id and the picture addresses its download fetches.
struct SItemWork {
    int64_t numIid = 0;
    std::vector<std::string> pictureUrls;
};

// One page of a goods list, as the run asks for it.
struct SListPage {
    int32_t position = 0;
    int32_t pageNo = 1;
};

// The stand-in, the logged-in member and the data service, set up once for the whole run.
struct SSetup : SSandboxMember {
    std::vector<SListPage> pages;
    std::vector<SItemWork> work;
};

constexpr CTime kListFrom = 0;
constexpr CTime kListTo = 4102444800;

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

void StartUp() {
    SSetup& setup = Setup();
    StartSandboxMember(
        setup, "bench_download", kAppKey, kAppSecret, kSeller, kSellerPassword, [](test::SandboxProcess& sandbox) {
            sandbox.ControlPost(
                "/__control/shop",
                {{"nick", kSeller.toStdString()}, {"items", int(kItems)}, {"seed", {{"main_pictures", {9, 11}}}}});
        });
    // The run's session check and pauses: nothing to wait for here.
    InstallSessionValidator([] { return true; });
    SetSyncPauses({0, 0});
    QString message;

    // The work: the goods of the three lists, each once, with the addresses of their pictures.
    std::set<int64_t> seen;
    for (const int32_t position : {1, 2, 3}) {
        std::vector<ZopItemIdRecord> items;
        int32_t total = 0;
        QString code;
        setup.webKiss->GetGoodsList(QString(), QString(), position, kListFrom, kListTo, QString(), items, total, code,
                                    message);
        Check(setup.webKiss->IsSuccessCode(code), "a goods list");
        for (int32_t page = 1; page == 1 || (page - 1) * 999 < total; ++page)
            setup.pages.push_back({position, page});
        for (const ZopItemIdRecord& entry : items) {
            if (!seen.insert(entry.num_iid).second)
                continue;
            ZopItem item;
            setup.webKiss->Controller().GetItem(QString(), entry.num_iid, false, item, code, message);
            Check(setup.webKiss->IsSuccessCode(code), "reading an item");
            SItemWork one;
            one.numIid = entry.num_iid;
            for (const ZopItemImage& image : item.images)
                if (!image.url.isEmpty())
                    one.pictureUrls.push_back(image.url.toStdString());
            for (const ZopItemVideo& video : item.videos)
                if (!video.previewurl.isEmpty())
                    one.pictureUrls.push_back(video.previewurl.toStdString());
            setup.work.push_back(std::move(one));
        }
    }
    Check(setup.work.size() == kItems, "the shop's goods");
    size_t pictures = 0;
    for (const SItemWork& one : setup.work)
        pictures += one.pictureUrls.size();
    std::printf("bench_download: %zu goods, %.1f pictures each, %zu list pages\n", setup.work.size(),
                double(pictures) / double(setup.work.size()), setup.pages.size());
}

void ShutDown() {
    InstallSessionValidator({});
    StopSandboxMember(Setup());
}

void StoreGoods(CUserDB& store, const QString& groupId, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos) {
    store.BeginTransaction();
    store.InsertGoods(groupId, goods);
    for (SPicUnit& picture : pictures) {
        picture.GoodsId = goods.ClientId;
        store.UpdateOrInsertPicUnit(picture);
    }
    for (SSkuUnit& sku : skus) {
        sku.GoodsId = goods.ClientId;
        store.UpdateOrInsertSkuUnit(sku);
    }
    for (SVideoUnit& video : videos) {
        video.GoodsId = goods.ClientId;
        store.UpdateOrInsertVideoUnit(video);
    }
    store.CommitTransaction();
}

void BM_DownloadRun(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    int32_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        CDownloadRun run(*setup.user, *setup.webKiss, *setup.webKiss);
        run.Criteria.TimeFrom = kListFrom;
        run.Criteria.TimeTo = kListTo;
        run.PrepareDownload();
        state.ResumeTiming();
        run.DownloadGoods();
        stored = run.Succeeded;
        Check(run.Failed == 0, "the download run's goods");
    }
    Check(stored >= int32_t(kItems), "the stored goods");
}
BENCHMARK(BM_DownloadRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kComparedRepetitions));

void BM_DataServiceDownload(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        CUserDB& store = *setup.user->GetUserDB();
        const QString stock = store.GetSpecialGroupId(2);
        state.ResumeTiming();
        stored = 0;
        for (const SItemWork& one : setup.work) {
            SGoodsRecord goods;
            std::vector<SPicUnit> pictures;
            std::vector<SSkuUnit> skus;
            std::vector<SVideoUnit> videos;
            QString title, code, message;
            setup.webKiss->DownloadGoods(QString(), one.numIid, goods, pictures, skus, videos, title, code, message,
                                         false);
            Check(setup.webKiss->IsSuccessCode(code), "a download");
            StoreGoods(store, stock, goods, pictures, skus, videos);
            ++stored;
        }
    }
    Check(stored == kItems, "the stored goods");
}
BENCHMARK(BM_DataServiceDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

// The run's list pages and item requests, signed and posted with the bare handle: what both baselines send.
struct SBareRequests {
    CURL* curl = nullptr;
    std::string& body;
    CNetworkController& controller = Setup().webKiss->Controller();
    const std::string gateway = GetNetworkCfg()->ZOPServer.ServerUrl.toStdString();
    const QString itemMethod = GetNetworkCfg()->ZOPServer.ZOPItemGet;
    const QString listMethod = GetNetworkCfg()->ZOPServer.ZOPItemsDownload;
    const QString dateFormat = GetNetworkCfg()->AuctionWSServer.DateTimeFormat;

    void ListPages() {
        for (const SListPage& page : Setup().pages) {
            static const char* const kStatus[] = {"", "onsale", "instock", "irregular"};
            ZopParamMap params;
            params.Set(QStringLiteral("approve_status"), QString::fromLatin1(kStatus[page.position]));
            params.Set(QStringLiteral("start_date"), FormatTime(dateFormat, kListFrom));
            params.Set(QStringLiteral("end_date"), FormatTime(dateFormat, kListTo));
            params.Set(QStringLiteral("page_no"), page.pageNo);
            params.Set(QStringLiteral("page_size"), 999);
            PostSigned("bench_download", curl, controller, gateway, listMethod, params, body, "items_download_response",
                       "a bare list page");
        }
    }
    void Item(int64_t numIid) {
        ZopParamMap params;
        params.Set(QStringLiteral("fields"), CNetworkController::ItemDownloadFields());
        params.Set(QStringLiteral("num_iid"), numIid);
        params.Set(QStringLiteral("nick"), kSeller);
        PostSigned("bench_download", curl, controller, gateway, itemMethod, params, body, "item_get_response",
                   "a bare item request");
    }
};

// The same requests and picture fetches with one libcurl handle and nothing else.
void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    std::string body;
    SBareRequests requests{BareCurl("bench_download", body), body};
    size_t fetched = 0;
    for (auto _ : state) {
        fetched = 0;
        requests.ListPages();
        for (const SItemWork& one : setup.work) {
            requests.Item(one.numIid);
            for (const std::string& url : one.pictureUrls)
                FetchBare("bench_download", requests.curl, url, body);
            ++fetched;
        }
    }
    curl_easy_cleanup(requests.curl);
    Check(fetched == kItems, "the fetched items");
}
BENCHMARK(BM_Baseline_BareCurlLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kComparedRepetitions));

// The fair floor's store: plain rows in the member's goods store, with the store's connection settings.
class CDownloadFloorStore {
public:
    explicit CDownloadFloorStore(const QString& path)
        : m_store("bench_download", path,
                  "PRAGMA synchronous = FULL; PRAGMA cache_size = 65536; PRAGMA journal_mode = PERSIST;") {
        m_store.Exec("CREATE TABLE IF NOT EXISTS FloorGoods (NumberId INTEGER PRIMARY KEY, Answer TEXT)");
        m_store.Exec("CREATE TABLE IF NOT EXISTS FloorPictures (NumberId INTEGER, Position INTEGER, Name TEXT)");
        m_goods = m_store.Prepare("INSERT INTO FloorGoods (NumberId, Answer) VALUES (?, ?)");
        m_picture = m_store.Prepare("INSERT INTO FloorPictures (NumberId, Position, Name) VALUES (?, ?, ?)");
    }
    ~CDownloadFloorStore() {
        if (m_inBatch > 0)
            m_store.Exec("COMMIT");
    }

    // One goods, whole or not at all, in the open batch; the batch commits once it holds its count.
    void StoreGoods(int64_t numberId, const std::string& answer, const std::vector<std::string>& pictureNames) {
        if (m_inBatch == 0)
            m_store.Exec("BEGIN IMMEDIATE");
        m_store.Exec("SAVEPOINT goods");
        sqlite3_bind_int64(m_goods, 1, numberId);
        sqlite3_bind_text(m_goods, 2, answer.data(), int(answer.size()), SQLITE_TRANSIENT);
        m_store.Step(m_goods);
        for (size_t i = 0; i < pictureNames.size(); ++i) {
            sqlite3_bind_int64(m_picture, 1, numberId);
            sqlite3_bind_int64(m_picture, 2, int64_t(i));
            sqlite3_bind_text(m_picture, 3, pictureNames[i].data(), int(pictureNames[i].size()), SQLITE_TRANSIENT);
            m_store.Step(m_picture);
        }
        m_store.Exec("RELEASE goods");
        if (++m_inBatch >= CGoodsBatchStore::kBatchGoods) {
            m_store.Exec("COMMIT");
            m_inBatch = 0;
        }
    }

private:
    CFloorConnection m_store;
    sqlite3_stmt* m_goods = nullptr;
    sqlite3_stmt* m_picture = nullptr;
    int32_t m_inBatch = 0;
};

// A picture's bytes written once under their digest, as a new file in one go.
std::string WritePictureOnce(const QString& nick, const std::string& bytes) {
    const QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    const QString name = Md5Hex(data);
    const QByteArray path = QFile::encodeName(GetGoodsPictureFile(nick, name));
    const int file = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file >= 0) {
        Check(::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size()), "a floor picture file");
        ::close(file);
    }
    return name.toStdString();
}

// The fair floor: the bare loop's requests, each picture stored once under its digest, each goods' rows
// in the member's store with a savepoint of its own and a commit per batch.
void BM_Baseline_CurlFilesBatchCommits(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    std::string body;
    std::string answer;
    SBareRequests requests{BareCurl("bench_download", body), body};
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        auto store = std::make_unique<CDownloadFloorStore>(setup.user->GetUserDB()->GetDatabasePath());
        state.ResumeTiming();
        stored = 0;
        requests.ListPages();
        for (const SItemWork& one : setup.work) {
            requests.Item(one.numIid);
            answer.swap(body);
            std::vector<std::string> names;
            for (const std::string& url : one.pictureUrls) {
                FetchBare("bench_download", requests.curl, url, body);
                names.push_back(WritePictureOnce(kSeller, body));
            }
            store->StoreGoods(one.numIid, answer, names);
            ++stored;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    curl_easy_cleanup(requests.curl);
    Check(stored == kItems, "the floor's goods");
}
BENCHMARK(BM_Baseline_CurlFilesBatchCommits)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kComparedRepetitions));

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, "bench_download", StartUp, ShutDown, "BM_DownloadRun", "BM_DownloadRun",
                                 "BM_Baseline_CurlFilesBatchCommits");
}
