// The picture move beside a bare libcurl loop doing the same network work in the same run. zvsandbox
// serves a shop of 200 items on 127.0.0.1 and, as another web site ("localhost"), their description
// pictures: five a goods, three of its own and two that every goods shows, 20 KiB each.
//
// - BM_PictureMove: the move of the 200 goods into a new picture map and goods store of the member in
//   every iteration: each picture fetched, hashed and uploaded once (the shared two by the first goods,
//   found again through the picture map by the others), each description rewritten, published and stored.
// - BM_Baseline_BareCurlLoop: one reused libcurl handle fetching the same pictures (the shared two once),
//   posting each to the picture space as a signed multipart upload, and posting a signed item update with
//   the new description of every goods. Its requests are the move's own: the same upload fields and
//   titles, and the whole item as the move publishes it (the goods read back from a store, the description
//   in the form the description parser writes). The first move checks that its item updates carry what
//   the loop would post for them, parameter by parameter.
// - BM_Baseline_CurlJournalledMove: the fair floor, the bare loop's requests with the durable writes the
//   move must make: before each upload and each item update its intent row, after an upload the picture
//   map's row and the row's close, after an update the goods' description with the row's close.
//
// The ratios move / bare loop and move / fair floor are printed at the end; the target is at most 1.5.

#include "Network/NetworkController.h"
#include "Network/ZopParamMap.h"
#include "app/core/UserCenter.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/AppPathes.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "database/PicturesDB.h"
#include "database/UserDB.h"
#include "goodssync/PictureMove.h"
#include "platform/AnsiCodec.h"

#include "bench/support/BareCurl.h"
#include "bench/support/FloorStore.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
    std::vector<SGoodsRecord> stored;                // the same as a store gives them back to the move
    std::vector<std::vector<std::string>> pictures;  // the addresses each goods shows, in the move's order
    bool compared = false;                           // the move's item updates were checked against the loop's
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

// A new goods store and picture map of the member holding the shop's goods, as every move starts from;
// the goods' rows.
std::vector<int64_t> FreshStoreWithGoods() {
    SSetup& setup = Setup();
    RestartMemberStores(*setup.user, kSeller);
    CUserDB& store = *setup.user->GetUserDB();
    const QString group = store.GetSpecialGroupId(6);
    std::vector<int64_t> rows;
    for (SGoodsRecord goods : setup.goods)
        rows.push_back(store.InsertGoods(group, goods));
    return rows;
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
        // In the form the move writes back, so that replacing the addresses gives the move's text.
        CDescPictureHtml document;
        Check(document.Write(description), "a description");
        goods.Description = document.BodyHtml();
        setup.goods.push_back(goods);
        // The move takes a goods' pictures in the order of their addresses, and numbers their titles so.
        std::sort(addresses.begin(), addresses.end());
        setup.pictures.push_back(addresses);
    }
    // The goods as the move reads them from its store.
    const std::vector<int64_t> rows = FreshStoreWithGoods();
    CUserDB& store = *setup.user->GetUserDB();
    std::map<int64_t, SGoodsRecord> records;
    store.GetGoodsDetailsInfoEx(rows, records);
    for (const int64_t row : rows)
        setup.stored.push_back(records.at(row));
}

// The signed item update the move posts for a goods whose pictures went to these copies.
ZopParamMap ItemUpdate(CNetworkController& controller, const SGoodsRecord& stored,
                       const std::vector<std::string>& addresses, const std::map<std::string, std::string>& copies) {
    SGoodsRecord goods = stored;
    for (const std::string& address : addresses)
        goods.Description.replace(QString::fromStdString(address), QString::fromStdString(copies.at(address)));
    ZopItem item;
    ConvertGoodsToItem(goods, item);
    ZopParamMap params;
    controller.AddSystemParams(GetNetworkCfg()->ZOPServer.ZOPItemUpdate, params);
    CNetworkController::BuildItemParams(item, params);
    params.Set(QStringLiteral("is_replace_sku"), true);
    params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
    return params;
}

