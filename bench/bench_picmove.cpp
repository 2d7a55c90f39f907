// The picture move beside a bare libcurl loop doing the same network work in the same run. zvsandbox
// serves a shop of 200 items on 127.0.0.1 and, as another web site ("localhost"), their description
// pictures: five a goods, three of its own and two that every goods shows, 20 KiB each.
//
// - BM_PictureMove: the move of the 200 goods into a new picture map and goods store of the member in
//   every iteration: each picture fetched, hashed and uploaded once (the shared two by the first goods,
//   found again through the picture map by the others), each description rewritten, published and stored.
// - BM_Baseline_BareCurlLoop: one reused libcurl handle fetching the same pictures (the shared two once),
//   posting each to the picture space as a signed multipart upload, and posting a signed item update with
//   the new description of every goods.
//
// The ratio move / bare loop is printed at the end; the target is at most 1.5.

#include "Network/NetworkController.h"
#include "Network/ZopParamMap.h"
#include "app/core/UserCenter.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "database/UserDB.h"
#include "goodssync/PictureMove.h"
#include "platform/AnsiCodec.h"

#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kGoods = 200;
const QString kSeller = QStringLiteral("demoseller");
const QString kSellerPassword = QStringLiteral("demo1234");
const QString kAppKey = QStringLiteral("BENCH_PICMOVE_KEY");
const QString kAppSecret = QStringLiteral("{BE4C0000111122223333444455557777}");

void Check(bool ok, const char* what) { CheckBenchStep("bench_picmove", ok, what); }

struct SSetup : SSandboxMember {
    std::string site;                                // the other web site's picture folder
    std::vector<SGoodsRecord> goods;                 // the shop's goods with their descriptions
    std::vector<std::vector<std::string>> pictures;  // the addresses each goods shows
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

void StartUp() {
    SSetup& setup = Setup();
    StartSandboxMember(
        setup, "bench_picmove", kAppKey, kAppSecret, kSeller, kSellerPassword, [](test::SandboxProcess& sandbox) {
            sandbox.ControlPost("/__control/shop", {{"nick", kSeller.toStdString()}, {"items", int(kGoods)}});
            // Room for every repetition's uploads.
            sandbox.ControlPost(
                "/__control/picture-space",
                {{"nick", kSeller.toStdString()}, {"capacity", int64_t(1) << 40}, {"left", int64_t(1) << 40}});
        });
    InstallSessionValidator([] { return true; });
    setup.site = "http://localhost:" + std::to_string(setup.sandbox.Port()) + "/website/gen/";
    std::vector<ZopItemIdRecord> items;
    QString code, message;
    for (const int32_t position : {1, 2, 3}) {
        std::vector<ZopItemIdRecord> listed;
        int32_t total = 0;
        setup.webKiss->GetGoodsList(QString(), QString(), position, 0, 4102444800, QString(), listed, total, code,
                                    message);
        Check(setup.webKiss->IsSuccessCode(code), "a goods list");
        items.insert(items.end(), listed.begin(), listed.end());
    }
    Check(items.size() >= kGoods, "the shop's goods");
    for (size_t i = 0; i < kGoods; ++i) {
        SGoodsRecord goods;
        std::vector<SPicUnit> pictures;
        std::vector<SSkuUnit> skus;
        std::vector<SVideoUnit> videos;
        QString title;
        setup.webKiss->DownloadGoods(QString(), items[i].num_iid, goods, pictures, skus, videos, title, code, message,
                                     false);
        Check(setup.webKiss->IsSuccessCode(code), "a goods download");
        std::vector<std::string> addresses;
        for (int k = 0; k < 3; ++k)
            addresses.push_back(setup.site + std::to_string(i) + "-" + std::to_string(k) + ".jpg");
        addresses.push_back(setup.site + "shared-1.jpg");
        addresses.push_back(setup.site + "shared-2.jpg");
        QString description = QStringLiteral("<p>宝贝描述</p>");
        for (const std::string& address : addresses)
            description += QStringLiteral("<p><img src=\"%1\"></p>").arg(QString::fromStdString(address));
        goods.Description = description;
        setup.goods.push_back(goods);
        setup.pictures.push_back(addresses);
    }
}

void ShutDown() {
    InstallSessionValidator({});
    StopSandboxMember(Setup());
}

void BM_PictureMove(benchmark::State& state) {
    SSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        CUserDB& store = *setup.user->GetUserDB();
        const QString group = store.GetSpecialGroupId(6);
        std::vector<int64_t> rows;
        for (SGoodsRecord goods : setup.goods)
            rows.push_back(store.InsertGoods(group, goods));
        CPictureMove engine(*setup.user, *setup.webKiss);
        engine.Init(rows, uint64_t(1) << 40, uint64_t(1) << 40, 0, kSeller);
        state.ResumeTiming();
        engine.MoveAll(0);
        const SPicMoveResult result = engine.GetMoveResult();
        Check(result.MovedRowIds.size() == kGoods, "the moved goods");
        Check(engine.TakeProgress().State == PicMoveFinished, "the move's end");
    }
}
BENCHMARK(BM_PictureMove)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

