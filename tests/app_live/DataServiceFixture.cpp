#include "DataServiceFixture.h"
#include "support/TestRoot.h"

#include "Network/ZopAppConfig.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"

#include <QDir>

namespace live {

namespace {

const QString kAppKey = QStringLiteral("APP_LIVE_TEST_KEY1");
const QString kAppSecret = QStringLiteral("{A11CE5E0000111122223333444455556}");

// The stand-in's command line beside the port: the suite's application key and a product server.
QStringList SandboxArguments() {
    return {QStringLiteral("--app-key"),      kAppKey,
            QStringLiteral("--app-secret"),   kAppSecret,
            QStringLiteral("--product-port"), QStringLiteral("0")};
}

// Registered before main so that GoogleTest starts the environment ahead of the first test;
// GoogleTest owns and deletes the object.
[[maybe_unused]] testing::Environment* const g_sandboxEnvironment =
    testing::AddGlobalTestEnvironment(new test::SandboxEnvironment(SandboxArguments()));

// The client's network settings: those that point at the stand-in, no pacing.
void UseSandboxNetworkSettings() {
    ASSERT_TRUE(Sandbox().WriteNetworkIni(GetNetworkIniPath()));
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    holder.LoadFromFile(GetNetworkIniPath());
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = QStringLiteral("3");
    cfg->AuctionWSServer.DownloadMinDelay = 0;
    cfg->AuctionWSServer.UploadMinDelay = 0;
    cfg->AuctionWSServer.PublishCallDelay = 0;
    holder.Reset(cfg);

    auto* app = new CZopAppConfig();
    app->ZopApp.AppKey = kAppKey;
    app->ZopApp.AppSecret = kAppSecret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
}

}  // namespace

test::SandboxProcess& Sandbox() { return test::SandboxEnvironment::Sandbox(); }

std::vector<nlohmann::json> MethodRequests(const std::string& method) {
    std::vector<nlohmann::json> matching;
    const nlohmann::json requests = Sandbox().Requests();
    // Accepts a bare array or an object with a "requests" member. The conditional yields a
    // temporary, which the reference keeps alive for the loop.
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    for (const nlohmann::json& request : list) {
        const nlohmann::json params = request.value("params", nlohmann::json::object());
        // The type is checked first because value() throws on anything but an object, for example
        // when params is present but null.
        if (params.is_object() && params.value("method", std::string()) == method)
            matching.push_back(request);
    }
    return matching;
}

void DataServiceTest::UseNetworkType(const char* networkType) {
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    // Starts from the current settings, so the address and the switched-off delays survive the
    // change of transport.
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = QString::fromLatin1(networkType);
    holder.Reset(cfg);
    StartDataService();
}

void DataServiceTest::StartDataService() {
    // Uninstalled first, because the assignment below destroys the old service and the global
    // pointer must not be left on it.
    InstallWebKiss(nullptr);
    webKiss = std::make_unique<CWebKiss>();
    InstallWebKiss(webKiss.get());
    QString message;
    ASSERT_EQ(webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, &message), 0) << message.toStdString();
    // Drops the requests of the login itself, so that a test counts only its own.
    Sandbox().ClearRequests();
}

bool DataServiceTest::RestartSandbox(const QStringList& extraArguments) {
    Sandbox().Stop();
    if (!Sandbox().Start(QString(), SandboxArguments() + extraArguments))
        return false;
    // Writes the settings again for the new process; this also returns the transport to "3",
    // whatever UseNetworkType had chosen.
    UseSandboxNetworkSettings();
    StartDataService();
    return true;
}

void DataServiceTest::SetUp() {
    ASSERT_TRUE(Sandbox().IsRunning()) << Sandbox().Error().toStdString();
    Sandbox().Reset();
    // The clock of the marketplace an earlier test kept (and maybe moved) is read anew.
    ReleaseExactlyTime();
    UseSandboxNetworkSettings();
    test::UserCenterTest::SetUp();
    // A member folder of this test alone: the program runs every test in one process.
    test::RemoveFolder(CAppPathes::instance().GetUserFolder(kSeller));
    // The login below needs this row in Common.db and would otherwise fail with error 2.
    center->SaveUserPassword(kSeller, kSellerPassword, false);
    int32_t error = -1;
    user = center->Login(kSeller, kSellerPassword, true, error);
    ASSERT_TRUE(user != nullptr) << error;
    // Store() dereferences the member's database without a check, and that is null until the data
    // is opened.
    user->OpenUserData();
    SUserInfo info;  // as the login stores it
    info.UserName = kSeller;
    user->SetUserInfo(info);

    StartDataService();
}