// The first move's item updates against what the loop posts for the same goods and copies: every
// parameter but the clock's and the signature over it.
void CompareItemUpdates(SSetup& setup) {
    CNetworkController& controller = setup.webKiss->Controller();
    const nlohmann::json log = setup.sandbox.Requests();
    const nlohmann::json& list = log.is_array() ? log : log.value("requests", nlohmann::json::array());
    std::map<std::string, nlohmann::json> updates;  // num_iid → the parameters of the move's update of it
    for (const nlohmann::json& request : list) {
        const auto found = request.find("params");
        if (found == request.end() || !found->is_object())
            continue;
        if (found->value("method", std::string()) == "zanvel.item.vip.update")
            updates[found->value("num_iid", std::string())] = *found;
    }
    // The log keeps only its latest entries: the later goods' updates.
    Check(updates.size() >= kGoods / 4, "the move's item updates in the request log");
    size_t compared = 0;
    for (size_t i = 0; i < kGoods; ++i) {
        const auto found = updates.find(std::to_string(setup.stored[i].NumberId));
        if (found == updates.end())
            continue;
        ++compared;
        std::map<std::string, std::string> copies;
        for (const std::string& address : setup.pictures[i]) {
            SPictureRecord row;
            Check(setup.user->GetPicturesDB()->GetPicFromOldpath(QString::fromStdString(address), row),
                  "a moved picture's copy");
            copies[address] = row.newpath.toStdString();
        }
        const ZopParamMap loop = ItemUpdate(controller, setup.stored[i], setup.pictures[i], copies);
        const nlohmann::json& sent = found->second;
        Check(sent.size() == loop.GetEntries().size(), "the parameters of an item update");
        for (const auto& [name, value] : loop.GetEntries()) {
            if (name == u"timestamp" || name == u"sign")
                continue;
            const std::string key = name.toStdString();
            if (!sent.contains(key) || sent[key] != value.ToString().toStdString()) {
                std::fprintf(stderr, "bench_picmove: the item update's %s differs\n", key.c_str());
                Check(false, "an item update as the move posts it");
            }
        }
    }
    Check(compared == updates.size(), "the move's updates of the shop's goods");
}

void ShutDown() {
    InstallSessionValidator({});
    StopSandboxMember(Setup());
}

