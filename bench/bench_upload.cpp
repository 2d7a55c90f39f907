// The goods upload beside a bare libcurl loop sending the same signed requests in the same run. zvsandbox
// on 127.0.0.1 takes 1,000 new goods of the member, each with one main picture of its own in the
// member's picture folder.
//
// - BM_UploadRun: the upload run as the dialog starts it over the goods marked for upload: the digests and
//   the duplicate check, then each goods published (the add, its main picture sent as a file) and its
//   outcome stored, from a copy of the prepared member folder in every iteration. The pacing of the
//   upload is 0.
// - BM_UploadRunInLargeShop: the same upload of the same 1,000 goods in a shop of 16,000 goods, the other
//   15,000 in the same group and not marked for upload. Both print the time a goods takes (`time_a_goods`),
//   and the end of the run their ratio: an upload costs the same per goods however big the shop is.
// - BM_Baseline_BareCurlLoop: the gateway requests one upload run made (the adds, the picture uploads
//   with their files and the look-ups of the items made), signed again and posted with one reused libcurl
//   handle; the pictures from memory, nothing read and nothing stored.
// - BM_Baseline_CurlFileTwoCommits: the fair floor. The same requests with the same handle, each picture
//   read from its file by libcurl, and the commits every goods needs, with the simplest statements on
//   the member's own store (same settings as the store's connection): its ids as soon as the add answered,
//   then its outcome (its picture stored as sent, the goods in the warehouse group with its upload mark
//   cleared, and its digest), then the item as the look-up read it back (its title and modification
//   time); before each request that changes the marketplace its row in the member's intent table,
//   committed on its own, and deleted in the commit that stores the request's outcome.
//
// Both ratios are printed at the end: against the bare loop (what the network alone costs), and against
// the fair floor, whose target is at most 1.3: digests, reads and the store's guards must not add much
// to what the upload has to do anyway.

#include "Network/NetworkController.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "common/FileUtils.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/ServiceHooks.h"
#include "database/UserDB.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/UploadRun.h"
#include "support/SandboxProcess.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include "bench/support/BenchRun.h"
#include "bench/support/FloorStore.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kGoods = 1000;
// The large shop's goods, the uploaded ones among them.
constexpr int kLargeShopGoods = 16000;
const QString kSeller = QStringLiteral("demoseller");
const QString kSellerPassword = QStringLiteral("demo1234");
const QString kAppKey = QStringLiteral("BENCH_UPLOAD_KEY");
const QString kAppSecret = QStringLiteral("{BE4C0000777788889999AAAABBBBCCCC}");

void Check(bool ok, const char* what) { CheckBenchStep("bench_upload", ok, what); }

// One gateway request of an upload run as the stand-in logged it, to be sent again.
struct SRequest {
    QString method;
    std::vector<std::pair<QString, QString>> params;  // every one but the system parameters
    std::string fileField;                            // the file part of a picture upload; empty without
    std::string fileName;
    QByteArray fileBytes;
};

struct SSetup : SSandboxMember {
    QString prepared;           // the member folder with the goods marked for upload, copied back every iteration
    QString preparedLargeShop;  // the same with the goods of the large shop beside them
    std::vector<QByteArray> pictures;   // the goods' main pictures, in goods order
    std::vector<QString> pictureFiles;  // their files in the member's picture folder, in goods order
    std::vector<int64_t> rowIds;        // the goods' rows, in goods order
    std::vector<QString> pictureIds;    // the goods' main picture rows, in goods order
    std::vector<SRequest> requests;     // what one upload run sent
};

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

