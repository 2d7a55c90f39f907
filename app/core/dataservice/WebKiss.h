#pragma once
// The data service (IWebKiss, app/core/WebKiss.h) over the network controller: the one object the
// application makes at start-up and installs until exit. It adds what lies between the marketplace and the
// member's data: it turns items into goods records and back, writes answers into the member's stores and
// fills the user-info record. It keeps no state of its own beyond the controller, which holds the session;
// any thread may call it, and the goods store is reached through the calling thread's connection.
//
// Implementation by job: classification, session calls and the server time (WebKissSession.cpp); user
// info and the service checks (WebKissUserInfo.cpp); the item list and download (WebKissGoodsDownload.cpp);
// publishing (WebKissGoodsPublish.cpp, its pictures and videos WebKissPublishMedia.cpp in the steps of MediaSteps.h,
// the look-up of an item whose add answer was lost WebKissPublishRecovery.cpp); the numeric ids (WebKissNumberIds.cpp);
// the picture space (WebKissPictureSpace.cpp); the trade download, full details and logistics companies
// (WebKissTrades.cpp), consignment and rating (WebKissDelivery.cpp), sent once with their journal, look-up and
// store (WebKissTradeSendOnce.cpp), their conversions (TradeConversion.h); the
// reference data (WebKissReference.cpp, its conversions ReferenceConversion.h and refresh times RefreshTimeBounds.h)
// and the standard products (WebKissProducts.cpp). The controller is the network controller with the item look-up
// publishing needs (WebKissController.h).
//
// Nothing here shows a window: a failure that ends an operation is raised as CXException, which the
// calling worker hands to the UI thread.

#include "app/core/WebKiss.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDescPictureUploader;
class CJournalledRequest;
class CStoreTransaction;
class CWebKissController;
class CUserDB;
class ILoginedUser;
namespace sqlite3xx {
class SQLite3Database;
}
struct ZopItem;
struct ZopItemResult;
struct SSendIntent;

class CWebKiss : public IWebKiss {
public:
    CWebKiss();
    ~CWebKiss() override;
    CWebKiss(const CWebKiss&) = delete;
    CWebKiss& operator=(const CWebKiss&) = delete;

