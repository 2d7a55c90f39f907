#pragma once
// The program as a test's child process runs it against the stand-in marketplace: the stand-in's network
// settings, the seller logged in with the member's data open and the data service running, the goods rows such
// a child makes from the shop's items, and the upload and download runs. Shared by the children of the
// send-once and power-cut tests; called on the child's main thread.

#include "Network/ZopSingleRecords.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTradeDB;
class CUserCenter;
class CUserDB;
class CWebKiss;
class ILoginedUser;

namespace test {

// How a child reaches the stand-in. Pacing is always off, so that a child's run over the shop takes seconds.
struct SStandInSettings {
    int port = 0;
    QString appKey;
    QString appSecret;
    // The network settings' NetworkType: "2" plain HTTP, "3" the product server with HTTP behind it.
    QString networkType = QStringLiteral("2");
    // The client's waits for an answer (connect, send, receive, the product server's) when above 0;
    // otherwise those of the stand-in's settings.
    int timeoutMs = 0;
};

// Writes the stand-in's network settings (from its /__control/network-ini) where the program reads them and
// installs them with `settings`' changes, and the application key and secret. Failures are gtest's.
void UseStandIn(const SStandInSettings& settings);

// The program as far as a child's run needs it: the user centre, the member logged in with its data open,
// the data service, the UI thread's call window and the session check that logs in again. Every hook it
// installs is removed when it goes.
class CSellerProgram {
public:
    CSellerProgram(QString nick, QString password);
    ~CSellerProgram();

    // Failures are gtest's fatal failures: call under ASSERT_NO_FATAL_FAILURE.
    void Start();

    CUserDB& Store();
    CTradeDB& Trades();

    ILoginedUser* user = nullptr;
    std::unique_ptr<CWebKiss> webKiss;

private:
    QString m_nick;
    QString m_password;
    std::unique_ptr<CUserCenter> m_center;
};

// One shop item as the data service downloads it, with its rows.
struct SDownloadedGoods {
    SGoodsRecord goods;
    std::vector<SPicUnit> pictures;
    std::vector<SSkuUnit> skus;
    std::vector<SVideoUnit> videos;
};

// The shop item `numIid` downloaded; a failed download is a gtest failure.
SDownloadedGoods DownloadItem(CSellerProgram& program, int64_t numIid);
// The downloaded rows stored in the stock group, each tied to the goods' new client id; the goods' row id.
int64_t StoreRows(CSellerProgram& program, SDownloadedGoods& downloaded);
// A shop item made a new local goods: no ids, its pictures and videos still to send; `shape` gives it what
// sets it apart (its title at least) before it is stored. Its row id.
int64_t AddNewGoods(CSellerProgram& program, int64_t numIid, const std::function<void(SGoodsRecord&)>& shape);

// The shop's items (those of every approval state, listed to the year 2100); `message` the listing's.
std::vector<ZopItemIdRecord> ListShop(CSellerProgram& program, QString& message);
// The position in `shop` of the richest item (pictures, property pictures, a video, weighed in that
// order): made the goods to send, it makes a run send every kind of thing. Downloads every item.
size_t RichestItem(CSellerProgram& program, const std::vector<ZopItemIdRecord>& shop);
// A shop item stored as published, then edited here: `edit` changes the published goods (its title at
// least), which is marked as changed since its upload. Its row id.
int64_t AddEditedGoods(CSellerProgram& program, int64_t numIid, const std::function<void(SGoodsRecord&)>& edit);

// The program's upload of the goods marked for it, on the sync worker as the upload window runs it;
// `askUploadDuplicates`, when set, answers the run's question about goods already sent.
void UploadMarked(CSellerProgram& program, const std::function<bool(const QString&)>& askUploadDuplicates);
// The program's download of the whole shop, on the sync worker as the download window runs it.
void DownloadShop(CSellerProgram& program);

// A line on the standard output, at once: the parent reads the child's progress from it.
void Say(const char* line);
std::string ToText(const QString& text);

}  // namespace test