// A small PNG whose pixels depend on n, so that every goods has a picture of its own content.
QByteArray PictureOf(int n) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(n & 0xFF, (n >> 8) & 0xFF, 0x80));
    image.setPixelColor(n % 16, (n / 16) % 16, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool CopyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QStringLiteral("/") + entry.fileName();
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The member's folder as it was prepared: the goods marked for upload, none published; `prepared` is one of
// the setup's prepared folders.
void RestorePreparedMember(const QString& prepared) {
    SSetup& setup = Setup();
    setup.user->CloseUserData();
    const QString folder = CAppPathes::instance().GetUserFolder(kSeller);
    Check(ownfolder::RemoveTree(folder), "removing the member folder");
    Check(CopyFolder(prepared, folder), "restoring the member folder");
    setup.user->OpenUserData();
}

// The shop as every repetition of either case starts from: the 20 generated items and none of the items
// earlier runs added, so that a case run later does not face a bigger shop. Pictures earlier runs put in
// the picture space stay, as the bare loop's replayed adds name them.
void ResetShop() { Setup().sandbox.ControlPost("/__control/shop", {{"nick", kSeller.toStdString()}, {"items", 20}}); }

// The 1,000 goods: one shop item's record as new goods under their own titles, each with its own main
// picture as a local file, marked for upload.
void PrepareGoods() {
    SSetup& setup = Setup();
    CUserDB& store = *setup.user->GetUserDB();
    std::vector<ZopItemIdRecord> items;
    int32_t total = 0;
    QString code, message;
    setup.webKiss->GetGoodsList(QString(), QString(), 1, 0, 4102444800, QString(), items, total, code, message);
    Check(setup.webKiss->IsSuccessCode(code) && !items.empty(), "the goods list");
    SGoodsRecord model;
    std::vector<SPicUnit> modelPictures;
    std::vector<SSkuUnit> skus;
    std::vector<SVideoUnit> videos;
    QString title;
    setup.webKiss->DownloadGoods(QString(), items[0].num_iid, model, modelPictures, skus, videos, title, code, message,
                                 false);
    Check(setup.webKiss->IsSuccessCode(code), "the model goods");

    const QString stock = store.GetSpecialGroupId(goodsgroup::kStockGroup);
    std::vector<int64_t> rowIds;
    store.BeginTransaction();
    for (int i = 0; i < kGoods; ++i) {
        SGoodsRecord goods = model;
        goods.ClientId.clear();
        goods.ServerId.clear();
        goods.NumberId = 0;
        goods.ApproveStatus = -2;
        goods.Title = QStringLiteral("基准 上传 宝贝 %1").arg(i);
        goods.Description = QStringLiteral("<p>基准 上传 %1</p>").arg(i);
        rowIds.push_back(store.InsertGoods(stock, goods));

        const QByteArray bytes = PictureOf(i);
        setup.pictures.push_back(bytes);
        SPicUnit picture;
        picture.GoodsId = goods.ClientId;
        picture.PicClientId = NewUuidText();
        picture.Type = 0;
        picture.PicIndex = 0;
        picture.Name = Md5Hex(bytes);
        picture.ImgStatus = 2;
        QFile file(GetGoodsPictureFile(kSeller, picture.Name));
        Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "writing a picture");
        setup.pictureFiles.push_back(file.fileName());
        setup.pictureIds.push_back(picture.PicClientId);
        store.UpdateOrInsertPicUnit(picture);
    }
    store.CommitTransaction();
    store.SetGoodsSyncStatus(rowIds, 1);
    setup.rowIds = rowIds;
}

// The goods of the large shop beside the ones to upload: in the same group, not marked for upload.
void AddGoodsKeptInStock() {
    CUserDB& store = *Setup().user->GetUserDB();
    const QString stock = store.GetSpecialGroupId(goodsgroup::kStockGroup);
    store.BeginTransaction();
    for (int i = kGoods; i < kLargeShopGoods; ++i) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("基准 库存 宝贝 %1").arg(i);
        goods.Description = QStringLiteral("<p>基准 库存 %1</p>").arg(i);
        goods.AuctionType = QStringLiteral("b");
        goods.Quantity = 1 + i % 50;
        goods.Price = 10 + i * 0.01;
        store.InsertGoods(stock, goods);
    }
    store.CommitTransaction();
}

std::unique_ptr<CUploadRun> MakeRun() {
    SSetup& setup = Setup();
    std::vector<int64_t> rowIds;
    setup.user->GetToUploadGoods(rowIds);
    std::vector<SGoodsUploadStruct> records;
    setup.user->GetGoodsUploadStruct(rowIds, records);
    Check(records.size() == size_t(kGoods), "the goods to upload");
    return std::make_unique<CUploadRun>(*setup.user, *setup.webKiss, records);
}

