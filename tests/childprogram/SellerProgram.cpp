#include "SellerProgram.h"

#include "Network/ZopAppConfig.h"
#include "app/core/AppNotifier.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/UploadRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <utility>

namespace test {

// A failed ASSERT only returns from this function, leaving the previous settings in force, so the
// caller has to check for a fatal failure before going on.
void UseStandIn(const SStandInSettings& settings) {
    httplib::Client control("127.0.0.1", settings.port);
    const httplib::Result ini = control.Get("/__control/network-ini");
    ASSERT_TRUE(ini && ini->status == 200) << "no network settings from the stand-in";
    const QString path = GetNetworkIniPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini->body.data(), qint64(ini->body.size()));
    // Closing writes out the buffered bytes, so that LoadFromFile below reads the whole text.
    file.close();
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    holder.LoadFromFile(path);
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = settings.networkType;
    cfg->AuctionWSServer.DownloadMinDelay = 0;
    cfg->AuctionWSServer.UploadMinDelay = 0;
    cfg->AuctionWSServer.PublishCallDelay = 0;
    if (settings.timeoutMs > 0) {
        cfg->HttpOption.ConnectTimeout = settings.timeoutMs;
        cfg->HttpOption.SendTimeout = settings.timeoutMs;
        cfg->HttpOption.RecvTimeout = settings.timeoutMs;
        // This setting is text and a thousandth of timeoutMs, cut by integer division: 2500 gives
        // "2", and a value below 1000 gives "0".
        cfg->CommunicateMode.ZVQM_Timeout = QString::number(settings.timeoutMs / 1000);
    }
    holder.Reset(cfg);
    auto* app = new CZopAppConfig();
    app->ZopApp.AppKey = settings.appKey;
    app->ZopApp.AppSecret = settings.appSecret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
}

CSellerProgram::CSellerProgram(QString nick, QString password)
    : m_nick(std::move(nick)), m_password(std::move(password)) {}

// The hooks are cleared in the body because the members are destroyed only after it; the session
// validator captures this and uses webKiss, and the other two hooks hold plain pointers to objects
// owned here.
CSellerProgram::~CSellerProgram() {
    SetSyncSleeper({});
    InstallSessionValidator({});
    InstallWebKiss(nullptr);
    InstallUserCenter(nullptr);
}

// The order matters: the login needs the user centre, the group rows need the opened data, and the
// validation at the end needs webKiss. A failed ASSERT leaves the later steps undone.
void CSellerProgram::Start() {
    CAppPathes::instance().MakeSureAppFolders();
    m_center = std::make_unique<CUserCenter>();
    InstallUserCenter(m_center.get());
    m_center->SaveUserPassword(m_nick, m_password, false);
    int32_t error = -1;
    user = m_center->Login(m_nick, m_password, true, error);
    ASSERT_TRUE(user != nullptr) << error;
    user->OpenUserData();
    // This is a copy, so the edits below reach the user only through SetUserInfo.
    SUserInfo info = user->GetUserInfo();
    info.UserName = m_nick;
    info.PicCount = 5;
    info.SkuPicCount = 5;
    user->SetUserInfo(info);
    // A new member store may lack the Error group and the Dustbin; the program's first start made them.
    for (uint32_t kind : {goodsgroup::kErrorGroup, goodsgroup::kDustbinGroup}) {
        // A lacking group shows itself by GetGroup answering with a group of another id; one that
        // exists is not inserted again.
        SGoodsGroupRow row;
        row.Id = Store().GetSpecialGroupId(kind);
        row.Flags = goodsgroup::kProtected;
        if (user->GetGroup(row.Id)->GetId() != row.Id)
            Store().InserGroup(row);
    }
    // The rows above went straight into the store, so the user's groups are read again to take
    // them in.
    user->ReloadGoodsGroups();

    CMainThreadCallWnd::instance().Create();
    CAppNotifier::Instance();
    webKiss = std::make_unique<CWebKiss>();
    InstallWebKiss(webKiss.get());
    // The lambda looks up webKiss and the member's name at each call, so it may run only while
    // this object lives. ValidateUser's 0 becomes true.
    InstallSessionValidator(
        [this] { return webKiss->ValidateUser(m_nick, m_password, QString(), false, nullptr) == 0; });
    // A sleeper that returns at once removes the waits between sync steps.
    SetSyncSleeper([](uint32_t) {});
    QString message;
    ASSERT_EQ(webKiss->ValidateUser(m_nick, m_password, QString(), false, &message), 0) << ToText(message);
}

// user is null until the login in Start has succeeded, so neither this nor Trades may be called
// earlier.
CUserDB& CSellerProgram::Store() { return *user->GetUserDB(); }

CTradeDB& CSellerProgram::Trades() { return *user->GetTradeDB(); }

// EXPECT is used because ASSERT cannot return a value: after a failed download the caller still
// gets whatever was filled in.
SDownloadedGoods DownloadItem(CSellerProgram& program, int64_t numIid) {
    SDownloadedGoods d;
    QString title, code, message;
    program.webKiss->DownloadGoods(QString(), numIid, d.goods, d.pictures, d.skus, d.videos, title, code, message,
                                   false);
    EXPECT_EQ(code, QStringLiteral("1000")) << ToText(message);
    return d;
}