void DataServiceTest::UseMallSeller(bool mall) {
    // SetUserInfo replaces the whole record, so the change starts from the current one to keep the
    // other fields.
    SUserInfo info = user->GetUserInfo();
    info.UserName = kSeller;
    info.UserType = mall ? 1 : 0;
    user->SetUserInfo(info);
}

void DataServiceTest::LoadCategoryForMallSeller(int64_t categoryId) {
    std::vector<int64_t> ids{categoryId};
    QString code, message;
    WebKiss().UpdateCategories(code, message, true);
    WebKiss().UpdateCategoryProperties(ids.data(), 1, code, message, false, false);
    WebKiss().UpdatePropertyValues(ids.data(), 1, code, message, false, false);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // Comes after the three downloads, so that the member's categories are read with the new data
    // in them.
    user->ReloadCategories();
    SUserInfo info = user->GetUserInfo();
    info.UserName = kSeller;
    info.UserType = 1;
    info.VerticalMarket = 2;
    user->SetUserInfo(info);
    // Unlike UseMallSeller, also writes the record to the member's database.
    Store().UpdateOrInsertUserInfo(info);
}

// Also runs when SetUp stopped early, so it must cope with a null webKiss. The service is
// uninstalled before the centre goes and destroyed after it.
void DataServiceTest::TearDown() {
    InstallWebKiss(nullptr);
    test::UserCenterTest::TearDown();
    webKiss.reset();
}

void DataServiceTest::SetMarketplaceClockOffset(int64_t seconds) {
    // Sets the offset outright and does not add to an earlier one; a caller that wants to move on
    // from the present offset must include it.
    Sandbox().ControlPost("/__control/clock", {{"offset", seconds}});
    ReleaseExactlyTime();
}

void DataServiceTest::ComeBackAfterOutcomesSettle() {
    const int64_t offset = Sandbox().ControlGet("/__control/clock").value("offset", int64_t(0));
    // Adds to the offset in force, with a minute to spare: at an offset of 100 and a wait of, say,
    // 600 seconds the new one is 760.
    SetMarketplaceClockOffset(offset + LateOutcomeSettleSeconds() + 60);
}

SDownloaded DataServiceTest::Download(const QString& iid, int64_t numIid) {
    SDownloaded d;
    webKiss->DownloadGoods(iid, numIid, d.goods, d.pictures, d.skus, d.videos, d.title, d.code, d.message, false);
    return d;
}

int64_t DataServiceTest::StoreDownloaded(SDownloaded& d, const QString& groupId) {
    const int64_t rowId = Store().InsertGoods(groupId, d.goods);
    for (SPicUnit& picture : d.pictures) {
        // Rows belong to their goods by ClientId, not by the row id returned here. The caller's
        // rows are changed in place.
        picture.GoodsId = d.goods.ClientId;
        Store().UpdateOrInsertPicUnit(picture);
    }
    for (SSkuUnit& sku : d.skus) {
        sku.GoodsId = d.goods.ClientId;
        Store().UpdateOrInsertSkuUnit(sku);
    }
    for (SVideoUnit& video : d.videos) {
        video.GoodsId = d.goods.ClientId;
        Store().UpdateOrInsertVideoUnit(video);
    }
    return rowId;
}

ZopItem DataServiceTest::MarketItem(int64_t numIid) {
    ZopItem item;
    QString code, message;
    webKiss->Controller().GetItem(QString(), numIid, false, item, code, message);
    // A failure is recorded but the item is still returned, since an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    return item;
}

SGoodsRecord DataServiceTest::StoredGoods(int64_t rowId) {
    std::vector<SGoodsRecord> records;
    Store().GetGoodsDetailsInfo({rowId}, records);
    // An unknown row gives a default record, not a failure, so callers notice it only by the
    // fields.
    return records.empty() ? SGoodsRecord() : records.front();
}

std::vector<ZopItemIdRecord> DataServiceTest::ListShop(QString& code) {
    std::vector<ZopItemIdRecord> items;
    int32_t total = 0;
    QString message;
    // Every modification time the stand-in can hold.
    webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), items, total, code, message);
    // The list must hold as many items as the marketplace reports in total. An empty list with
    // total 0 passes too, so the code is left to the caller to check.
    EXPECT_EQ(int32_t(items.size()), total) << message.toStdString();
    return items;
}

}  // namespace live