const SUploadSpace kSpace{0, 0, 100 << 20, 100 << 20};

// The gateway requests of the upload run just made, from the stand-in's log.
void RecordRequests() {
    SSetup& setup = Setup();
    static const std::set<std::string> kSystem = {"sign",   "timestamp", "session", "api_key",    "v",
                                                  "format", "method",    "lang",    "session_uid"};
    const nlohmann::json log = setup.sandbox.Requests();
    const nlohmann::json& list = log.is_array() ? log : log.value("requests", nlohmann::json::array());
    size_t picture = 0;
    for (const nlohmann::json& entry : list) {
        const nlohmann::json params = entry.value("params", nlohmann::json::object());
        if (!params.is_object() || !params.contains("method"))
            continue;
        SRequest request;
        request.method = QString::fromStdString(params["method"].get<std::string>());
        for (const auto& [name, value] : params.items())
            if (!kSystem.count(name) && value.is_string())
                request.params.emplace_back(QString::fromStdString(name),
                                            QString::fromStdString(value.get<std::string>()));
        if (const auto files = entry.find("files"); files != entry.end() && files->is_array() && !files->empty()) {
            Check(picture < setup.pictures.size(), "a picture for every picture upload");
            request.fileField = (*files)[0].value("field", std::string("image"));
            request.fileName = (*files)[0].value("filename", std::string("picture.png"));
            request.fileBytes = setup.pictures[picture++];
        }
        setup.requests.push_back(std::move(request));
    }
    Check(picture == setup.pictures.size(), "one picture upload per goods");
}

void StartUp() {
    SSetup& setup = Setup();
    StartSandboxMember(setup, "bench_upload", kAppKey, kAppSecret, kSeller, kSellerPassword,
                       [](test::SandboxProcess& sandbox) {
                           sandbox.ControlPost("/__control/shop", {{"nick", kSeller.toStdString()}, {"items", 20}});
                       });
    // The upload's pacing: the sleeps would be all there is to measure.
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->AuctionWSServer.UploadMinDelay = 0;
    cfg->AuctionWSServer.PublishCallDelay = 0;
    holder.Reset(cfg);
    InstallSessionValidator([] { return true; });
    SetSyncPauses({0, 0});
    SUserInfo info = setup.user->GetUserInfo();
    info.PicCount = 5;
    info.SkuPicCount = 5;
    setup.user->SetUserInfo(info);

    PrepareGoods();
    setup.user->CloseUserData();
    setup.prepared = CAppPathes::instance().GetUserFolder(kSeller) + QStringLiteral("../prepared-member");
    Check(CopyFolder(CAppPathes::instance().GetUserFolder(kSeller), setup.prepared), "keeping the prepared member");
    setup.user->OpenUserData();
    AddGoodsKeptInStock();
    setup.user->CloseUserData();
    setup.preparedLargeShop = CAppPathes::instance().GetUserFolder(kSeller) + QStringLiteral("../prepared-large-shop");
    Check(CopyFolder(CAppPathes::instance().GetUserFolder(kSeller), setup.preparedLargeShop),
          "keeping the prepared large shop");
    RestorePreparedMember(setup.prepared);

    // One run whose requests the bare loop sends again.
    setup.sandbox.ClearRequests();
    auto run = MakeRun();
    run->Run(kSpace);
    if (run->Uploaded() != kGoods && !run->RowTexts().empty())
        std::fprintf(stderr, "bench_upload: %d of %d uploaded; the first row: %s\n", run->Uploaded(), kGoods,
                     run->RowTexts()[0].toUtf8().constData());
    Check(run->Uploaded() == kGoods, "the first upload run");
    RecordRequests();
    std::printf("bench_upload: %d goods, %zu gateway requests a run\n", kGoods, setup.requests.size());
}

void ShutDown() {
    InstallSessionValidator({});
    StopSandboxMember(Setup());
}

