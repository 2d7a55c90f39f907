#pragma once
// The data service against the stand-in marketplace: one stand-in for the whole program (started with an
// application key and secret of the suite's own), the real user centre over the test process's data root,
// and demoseller logged in with a member folder that every test starts afresh. The pacing of downloads
// and publishes is off, so that a test over the whole demo shop takes seconds.

#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "support/SandboxProcess.h"
#include "tests/app/UserCenterFixture.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace live {

inline const QString kSeller = QStringLiteral("demoseller");
inline const QString kSellerPassword = QStringLiteral("demo1234");

test::SandboxProcess& Sandbox();

// The gateway requests of one ZOP method the stand-in received since the test began, oldest first.
std::vector<nlohmann::json> MethodRequests(const std::string& method);

// One downloaded goods with its rows, as DownloadGoods hands them over.
struct SDownloaded {
    SGoodsRecord goods;
    std::vector<SPicUnit> pictures;
    std::vector<SSkuUnit> skus;
    std::vector<SVideoUnit> videos;
    QString title;
    QString code;
    QString message;
};

class DataServiceTest : public test::UserCenterTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The transport of the client's network settings: "2" plain HTTP, "3" (the default) the product server
    // with HTTP behind it. A new data service takes it and logs the member in.
    void UseNetworkType(const char* networkType);
    void StartDataService();
    // Ends the suite's stand-in and starts it again from its data file with these arguments too, the
    // client's settings pointed at it and the member logged in again. False when it does not come up.
    bool RestartSandbox(const QStringList& extraArguments = {});

    CUserDB& Store() { return *user->GetUserDB(); }
    // Makes the member a mall seller (user type 1) or an ordinary one in its stored user info.
    void UseMallSeller(bool mall);
    // Downloads the category tree and one category's properties and values, reloads them, and makes the
    // member a stored mall seller of vertical market 2, as the property and sale-value pages expect.
    void LoadCategoryForMallSeller(int64_t categoryId);
    CWebKiss& WebKiss() { return *webKiss; }

    // Runs the stand-in's clock `seconds` off the machine's (behind when negative) and lets the client's
    // clock of the marketplace be read anew, as a program started then would read it.
    void SetMarketplaceClockOffset(int64_t seconds);
    // The seller comes back once every request sent so far has long been carried out or never will be:
    // the stand-in's clock moves on by more than the client waits for a late outcome.
    void ComeBackAfterOutcomesSettle();

    // Downloads one item (full mode).
    SDownloaded Download(const QString& iid, int64_t numIid);
    // Stores a downloaded goods in the group with its rows; its row id.
    int64_t StoreDownloaded(SDownloaded& downloaded, const QString& groupId);
    // The item as the marketplace holds it now.
    ZopItem MarketItem(int64_t numIid);
    // The goods record of a row as the store holds it.
    SGoodsRecord StoredGoods(int64_t rowId);
    // The shop's items of every state, by the goods list.
    std::vector<ZopItemIdRecord> ListShop(QString& code);

    std::unique_ptr<CWebKiss> webKiss;
    ILoginedUser* user = nullptr;
};

}  // namespace live
