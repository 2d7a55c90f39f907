#pragma once
// The data service: every marketplace operation the windows and workers call, each answering with a result
// code ("1000" for success) and a message. The application installs its one implementation (CWebKiss,
// app/core/dataservice/WebKiss.h) at start-up, and tests install their own; installing it also installs it
// as the foundation's data-service hook (common/ServiceHooks.h), so the result check and the server clock
// reach the same object.
//
// The operations are synchronous and run on the calling thread, mostly a worker. Result codes: "1000"
// with "ZOP RET : success!"; "code:<n>,subcode:<sub>" with the marketplace's own message for an error
// answer; "1001" with "ZOP RET : unknown error!" for an answer that cannot be read. Marketplace failures
// come back only as the result code and message; transport failures raise CXException with the network
// controller's HTTPCTLERR_ code, store failures with the store's DBERR_ code.
//
// Here: the result classification, the session and login calls, the member's user info and shop services,
// the server time, the service checks, and the goods operations (the shop's item list, one item's
// download, publishing and updating a goods, the numeric item ids), the picture space, the trades
// (download, full details, logistics companies, consignment and rating), and the reference data with
// the standard products.

#include "Network/ZopSingleRecords.h"
#include "Network/ZopTrade.h"
#include "app/core/StandardProduct.h"
#include "common/DateTime.h"
#include "common/ServiceHooks.h"
#include "database/GoodsRecords.h"
#include "database/TradeInfo.h"
#include "database/ReferenceRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class IWebKiss : public IDataServiceHooks {
public:
    // ---- result codes, session and user info ------------------------------------------------------

    // Exactly "1000" (case and blanks count: "1000 " is no success).
    bool IsSuccessCode(const QString& code) override = 0;
    // "601", "26" or "27", or an error form whose number is 26 or 27, whatever its sub-code.
    bool IsSessionErrorCode(const QString& code) override = 0;
    // The product server's login with the login password hash: 0 logged in; 1 without doing anything in
    // the HTTP-only transport mode.
    virtual int32_t LoginProductServer(const QString& nick, const QString& passwordHash) = 0;
    virtual int32_t LogoutProductServer() = 0;
    virtual bool IsCheckCodeNeeded(const QString& nick) = 0;
    // The login result: 0 success, 2 to 20 the login service's failure kinds (13: second verification
    // needed), 1 any other failure. A plain password is hashed before it is sent.
    virtual int32_t ValidateUser(const QString& nick, const QString& password, const QString& checkCode,
                                 bool passwordIsHash, QString* message) = 0;
    virtual int32_t SafeLogin(const QString& nick, const QString& token, QString* message) = 0;
    // Fills the record from the marketplace's user data and the shop services on success; any other code
    // leaves it untouched.
    virtual void GetUserInfo(const QString& nick, SUserInfo& info, QString& code, QString& message) = 0;
    // Stores the check-code picture at the path; nonzero when stored.
    virtual int32_t GetCheckCodeImage(const QString& filePath) = 0;
    void GetServerTime(QString& serverTime, QString& code, QString& message) override = 0;

    // ---- goods ----------------------------------------------------------------------------------------

    // The shop's items changed in a time window (approve selector: 1 on sale, 2 in stock, 3 irregular,
    // 5 all, any other value no filter). Every page is listed, however many items the shop has; a page
    // that fails ends the listing with its code and message, and the list is then not complete.
    virtual void GetGoodsList(const QString& categoryId, const QString& shopCategoryIds, int32_t approveSelector,
                              CTime startTime, CTime endTime, const QString& keyword,
                              std::vector<ZopItemIdRecord>& items, int32_t& total, QString& code, QString& message) = 0;
    // Reads one item into a goods record and appends its pictures, SKUs and videos (their GoodsId left
    // empty for the caller); the title comes out too. With `detailOnly` only the item's page address is
    // read, and its last four characters are stored as the member's DbNum. A picture that cannot be
    // downloaded is left out and named in the record's UploadFailedMsg and in the message.
    virtual void DownloadGoods(const QString& iid, int64_t numIid, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                               std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos, QString& title,
                               QString& code, QString& message, bool detailOnly) = 0;
    // Store one address as a file; nonzero when stored.
    virtual int32_t DownloadImage(const QString& url, const QString& filePath) = 0;
    virtual int32_t DownloadFile(const QString& url, const QString& filePath) = 0;
    // The suite of a service the member subscribed to.
    virtual void GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message) = 0;
    // Publishes the stored goods (row id and its record) with its SKUs, pictures and videos: as an update
    // when it has a ServerId or a NumberId, else as a new item. Once the marketplace holds the item, its
    // ids are in the store and in the record whatever fails later; a later failure marks the goods for
    // another upload (UploadStatus 300, the failed step in UploadFailedMsg) and names the step in the
    // message. A refused add is a failure (raised for an HTTP status, its code for an error answer) and
    // takes over no item. An add whose outcome is unknown takes only the item it made; when that is not
    // found, the failure is raised and the goods keeps no ids but a mark in the store, so that its next
    // upload looks for the item again before it adds.
    virtual void UploadGoods(int64_t rowId, SGoodsRecord& goods, QString& code, QString& message) = 0;
    // Sends the goods as an update of its item, without pictures, videos or store work.
    virtual void UpdateGoods(const SGoodsRecord& goods, QString& code, QString& message) = 0;

    // ---- service checks and the rest ----------------------------------------------------------------

    // Each sets or clears its bit of the member's MediaSupport (video 2, flash 4, picture space 1) by the
    // marketplace's service counters and gives the bit.
    virtual void CheckVideoService(bool& available) = 0;
    virtual void CheckFlashService(bool& available) = 0;
    virtual void CheckPictureSpaceService(bool& available) = 0;
    // Has the product server's pushes shown in the main window; once, at start-up.
    virtual void RegisterZopNotifyHandler() = 0;
    // Stores the numeric id of one item id; true on success.
    virtual bool GetNumberIds(const QString& iid) = 0;
    // Store the numeric ids of the items on sale / in the warehouse in one transaction; true on success.
    virtual bool GetOnsaleItems(QString& code) = 0;
    virtual bool GetInventoryItems(QString& code) = 0;
    // The top category above the category by the store's parent links; stops on a cycle.
    int64_t GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) override = 0;

    // ---- picture space ----------------------------------------------------------------------------------

    // Uploads one local picture into the member's picture space; on success the new picture's id, address
    // and size in bytes come out, otherwise they are left as they were.
    virtual void UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                                      int64_t& size, QString& code, QString& message) = 0;
    // Deletes pictures of the space by their ids (comma-separated).
    virtual void DeleteSpacePictures(const QString& pictureIds, QString& code, QString& message) = 0;
    // The picture-space service's counters for the fields: on success the answer's two numbers (total and
    // left) come out.
    virtual void GetPictureSpaceInfo(const QString& fields, int64_t& total, int64_t& left, QString& code,
                                     QString& message) = 0;
    virtual void GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                      QString& message) = 0;
    // True when the marketplace answered and the picture's status is empty or "deleted"; false otherwise,
    // also when the check failed (the caller reads the code to tell the two apart).
    virtual bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) = 0;

    // ---- trades, delivery and rating --------------------------------------------------------------------

    // The summaries of the sold trades modified between the two time texts ("%Y-%m-%d %H:%M:%S"), every
    // page of the window; on success they are appended and each listed order line's refund status code is
    // written into the member's trade store. A page that fails ends the download with its code and
    // message, and then nothing is appended or written.
    virtual void DownloadTrades(const QString& startModified, const QString& endModified,
                                std::vector<STradeSummary>& trades, QString& code, QString& message) = 0;
    // One trade in full, converted into the record (its order lines appended); on failure the record is
    // left as it was.
    virtual void GetTradeFullInfo(const QString& tid, CTradeInfo& trade, QString& code, QString& message) = 0;
    // The marketplace's logistics companies, recommended ones first, appended on success.
    virtual void GetLogisticsCompanies(std::vector<LogisticsCompanyRecord>& companies, QString& code,
                                       QString& message) = 0;
    // Consigns the trade with the member's sender settings and the trade's receiver: cash on delivery for
    // a "cod" trade, virtual goods for the no-logistics company, else an ordinary delivery with the waybill
    // number and the memo.
    virtual void SendDelivery(const QString& tid, const QString& companyCode, const QString& outSid,
                              const CTradeInfo& trade, QString& code, QString& message, const QString& memo) = 0;
    // The seller rates the trade's buyer "good", not anonymously, with the content; on success `created`
    // is the marketplace's time of the rating.
    virtual void AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code,
                              QString& message) = 0;
    // ---- reference data and standard products ----------------------------------------------------------

    // The refreshes write the logged-in member's goods store, each in one transaction of the calling
    // thread's connection that a CXException rolls back before it passes on. A mall seller (UserType 1)
    // keeps only the categories authorised for the shop, with its brands as values of the brand property
    // (nBrandValue of the member settings).
    //
    // The categories: changed since the stored refresh time (all of them when forced, which empties the
    // table first); a failed answer writes nothing.
    virtual void UpdateCategories(QString& code, QString& message, bool force) = 0;
    // Replace the member's shop categories / postage templates by the answered ones; a failed answer
    // writes nothing. The flag is the caller's force flag; both lists are always read whole.
    virtual void UpdateShopCategories(QString& code, QString& message, bool force) = 0;
    virtual void UpdatePostPages(QString& code, QString& message, bool force) = 0;
    // The properties (with each category's features) / the property values of `count` categories. A
    // category whose answer fails is skipped and the others are written; the run then gives the failure's
    // code and message (never a success) and stores no refresh time, so that the next refresh asks again
    // from the earlier time. `single` (one category picked by the seller) reads and stores no time; a
    // forced run reads none and empties the table first.
    virtual void UpdateCategoryProperties(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                          bool force, bool single) = 0;
    virtual void UpdatePropertyValues(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                      bool force, bool single) = 0;
    // The standard product of a category with these key properties ("pid:vid" pairs joined by ";"). The
    // record is reset first; `found` tells whether the marketplace had one. `mode` is the caller's and
    // changes nothing in the request.
    virtual void GetProduct(int64_t categoryId, const QString& properties, uint8_t mode, bool& found,
                            SStandardProductRecord& product, QString& code, QString& message) = 0;
    // One page of standard products, appended behind what the list holds; `total` is the answer's count of
    // all matches. Pages hold 20 products, the marketplace request's own page size, whatever `pageSize`
    // says. A vertical market of 0 asks for every market.
    virtual void SearchProducts(int64_t categoryId, const QString& keyword, const QString& status,
                                int32_t verticalMarket, int32_t pageSize, int32_t pageNo,
                                std::vector<ProductRecord>& products, int64_t& total, QString& code,
                                QString& message) = 0;
    // The category and key properties of one standard product into the row; the row's other fields stay,
    // and the whole row stays when the lookup fails or the answer holds no product.
    virtual void GetProductById(int64_t productId, ProductRecord& row, QString& code, QString& message) = 0;

    ~IWebKiss() override = default;
};

// The installed data service; null until installed.
IWebKiss* GetWebKiss();

// Installs the data service (not owned) and with it the foundation's hook; null removes both.
void InstallWebKiss(IWebKiss* webKiss);