void UploadFrom(benchmark::State& state, const QString& prepared) {
    int32_t uploaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetShop();
        RestorePreparedMember(prepared);
        auto run = MakeRun();
        state.ResumeTiming();
        run->Run(kSpace);
        uploaded = run->Uploaded();
        Check(run->Failed() == 0, "the upload run's goods");
    }
    Check(uploaded == kGoods, "the uploaded goods");
    // Seconds a goods, of the wall time (the case uses real time).
    state.counters["time_a_goods"] =
        benchmark::Counter(kGoods, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UploadRun(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    UploadFrom(state, Setup().prepared);
}
BENCHMARK(BM_UploadRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kWideComparisonRepetitions));

void BM_UploadRunInLargeShop(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    UploadFrom(state, Setup().preparedLargeShop);
}
BENCHMARK(BM_UploadRunInLargeShop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kComparisonRepetitions));

size_t KeepBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The same requests with one libcurl handle and nothing else: signed again, the picture uploads as
// multipart forms with their files.
void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const std::string gateway = GetNetworkCfg()->ZOPServer.ServerUrl.toStdString();
    CURL* curl = curl_easy_init();
    Check(curl != nullptr, "curl_easy_init");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
    size_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetShop();
        state.ResumeTiming();
        sent = 0;
        for (const SRequest& request : setup.requests) {
            ZopParamMap params;
            controller.AddSystemParams(request.method, params);
            for (const auto& [name, value] : request.params)
                params.Set(name, value);
            params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
            body.clear();
            curl_mime* form = nullptr;
            QByteArray query;
            if (request.fileField.empty()) {
                query = params.BuildQuery().toLatin1();
                curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, query.constData());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(query.size()));
            } else {
                form = curl_mime_init(curl);
                for (const auto& [name, value] : params.GetEntries()) {
                    curl_mimepart* part = curl_mime_addpart(form);
                    curl_mime_name(part, name.toUtf8().constData());
                    const QByteArray text = value.ToString().toUtf8();
                    curl_mime_data(part, text.constData(), size_t(text.size()));
                }
                curl_mimepart* file = curl_mime_addpart(form);
                curl_mime_name(file, request.fileField.c_str());
                curl_mime_filename(file, request.fileName.c_str());
                curl_mime_data(file, request.fileBytes.constData(), size_t(request.fileBytes.size()));
                curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            }
            const bool ok = curl_easy_perform(curl) == CURLE_OK && body.find("error_response") == std::string::npos;
            if (form)
                curl_mime_free(form);
            if (!ok)
                std::fprintf(stderr, "bench_upload: %s answered %s\n", request.method.toUtf8().constData(),
                             body.c_str());
            Check(ok, "a bare request");
            ++sent;
        }
    }
    curl_easy_cleanup(curl);
    Check(sent == setup.requests.size(), "the sent requests");
}
BENCHMARK(BM_Baseline_BareCurlLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kWideComparisonRepetitions));

// The fair floor's store: a plain connection to the member's goods store with the settings the store's
// own connection uses, and the simplest statements for the two commits of a goods.
class CFloorStore {
public:
    CFloorStore(const QString& path, const QString& warehouseGroupId)
        : m_store("bench_upload", path,
                  "PRAGMA synchronous = FULL; PRAGMA cache_size = 65536; PRAGMA journal_mode = PERSIST;"),
          m_warehouse(warehouseGroupId.toStdString()) {
        m_ids = m_store.Prepare("UPDATE Goods SET ServerId = ?, NumberId = ? WHERE rowid = ?");
        m_pictureSent =
            m_store.Prepare("UPDATE PicUnit SET PicServerId = ?, Url = '', ImgStatus = 1 WHERE PicClientId = ?");
        m_outcome = m_store.Prepare(
            "UPDATE Goods SET LastModifyTime = ?, UploadFailedMsg = '', UploadStatus = 100, GoodsGroupId = ?, "
            "SyncStatus = 0 WHERE rowid = ?");
        m_digest =
            m_store.Prepare("REPLACE INTO UniqueGoodsRecord (NumberId, ServerId, md5, UpdateTime) VALUES (?, ?, ?, ?)");
        m_copy = m_store.Prepare("UPDATE Goods SET Title = ?, LastModifyTime = ? WHERE rowid = ?");
    }

