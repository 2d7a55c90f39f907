// The data service's goods download beside a bare libcurl loop fetching the same answers and pictures in
// the same run. zvsandbox serves the demo shop on 127.0.0.1; the first 1,000 items of its goods list are
// the work. Each iteration of the service downloads every item (its answer, then its pictures and video
// previews into digest-named files) and stores the goods with its picture, SKU and video rows in a new
// goods store of the member, one transaction per goods, as the synchronisation does. The baseline posts
// the same signed item requests and fetches the same picture addresses with one reused libcurl handle,
// keeping the bodies in memory. The ratio service / bare loop is printed at the end; the target is at
// most 1.5: converting and storing must not dominate the network.

#include "Network/NetworkController.h"
#include "Network/ZopAppConfig.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/AppPathes.h"
#include "common/NetworkCfg.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "platform/AnsiCodec.h"
#include "support/SandboxProcess.h"

#include <QDir>
#include <QTemporaryDir>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kItems = 1000;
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

// The stand-in, the logged-in member and the data service, set up once for the whole run.
struct SSetup : SSandboxMember {
    std::vector<SItemWork> work;
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

void StartUp() {
    SSetup& setup = Setup();
    StartSandboxMember(setup, "bench_download", kAppKey, kAppSecret, kSeller, kSellerPassword);
    QString message;

    // The work: the first items of the shop's list, with the addresses of their pictures.
    std::vector<ZopItemIdRecord> items;
    int32_t total = 0;
    QString code;
    setup.webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), items, total, code, message);
    Check(setup.webKiss->IsSuccessCode(code) && items.size() >= kItems, "the goods list");
    items.resize(kItems);
    for (const ZopItemIdRecord& entry : items) {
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

void ShutDown() { StopSandboxMember(Setup()); }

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

void BM_DataServiceDownload(benchmark::State& state) {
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
BENCHMARK(BM_DataServiceDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

size_t KeepBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The same requests and picture fetches with one libcurl handle and nothing else.
void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const std::string gateway = GetNetworkCfg()->ZOPServer.ServerUrl.toStdString();
    const QString itemMethod = GetNetworkCfg()->ZOPServer.ZOPItemGet;
    CURL* curl = curl_easy_init();
    Check(curl != nullptr, "curl_easy_init");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    size_t fetched = 0;
    for (auto _ : state) {
        fetched = 0;
        for (const SItemWork& one : setup.work) {
            ZopParamMap params;
            controller.AddSystemParams(itemMethod, params);
            params.Set(QStringLiteral("fields"), CNetworkController::ItemDownloadFields());
            params.Set(QStringLiteral("num_iid"), one.numIid);
            params.Set(QStringLiteral("nick"), kSeller);
            params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
            const QByteArray request = platform::ToAnsi(params.BuildQuery());
            body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.constData());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.size()));
            Check(curl_easy_perform(curl) == CURLE_OK && body.find("item_get_response") != std::string::npos,
                  "a bare item request");
            for (const std::string& url : one.pictureUrls) {
                body.clear();
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
                Check(curl_easy_perform(curl) == CURLE_OK && !body.empty(), "a bare picture fetch");
            }
            ++fetched;
        }
    }
    curl_easy_cleanup(curl);
    Check(fetched == kItems, "the fetched items");
}
BENCHMARK(BM_Baseline_BareCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, "bench_download", StartUp, ShutDown, "BM_DataServiceDownload");
}