    bool IsSuccessCode(const QString& code) override;
    bool IsSessionErrorCode(const QString& code) override;
    int32_t LoginProductServer(const QString& nick, const QString& passwordHash) override;
    int32_t LogoutProductServer() override;
    bool IsCheckCodeNeeded(const QString& nick) override;
    int32_t ValidateUser(const QString& nick, const QString& password, const QString& checkCode, bool passwordIsHash,
                         QString* message) override;
    int32_t SafeLogin(const QString& nick, const QString& token, QString* message) override;
    void GetUserInfo(const QString& nick, SUserInfo& info, QString& code, QString& message) override;
    int32_t GetCheckCodeImage(const QString& filePath) override;
    void GetServerTime(QString& serverTime, QString& code, QString& message) override;
    void GetGoodsList(const QString& categoryId, const QString& shopCategoryIds, int32_t approveSelector,
                      CTime startTime, CTime endTime, const QString& keyword, std::vector<ZopItemIdRecord>& items,
                      int32_t& total, QString& code, QString& message) override;
    void DownloadGoods(const QString& iid, int64_t numIid, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                       std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos, QString& title, QString& code,
                       QString& message, bool detailOnly) override;
    int32_t DownloadImage(const QString& url, const QString& filePath) override;
    int32_t DownloadFile(const QString& url, const QString& filePath) override;
    void GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message) override;
    void UploadGoods(int64_t rowId, SGoodsRecord& goods, QString& code, QString& message,
                     const QString& digest = QString(), const SGoodsRecord* asRead = nullptr) override;
    void UpdateGoods(const SGoodsRecord& goods, QString& code, QString& message) override;
    std::optional<SGoodsRecord> ReadBackPublished(const SGoodsSnapshot& asStored) override;
    // The outcome of a publish the marketplace took, written over the goods in the caller's IMMEDIATE
    // transaction when the store still holds what was sent (`sent`, with the ids the item has): the goods
    // takes its place online and is in step without a modification time, or, with a `failedStep`, is marked
    // for another upload with that text; `sent.Goods` becomes the row as so written. False, writing nothing
    // over the goods, when its row or its SKU or picture rows changed since they were read (the seller's
    // change stays, to be uploaded); `sent.Goods` is then the row as the store holds it, when it has one.
    bool StorePublishedInStep(ILoginedUser& user, CUserDB& store, SGoodsSnapshot& sent, const QString& failedStep);
    std::vector<SOpenAdd> SettleOpenAdds() override;
    void CheckVideoService(bool& available) override;
    void CheckFlashService(bool& available) override;
    void CheckPictureSpaceService(bool& available) override;
    void RegisterZopNotifyHandler() override;
    bool GetNumberIds(const QString& iid) override;
    bool GetOnsaleItems(QString& code) override;
    bool GetInventoryItems(QString& code) override;
    int64_t GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) override;
    void UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                              int64_t& size, QString& code, QString& message) override;
    void DeleteSpacePictures(const QString& pictureIds, QString& code, QString& message) override;
    void GetPictureSpaceInfo(const QString& fields, int64_t& total, int64_t& left, QString& code,
                             QString& message) override;
    void GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                              QString& message) override;
    bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) override;
    // Its own controller and HTTP handle, in the HTTP-only transport (WebKissPictureSpace.cpp).
    std::unique_ptr<IPictureCheckConnection> OpenPictureCheckConnection() override;
    void DownloadTrades(const QString& startModified, const QString& endModified, std::vector<STradeSummary>& trades,
                        QString& code, QString& message) override;
    void GetTradeFullInfo(const QString& tid, CTradeInfo& trade, QString& code, QString& message) override;
    void GetLogisticsCompanies(std::vector<LogisticsCompanyRecord>& companies, QString& code,
                               QString& message) override;
    STradeSent SendTradeOnce(const STradeChange& change, bool repeatRenewed,
                             const std::function<void()>& beforeSend) override;
    void StoreTradeDone(const STradeChange& change, const STradeSent& sent) override;
    void UpdateCategories(QString& code, QString& message, bool force) override;
    void UpdateShopCategories(QString& code, QString& message, bool force) override;
    void UpdatePostPages(QString& code, QString& message, bool force) override;
    void UpdateCategoryProperties(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                  bool force, bool single) override;
    void UpdatePropertyValues(const int64_t* categoryIds, int32_t count, QString& code, QString& message, bool force,
                              bool single) override;
    void GetProduct(int64_t categoryId, const QString& properties, uint8_t mode, bool& found,
                    SStandardProductRecord& product, QString& code, QString& message) override;
    void SearchProducts(int64_t categoryId, const QString& keyword, const QString& status, int32_t verticalMarket,
                        int32_t pageSize, int32_t pageNo, std::vector<ProductRecord>& products, int64_t& total,
                        QString& code, QString& message) override;
    void GetProductById(int64_t productId, ProductRecord& row, QString& code, QString& message) override;

    // The network controller, for the operations the data service hands over unchanged.
    CWebKissController& Controller() { return *m_controller; }