    // The intent row of a request, committed before it is sent.
    int64_t WriteIntent(int64_t rowId, const QString& method) {
        return m_store.WriteIntent(std::to_string(rowId), method);
    }
    // The first commit: the ids of the item the add made, with the close of the add's row.
    void CommitIds(int64_t rowId, const std::string& serverId, int64_t numberId, int64_t intent) {
        m_store.Exec("BEGIN");
        m_store.SettleIntent(intent);
        sqlite3_bind_text(m_ids, 1, serverId.data(), int(serverId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_ids, 2, numberId);
        sqlite3_bind_int64(m_ids, 3, rowId);
        m_store.Step(m_ids);
        m_store.Exec("COMMIT");
    }
    // The second: the picture as sent and the outcome with the digest of the goods' content, with the close
    // of the upload's row.
    void CommitOutcome(int64_t rowId, const std::string& pictureRow, const std::string& pictureServerId,
                       const std::string& serverId, int64_t numberId, const std::string& modified,
                       const std::string& md5, int64_t intent) {
        m_store.Exec("BEGIN");
        m_store.SettleIntent(intent);
        sqlite3_bind_text(m_pictureSent, 1, pictureServerId.data(), int(pictureServerId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_pictureSent, 2, pictureRow.data(), int(pictureRow.size()), SQLITE_TRANSIENT);
        m_store.Step(m_pictureSent);
        CheckBenchStep("bench_upload", m_store.Changes() == 1, "storing the picture as sent");
        sqlite3_bind_text(m_outcome, 1, modified.data(), int(modified.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_outcome, 2, m_warehouse.data(), int(m_warehouse.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_outcome, 3, rowId);
        m_store.Step(m_outcome);
        static const char kTime[] = "2026-01-01 00:00:00";
        sqlite3_bind_int64(m_digest, 1, numberId);
        sqlite3_bind_text(m_digest, 2, serverId.data(), int(serverId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_digest, 3, md5.data(), int(md5.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_digest, 4, kTime, -1, SQLITE_STATIC);
        m_store.Step(m_digest);
        m_store.Exec("COMMIT");
    }

    // The third: the item as the look-up after the upload read it, the goods' local copy.
    void CommitCopy(int64_t rowId, const std::string& title, const std::string& modified) {
        m_store.Exec("BEGIN");
        sqlite3_bind_text(m_copy, 1, title.data(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_copy, 2, modified.data(), int(modified.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_copy, 3, rowId);
        m_store.Step(m_copy);
        m_store.Exec("COMMIT");
    }

private:
    CFloorConnection m_store;
    const std::string m_warehouse;  // the group an uploaded goods waits in, not on sale
    sqlite3_stmt* m_ids = nullptr;
    sqlite3_stmt* m_pictureSent = nullptr;
    sqlite3_stmt* m_outcome = nullptr;
    sqlite3_stmt* m_digest = nullptr;
    sqlite3_stmt* m_copy = nullptr;
};

// A text value of the answer ("key":"value"), empty when absent: the floor reads what it stores from the
// answer as the run does, with the least work.
std::string AnswerText(const std::string& body, const char* key) {
    const std::string quoted = std::string("\"") + key + "\":\"";
    const size_t at = body.find(quoted);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + quoted.size();
    const size_t to = body.find('"', from);
    return to == std::string::npos ? std::string() : body.substr(from, to - from);
}

int64_t AnswerNumber(const std::string& body, const char* key) {
    const std::string quoted = std::string("\"") + key + "\":";
    const size_t at = body.find(quoted);
    return at == std::string::npos ? 0 : std::strtoll(body.c_str() + at + quoted.size(), nullptr, 10);
}

// The fair floor: the same requests as the bare loop, each picture read from its file, and per goods the
// commit of its ids once the add answered, the commit of its outcome with a digest after its picture
// upload and the commit of the copy its look-up read back. A goods' requests are those up to and
// including its picture upload, and the look-up after it.
void BM_Baseline_CurlFileTwoCommits(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const std::string gateway = GetNetworkCfg()->ZOPServer.ServerUrl.toStdString();
    std::vector<QByteArray> files;
    for (const QString& file : setup.pictureFiles)
        files.push_back(QFile::encodeName(file));
    std::vector<std::string> pictureRows;
    for (const QString& id : setup.pictureIds)
        pictureRows.push_back(id.toStdString());
    CURL* curl = curl_easy_init();
    Check(curl != nullptr, "curl_easy_init");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
    size_t goodsDone = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetShop();
        RestorePreparedMember(setup.prepared);
        CUserDB& member = *setup.user->GetUserDB();
        auto store = std::make_unique<CFloorStore>(member.GetDatabasePath(),
                                                   member.GetSpecialGroupId(goodsgroup::kOnlineStorageGroup));
        state.ResumeTiming();
        goodsDone = 0;
        std::string serverId;
        int64_t numberId = 0;
        std::string modified;
        for (const SRequest& request : setup.requests) {
            ZopParamMap params;
            controller.AddSystemParams(request.method, params);
            for (const auto& [name, value] : request.params)
                params.Set(name, value);
            params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
            body.clear();
            curl_mime* form = nullptr;
            QByteArray query;
            const bool withFile = !request.fileField.empty();
            if (!withFile) {
                query = params.BuildQuery().toLatin1();
                curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, query.constData());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(query.size()));
            } else {
                Check(goodsDone < files.size(), "a picture file for every picture upload");
                form = curl_mime_init(curl);
                for (const auto& [name, value] : params.GetEntries()) {
                    curl_mimepart* part = curl_mime_addpart(form);
                    curl_mime_name(part, name.toUtf8().constData());
                    const QByteArray text = value.ToString().toUtf8();
                    curl_mime_data(part, text.constData(), size_t(text.size()));
                }
                curl_mimepart* file = curl_mime_addpart(form);
                curl_mime_name(file, request.fileField.c_str());
                Check(curl_mime_filedata(file, files[goodsDone].constData()) == CURLE_OK, "the picture file");
                curl_mime_filename(file, request.fileName.c_str());
                curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            }
            // The look-up after a goods' outcome changes nothing: it has no intent row.
            const bool readBack = request.method == QStringLiteral("zanvel.item.get");
            const int64_t intent = readBack ? 0 : store->WriteIntent(setup.rowIds[goodsDone], request.method);
            const bool ok = curl_easy_perform(curl) == CURLE_OK && body.find("error_response") == std::string::npos;
            if (form)
                curl_mime_free(form);
            Check(ok, "a floor request");
            if (readBack) {
                Check(goodsDone > 0, "a look-up after a goods' outcome");
                store->CommitCopy(setup.rowIds[goodsDone - 1], AnswerText(body, "title"), AnswerText(body, "modified"));
                continue;
            }
            if (numberId == 0 && (numberId = AnswerNumber(body, "num_iid")) != 0) {
                serverId = AnswerText(body, "iid");
                modified = AnswerText(body, "modified");
                store->CommitIds(setup.rowIds[goodsDone], serverId, numberId, intent);
            }
            if (withFile) {
                // The goods' last request: its outcome, with the digest of what was sent.
                const QByteArray md5 = Md5Hex(query.isEmpty() ? request.fileBytes : query).toLatin1();
                store->CommitOutcome(setup.rowIds[goodsDone], pictureRows[goodsDone],
                                     std::to_string(AnswerNumber(body, "id")), serverId, numberId, modified,
                                     md5.toStdString(), intent);
                ++goodsDone;
                numberId = 0;
            }
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    Check(goodsDone == setup.rowIds.size(), "the floor's goods");
}
BENCHMARK(BM_Baseline_CurlFileTwoCommits)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions(kWideComparisonRepetitions));

}  // namespace

int main(int argc, char** argv) {
    // The large shop's upload against the small one's: the same 1,000 goods uploaded, so the ratio is that
    // of the time a goods takes.
    return RunBareCurlComparison(
        argc, argv, "bench_upload", StartUp, ShutDown, "BM_UploadRun",
        {{"BM_UploadRun", "BM_Baseline_CurlFileTwoCommits"}, {"BM_UploadRunInLargeShop", "BM_UploadRun"}});
}