size_t KeepBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    CURL* curl = curl_easy_init();
    Check(curl != nullptr, "curl_easy_init");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    size_t updated = 0;
    for (auto _ : state) {
        updated = 0;
        std::map<std::string, std::string> uploaded;  // address → its copy in the space
        for (size_t i = 0; i < setup.goods.size(); ++i) {
            QString description = setup.goods[i].Description;
            for (const std::string& address : setup.pictures[i]) {
                auto copy = uploaded.find(address);
                if (copy == uploaded.end()) {
                    body.clear();
                    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
                    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
                    Check(curl_easy_perform(curl) == CURLE_OK && !body.empty(), "a bare picture fetch");
                    const std::string picture = body;
                    ZopParamMap params;
                    controller.AddSystemParams(cfg->ZOPServer.ZOPPictureUpLoad, params);
                    params.Set(QStringLiteral("picture_category_id"), int64_t(0));
                    params.Set(QStringLiteral("image_input_title"), QStringLiteral("picture.jpg"));
                    params.Set(QStringLiteral("title"), QStringLiteral("picture"));
                    params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
                    curl_mime* form = curl_mime_init(curl);
                    for (const auto& [name, value] : params.GetEntries()) {
                        curl_mimepart* part = curl_mime_addpart(form);
                        curl_mime_name(part, name.toUtf8().constData());
                        const QByteArray bytes = value.ToString().toUtf8();
                        curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
                    }
                    curl_mimepart* file = curl_mime_addpart(form);
                    curl_mime_name(file, "img");
                    curl_mime_filename(file, "picture.jpg");
                    curl_mime_data(file, picture.data(), picture.size());
                    body.clear();
                    curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
                    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
                    Check(curl_easy_perform(curl) == CURLE_OK, "a bare upload");
                    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
                    curl_mime_free(form);
                    const size_t at = body.find("\"picture_path\":\"");
                    Check(at != std::string::npos, "a bare upload's answer");
                    const size_t from = at + 16;
                    copy = uploaded.emplace(address, body.substr(from, body.find('"', from) - from)).first;
                }
                description.replace(QString::fromStdString(address), QString::fromStdString(copy->second));
            }
            ZopParamMap params;
            controller.AddSystemParams(cfg->ZOPServer.ZOPItemUpdate, params);
            params.Set(QStringLiteral("num_iid"), setup.goods[i].NumberId);
            params.Set(QStringLiteral("desc"), description);
            params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
            const QByteArray request = platform::ToAnsi(params.BuildQuery());
            body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.constData());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.size()));
            Check(curl_easy_perform(curl) == CURLE_OK && body.find("item_vip_update_response") != std::string::npos,
                  "a bare item update");
            ++updated;
        }
    }
    curl_easy_cleanup(curl);
    Check(updated == kGoods, "the updated goods");
}
BENCHMARK(BM_Baseline_BareCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, "bench_picmove", StartUp, ShutDown, "BM_PictureMove");
}