// The goods row goes in first, because the other rows take their GoodsId from its ClientId. The
// caller's records are changed in place, and AddEditedGoods goes on using them afterwards.
int64_t StoreRows(CSellerProgram& program, SDownloadedGoods& downloaded) {
    CUserDB& store = program.Store();
    const int64_t rowId = store.InsertGoods(store.GetSpecialGroupId(goodsgroup::kStockGroup), downloaded.goods);
    for (SPicUnit& picture : downloaded.pictures) {
        picture.GoodsId = downloaded.goods.ClientId;
        store.UpdateOrInsertPicUnit(picture);
    }
    for (SSkuUnit& sku : downloaded.skus) {
        sku.GoodsId = downloaded.goods.ClientId;
        store.UpdateOrInsertSkuUnit(sku);
    }
    for (SVideoUnit& video : downloaded.videos) {
        video.GoodsId = downloaded.goods.ClientId;
        store.UpdateOrInsertVideoUnit(video);
    }
    return rowId;
}

// shape runs after the ids and the status are reset, so it may override them, and before anything
// is stored, so what it sets is in the inserted row.
int64_t AddNewGoods(CSellerProgram& program, int64_t numIid, const std::function<void(SGoodsRecord&)>& shape) {
    SDownloadedGoods d = DownloadItem(program, numIid);
    d.goods.ServerId.clear();
    d.goods.NumberId = 0;
    d.goods.ApproveStatus = -2;
    shape(d.goods);
    for (SPicUnit& p : d.pictures) {
        p.ImgStatus = 2;
        p.PicServerId.clear();
    }
    for (SVideoUnit& v : d.videos) {
        v.VideoStatus = 2;
        v.VideoServerId = 0;
    }
    return StoreRows(program, d);
}

// The total and the result code are dropped, so a caller has only the message and the list itself
// to judge a listing by.
std::vector<ZopItemIdRecord> ListShop(CSellerProgram& program, QString& message) {
    std::vector<ZopItemIdRecord> shop;
    int32_t total = 0;
    QString code;
    program.webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), shop, total, code, message);
    return shop;
}

// The score is pictures + 2 * property pictures + 3 * videos: 5 pictures, 2 of them with a
// non-zero Type, and 1 video give 5 + 4 + 3 = 12, more than 11 plain pictures. On a tie the
// earlier item stays. An empty shop also gives 0, which is then no valid position.
size_t RichestItem(CSellerProgram& program, const std::vector<ZopItemIdRecord>& shop) {
    size_t richest = 0;
    size_t best = 0;
    for (size_t i = 0; i < shop.size(); ++i) {
        const SDownloadedGoods d = DownloadItem(program, shop[i].num_iid);
        size_t property = 0;
        for (const SPicUnit& p : d.pictures)
            property += p.Type != 0;
        const size_t score = d.pictures.size() + 2 * property + 3 * d.videos.size();
        if (score > best) {
            best = score;
            richest = i;
        }
    }
    return richest;
}

int64_t AddEditedGoods(CSellerProgram& program, int64_t numIid, const std::function<void(SGoodsRecord&)>& edit) {
    SDownloadedGoods d = DownloadItem(program, numIid);
    d.goods.UploadStatus = 100;
    const int64_t rowId = StoreRows(program, d);
    program.Store().UpdateAGoods(d.goods);  // a new row starts as uploaded: its upload state is written apart
    SGoodsRecord edited = d.goods;
    edit(edited);
    // Set after edit has run, so the stored row ends with 200 whatever edit did to the status.
    edited.UploadStatus = 200;
    program.Store().UpdateAGoods(edited);
    return rowId;
}

void UploadMarked(CSellerProgram& program, const std::function<bool(const QString&)>& askUploadDuplicates) {
    std::vector<int64_t> rowIds;
    program.user->GetToUploadGoods(rowIds);
    std::vector<SGoodsUploadStruct> records;
    program.user->GetGoodsUploadStruct(rowIds, records);
    // The run works on the records read just above; goods marked later are not among them.
    CUploadRun run(*program.user, *program.webKiss, records);
    // An empty function leaves the run's own handler in place.
    if (askUploadDuplicates)
        run.AskUploadDuplicates = askUploadDuplicates;
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    // The lambda refers to run and space on this stack frame, so the work has to be over when
    // RunSyncWorker returns.
    RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); });
}

void DownloadShop(CSellerProgram& program) {
    // One webKiss object fills both service parameters of the run.
    CDownloadRun run(*program.user, *program.webKiss, *program.webKiss);
    run.Criteria.TimeFrom = 0;
    run.Criteria.TimeTo = 4102444800;
    // The criteria are set before the preparation, which happens on the calling thread; only
    // DownloadGoods is handed to the worker.
    run.PrepareDownload();
    RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [&run] { run.DownloadGoods(); });
}

void Say(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    // Standard output to a pipe is normally buffered in blocks; without the flush a line could
    // reach the parent late, or be lost when the child is killed.
    std::fflush(stdout);
}

std::string ToText(const QString& text) { return text.toStdString(); }

}  // namespace test