void BM_PictureMove(benchmark::State& state) {
    SSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<int64_t> rows = FreshStoreWithGoods();
        CPictureMove engine(*setup.user, *setup.webKiss);
        engine.Init(rows, uint64_t(1) << 40, uint64_t(1) << 40, 0, kSeller);
        if (!setup.compared)
            setup.sandbox.ClearRequests();
        state.ResumeTiming();
        engine.MoveAll(0);
        state.PauseTiming();
        const SPicMoveResult result = engine.GetMoveResult();
        Check(result.MovedRowIds.size() == kGoods, "the moved goods");
        Check(engine.TakeProgress().State == PicMoveFinished, "the move's end");
        if (!setup.compared) {
            CompareItemUpdates(setup);
            setup.compared = true;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PictureMove)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The durable writes of the fair floor, with the simplest statements: before each picture upload and
// each item update its intent row in the goods store; after an upload the picture map's row (its own file)
// and the close of the row; after an update the goods' new description with the close of its row.
class CMoveFloorWrites {
public:
    explicit CMoveFloorWrites(ILoginedUser& user)
        : m_goods("bench_picmove", user.GetUserDB()->GetDatabasePath(),
                  "PRAGMA synchronous = FULL; PRAGMA cache_size = 65536; PRAGMA journal_mode = PERSIST;"),
          m_pictures("bench_picmove", CAppPathes::instance().GetUserFolder(kSeller) + QStringLiteral("Pictures.db"),
                     "PRAGMA synchronous = EXTRA; PRAGMA cache_size = 65536;") {
        m_picture = m_pictures.Prepare(
            "REPLACE INTO pictures (oldpath, newpath, picmd5, usedtimes, modifydate) VALUES (?, ?, ?, 1, ?)");
        m_description = m_goods.Prepare("UPDATE Goods SET Description = ? WHERE ClientId = ?");
    }

    int64_t BeforeUpload(const std::string& address) { return m_goods.WriteIntent(address, m_spaceUpload); }
    void AfterUpload(int64_t intent, const std::string& address, const std::string& copy, const std::string& md5) {
        static const char kDay[] = "2026-06-15";
        sqlite3_bind_text(m_picture, 1, address.data(), int(address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_picture, 2, copy.data(), int(copy.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_picture, 3, md5.data(), int(md5.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_picture, 4, kDay, -1, SQLITE_STATIC);
        m_pictures.Step(m_picture);
        m_goods.Exec("BEGIN");
        m_goods.SettleIntent(intent);
        m_goods.Exec("COMMIT");
    }
    int64_t BeforeUpdate(const QString& clientId) { return m_goods.WriteIntent(clientId.toStdString(), m_itemUpdate); }
    void AfterUpdate(int64_t intent, const QString& clientId, const QString& description) {
        const QByteArray text = description.toUtf8();
        const QByteArray id = clientId.toUtf8();
        m_goods.Exec("BEGIN");
        m_goods.SettleIntent(intent);
        sqlite3_bind_text(m_description, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_description, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        m_goods.Step(m_description);
        m_goods.Exec("COMMIT");
    }

private:
    const QString m_spaceUpload = QStringLiteral("space.upload");
    const QString m_itemUpdate = QStringLiteral("item.update");
    CFloorConnection m_goods;
    CFloorConnection m_pictures;
    sqlite3_stmt* m_picture = nullptr;
    sqlite3_stmt* m_description = nullptr;
};

// The move's requests with one reused libcurl handle; with `writes`, the floor's durable writes around them.
void MoveLoop(CURL* curl, std::string& body, CMoveFloorWrites* writes, size_t& updated) {
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    updated = 0;
    std::map<std::string, std::string> uploaded;  // address → its copy in the space
    for (size_t i = 0; i < setup.stored.size(); ++i) {
        const QString name = picmove::ShortName(setup.stored[i].Title);
        int32_t n = 0;
        for (const std::string& address : setup.pictures[i]) {
            ++n;
            if (uploaded.count(address))
                continue;
            FetchBare("bench_picmove", curl, address, body);
            const std::string picture = body;
            // The fields of the move's upload: the multipart system fields (no session_uid, no
            // lang), the category, the file's name and the numbered title.
            ZopParamMap system;
            controller.AddSystemParams(cfg->ZOPServer.ZOPPictureUpLoad, system);
            ZopParamMap params;
            for (const auto& [field, value] : system.GetEntries())
                if (field != u"session_uid" && field != u"lang")
                    params[field] = value;
            params.Set(QStringLiteral("picture_category_id"), int64_t(0));
            params.Set(QStringLiteral("image_input_title"), QStringLiteral("picmove.bin"));
            params.Set(QStringLiteral("title"), name + u'_' + QString::number(n));
            params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
            curl_mime* form = curl_mime_init(curl);
            for (const auto& [field, value] : params.GetEntries()) {
                curl_mimepart* part = curl_mime_addpart(form);
                curl_mime_name(part, field.toUtf8().constData());
                const QByteArray bytes = value.ToString().toUtf8();
                curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
            }
            curl_mimepart* file = curl_mime_addpart(form);
            curl_mime_name(file, "img");
            curl_mime_filename(file, "picmove.bin");
            curl_mime_data(file, picture.data(), picture.size());
            const int64_t intent = writes ? writes->BeforeUpload(address) : 0;
            body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            Check(curl_easy_perform(curl) == CURLE_OK, "a bare upload");
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
            curl_mime_free(form);
            const size_t at = body.find("\"picture_path\":\"");
            Check(at != std::string::npos, "a bare upload's answer");
            const size_t from = at + 16;
            const std::string copy = body.substr(from, body.find('"', from) - from);
            uploaded.emplace(address, copy);
            if (writes)
                writes->AfterUpload(intent, address, copy,
                                    Md5Hex(QByteArray(picture.data(), qsizetype(picture.size()))).toStdString());
        }
        const ZopParamMap update = ItemUpdate(controller, setup.stored[i], setup.pictures[i], uploaded);
        const int64_t intent = writes ? writes->BeforeUpdate(setup.stored[i].ClientId) : 0;
        PostBare("bench_picmove", curl, gateway, update, body, "item_vip_update_response", "a bare item update");
        if (writes)
            writes->AfterUpdate(intent, setup.stored[i].ClientId, update.Value(QStringLiteral("desc")));
        ++updated;
    }
}

void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    std::string body;
    CURL* curl = BareCurl("bench_picmove", body);
    size_t updated = 0;
    for (auto _ : state)
        MoveLoop(curl, body, nullptr, updated);
    curl_easy_cleanup(curl);
    Check(updated == kGoods, "the updated goods");
}
BENCHMARK(BM_Baseline_BareCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The fair floor: the bare loop's requests with the durable writes the move must make, on the goods store
// and picture map of a fresh member folder with the goods in it, as the move's own iterations start from.
void BM_Baseline_CurlJournalledMove(benchmark::State& state) {
    SSetup& setup = Setup();
    std::string body;
    CURL* curl = BareCurl("bench_picmove", body);
    size_t updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshStoreWithGoods();
        auto writes = std::make_unique<CMoveFloorWrites>(*setup.user);
        state.ResumeTiming();
        MoveLoop(curl, body, writes.get(), updated);
        state.PauseTiming();
        writes.reset();
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    Check(updated == kGoods, "the floor's updated goods");
}
BENCHMARK(BM_Baseline_CurlJournalledMove)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, "bench_picmove", StartUp, ShutDown, "BM_PictureMove", "BM_PictureMove",
                                 "BM_Baseline_CurlJournalledMove");
}