private:
    // One marketplace call of the publish's picture and video work: sent after a short pause, and sent
    // again while its code is one of the retry codes of common.ini, up to ZopRetryTimes tries.
    void RunWithRetry(const std::function<void(QString& code, QString& message)>& call, QString& code,
                      QString& message);
    // Sets or clears `bit` of the member's MediaSupport by the services' counters (see the interface).
    bool CheckMediaService(int32_t bit, const std::vector<QString>& serviceCodes);
    // Downloads a picture into memory and writes it into the member's picture folder under the MD5 of its
    // content: the name, or an empty text when the download failed or the body is no JPEG, PNG or GIF, with
    // `failure` then naming the address and why (the status the host answered, a body that is no picture,
    // the transport's failure). A
    // file that cannot be written raises CXException DISKERR_WRITE_FILE naming the file and the system's
    // reason (with the full disk's text of common/StoreFault.h as its extra description when the disk has no
    // room): the disk's failure is never told as the picture's.
    QString DownloadPictureByDigest(const QString& nick, const QString& url, QString& failure);
    // The add of the new goods of row `rowId` under its row of the intent journal; when an add's outcome
    // is unknown, the item that add made, found on the marketplace instead, now or at the next upload (see
    // WebKissPublishRecovery.cpp). A lost answer whose item is not found raises the add's failure with its
    // row left open. A success leaves the row for the caller to close where it stores the item's ids.
    // `decided`, when it holds the caller's transaction of the goods' reads, takes the row and its reads
    // and is committed with the row (see CJournalledRequest); it is empty on return.
    void AddItemOrAdopt(int64_t rowId, const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result,
                        QString& code, QString& message, std::optional<CStoreTransaction>& decided);
    // The update of a goods's item, sent once under its row of the intent journal (which keeps the item's
    // modification time it goes over and what it sends); `decided` as for the add. Open rows of earlier
    // updates of the goods are looked up on the item first (WebKissUpdateOnce.cpp): the outcomes come as the
    // codes of `update_result`, the item in step as a success without a send.
    void UpdateItemOnce(const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result, QString& code,
                        QString& message, std::optional<CStoreTransaction>& decided);
    // The item of a goods with open updates, read for their look-up: false with the code and message to give
    // when it cannot be read (the rows then stay open).
    bool ReadItemForLookup(const SGoodsRecord& goods, ZopItem& held, QString& code, QString& message);
    // The times of a goods's open adds (its journal rows and an older program's mark): the earliest bounds
    // the look-up, the latest says from when a look-up that finds nothing shows that they made nothing.
    struct SOpenAddTimes {
        bool any = false;
        int64_t earliest = 0;
        int64_t latest = 0;
    };
    static SOpenAddTimes OpenAddTimes(const std::vector<SSendIntent>& rows, int64_t pendingMark);
    // Looks for the item an add whose row was written at `addStarted` (server time) made for the goods of
    // row `rowId`: true with its ids and creation time in `found`. The code is a success when every page
    // was read, else the refused page's code and message (and nothing is found).
    bool FindAddedItem(int64_t rowId, const SGoodsRecord& goods, CTime addStarted, ZopItemResult& found, QString& code,
                       QString& message);
    // The picture and video work after the item was accepted; the failed step's text when the outcome
    // is a failure. The picture-space copy of the main picture (`mainPictureName`) was looked for before
    // the item was sent: `mainPictureAddress` is that copy's when there is one. `open`, empty on the call,
    // may be left holding a transaction on `connection` (the store's connection of this thread, which must
    // outlive it) with the last pictures stored as sent and their rows closed: the caller writes the
    // goods' outcome in it and commits both at once; dropped uncommitted, those pictures stay to be looked
    // up on the item.
    void PublishMedia(ILoginedUser& user, CUserDB& store, SGoodsRecord& goods, const ZopItemResult& result,
                      CDescPictureUploader& pictureMap, const QString& mainPictureAddress,
                      const QString& mainPictureName, QString& code, QString& message, QString& failedStep,
                      sqlite3xx::SQLite3Database& connection, std::optional<CStoreTransaction>& open);
    bool StoreNumberIdPages(bool onsale, QString& code);
    // Whether the marketplace holds the trade of the change consigned (or rated); nothing when it cannot be
    // read (WebKissTradeSendOnce.cpp).
    std::optional<bool> TradeCarriedOut(const STradeChange& change);
    // The bare consign and rating requests, with no intent row: only SendTradeOnce sends them, under its
    // row (WebKissDelivery.cpp). The consign goes with the member's sender settings and the trade's
    // receiver; a rating's `created` is the marketplace's time of the rating on success.
    void SendDelivery(const QString& tid, const QString& companyCode, const QString& outSid, const CTradeInfo& trade,
                      QString& code, QString& message, const QString& memo);
    void AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code, QString& message);

    std::unique_ptr<CWebKissController> m_controller;
};
