#pragma once
// The marketplace client behind the data service: it owns the communicator and the ZOP answer
// converter and keeps the member's marketplace session (the session id, held by the communicator's HTTP
// operation, and the login nick), both guarded by the controller's lock.
//
// Here: what every ZOP request has in common (the common parameters, the signature, the URL-encoded
// body, the signed request as one procedure, re-signing after a renewed session), the marketplace login
// with the session container and the server time, three plain downloads, and the handler of the
// product server's pushes.
//
// A signed request carries the application key; its signature is the upper-case hexadecimal MD5 of the
// lower-case hexadecimal MD5 of the application secret followed by the UTF-8 bytes of the sign base.
// The timestamp is the system clock's UTC time, not adjusted to the server's clock (the server clock
// asks this controller for the time, so it must not be read here).

#include "Network/Communicator.h"
#include "Network/LoginResult.h"
#include "Network/ZopItem.h"
#include "Network/ZopJsonConverter.h"
#include "Network/ZopParamMap.h"
#include "Network/ZopReferenceRecords.h"
#include "Network/ZopSingleRecords.h"
#include "Network/ZopTrade.h"

#include "common/CritSec.h"
#include "common/ErrorMsgs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The seller's side of a consignment: name, area id, address, zip, phone, mobile, memo.
struct DeliverySenderRecord {
    QString name;
    QString areaId;
    QString address;
    QString zip;
    QString phone;
    QString mobile;
    QString memo;
};

// The buyer's side of a cash-on-delivery consignment, taken from the trade's receiver.
struct DeliveryFetcherRecord {
    QString name;
    QString areaId;
    QString address;
    QString zip;
    QString phone;
    QString mobile;
};

// One item picture to link, upload or delete.
struct ZopItemImageRequest {
    QString iid;
    int64_t num_iid = 0;
    QString id;                   // the marketplace id of the picture; empty for a new one
    int32_t propertyPicture = 0;  // not 0 for a property (sale-property) picture
    int32_t position = 0;         // 0 is the major picture
    QString path;                 // the local file to upload, or the address of an uploaded picture to link
    QString properties;           // the pid:vid pair of a property picture
};

struct ZopItemVideoRequest {
    QString iid;
    int64_t num_iid = 0;
    int64_t video_id = 0;
    int64_t id = 0;  // the item video's marketplace id
};

struct ZopSpaceInfoRequest {
    QString fields;
    QString serv_code;
};

class CNetworkController {
public:
    // Builds the communicator (which reads network.ini) and the converter, and opens ZopNotifyLog.log
    // when ZopNotifyLog is exactly "TRUE" and no controller has opened it yet.
    CNetworkController();
    virtual ~CNetworkController();
    CNetworkController(const CNetworkController&) = delete;
    CNetworkController& operator=(const CNetworkController&) = delete;

    // ---- Session.
    QString GetSessionId(bool useHttp = true);
    void SetSessionId(const QString& sessionId, bool useHttp = true);
    QString GetLoginNick();
    void SetLoginNick(const QString& nick);

    // ---- Common parameters and signing.
    // The system clock's current UTC time in DateTimeFormat of section ZOPServer.
    static QString GetServerTimestamp();
    // v, api_key, session (also when empty), session_uid (only for a logged-in member with a user
    // name), format, timestamp, method and lang ("zh_HK" for language 3076, else "zh_CN").
    void AddSystemParams(const QString& method, ZopParamMap& params);
    // The signature of a sign base: 32 upper-case hexadecimal digits.
    static QString Sign(const QString& signBase);
    // The session callback of every signed request: for an answer that says the session expired (error
    // 26 or 27) it logs the logged-in member in again with the stored password hash, re-signs the
    // request and returns 1; otherwise 0. A renewal never nests: while ValidateUser runs on a thread (its
    // own server-time check included), the callback renews nothing on that thread. Without a logged-in
    // member nothing is renewed.
    static int32_t OnSendDataResult(const QString& answer, ZopParamMap& params, CNetworkController* controller,
                                    QByteArray& body);
    // Sets the current session, signs again and rebuilds the body (the timestamp stays).
    void ResignParams(ZopParamMap& params, QByteArray& body);
    // Multipart text fields (values in the ANSI code page): the current session, a new timestamp and a
    // new signature.
    void ResignMultipartParams(ZopMultipartParams& textFields);

    int32_t LoginProductServer(const QString& nick, const QString& password);
    int32_t LogoutProductServer();

    // ---- Marketplace login. Transport failures raise CXException with HTTPCTLERR_ codes; a refused
    // login is a result number.
    bool IsCheckCodeNeeded(const QString& nick);
    void GetCheckCodeImage(const QString& filePath);
    // The login service's timestamp text; the converter's local fall-back when the answer gives none.
    void GetLoginTimestamp(QString& timestamp);
    // Logs the member in (or finds the current session still good for this nick) and fetches a new
    // session from the session container. `password` is the login password hash when `passwordIsHash`.
    int32_t ValidateUser(const QString& nick, const QString& password, const QString& checkCode, bool passwordIsHash,
                         QString* message);
    // Finishes a login after the second verification with its token.
    int32_t SafeLogin(const QString& nick, const QString& token, QString* message);
    // "ok" gives 0; "fail|<code>-<text>" gives the code's result number (18888 hands back the text);
    // anything else 1.
    static int32_t ParseLoginResult(const QByteArray& answer, QString* message);
    // Asks the session container for the session the login has just made; true when its answer passed
    // the signature check and the session id was stored.
    bool GetSessionFromContainer();
    // The signature a container answer must carry for the text (first value followed by the session).
    static QString VerifyContainerSign(const QString& text);
    // zanvel.time.get: the server's time text, the result code and the message.
    void GetServerTime(QString& time, QString& code, QString& message);

    // ---- Downloads.
    void DownloadAuctionImage(const QString& url, const QString& filePath);
    // The same into memory: the status the host answered, the picture's bytes only with 200. A status
    // other than 200 does not raise: the caller names it beside the address (a transport failure raises).
    int32_t FetchAuctionImage(const QString& url, QByteArray& bytes);
    void DownloadImage(const QString& url, const QString& filePath);
    // The body at the url read in the ANSI code page.
    void DownloadFile(const QString& url, QString& text);

    // ---- Pushes.
    // The product server's push handler: shows the push's status as a short label in the main window's
    // status bar and notes it in ZopNotifyLog.log when that log is on.
    static void OnZopNotify(const QString& text);
    // The label of a push's status name (the name itself when it has none).
    static QString ZopNotifyLabel(const QString& statusName);

    // ---- Marketplace operations. Each sends one signed request (the list operations one per page) and
    // hands the answer to its reader, which fills the caller's holders, the result code and the message.
    // A transport status other than 200 raises CXException with the operation's HTTPCTLERR_ code;
    // marketplace errors come back only as the result code. Method names are read from section ZOPServer
    // of network.ini at each call.

    // Goods list: approve_status by kind (1 onsale, 2 instock, 3 irregular, 5 all, else empty), pages of 999.
    // Every page is fetched, also above 5000 items; a page whose result is not a success ends the listing
    // with that page's code and message (the caller must not take the list as complete).
    void DownloadGoodsList(const QString& cid, const QString& sellerCids, int32_t listKind, const QString& startDate,
                           const QString& endDate, const QString& keyword, std::vector<ZopItemIdRecord>& items,
                           int32_t& total, QString& code, QString& message);
    void GetCategories(const QString& lastModified, std::vector<ZopCategoryRecord>& categories,
                       QString& answerLastModified, QString& code, QString& message);
    void GetAuthorizedCategories(std::vector<ZopCategoryRecord>& categories, std::vector<ZopBrandRecord>& brands,
                                 QString& code, QString& message);
    void GetItemProps(int64_t cid, const QString& lastModified, std::vector<ZopCategoryPropertyRecord>& properties,
                      QString& answerLastModified, QString& code, QString& message);
    void GetItemPropValues(int64_t cid, const QString& lastModified,
                           std::vector<ZopCategoryPropertyValueRecord>& values, QString& answerLastModified,
                           QString& code, QString& message);
    void GetProductByProps(int64_t cid, const QString& props, std::vector<ZopProductRecord>& products, QString& code,
                           QString& message);
    void GetProduct(int64_t productId, ZopProductRecord& product, QString& code, QString& message);
    void SearchProducts(int64_t cid, const QString& keyword, const QString& status, int64_t pageNo,
                        int32_t verticalMarket, std::vector<ZopProductSearchRecord>& products, int64_t& total,
                        QString& code, QString& message);
    void GetSellerCategories(std::vector<ZopShopCategoryRecord>& categories, QString& code, QString& message);
    void GetDeliveryTemplates(std::vector<ZopPostPageRecord>& templates, QString& code, QString& message);
    void GetUser(const QString& nick, ZopUserRecord& user, QString& code, QString& message);
    // The fields a full item download asks for.
    static const QString& ItemDownloadFields();
    // Full item (field list of the item download), or only its detail_url when `detailUrlOnly`.
    void GetItem(const QString& iid, int64_t numIid, bool detailUrlOnly, ZopItem& item, QString& code,
                 QString& message);
    void GetNumberIds(const QString& iid, ZopOnsaleItemRecord& ids, QString& code, QString& message);
    // One page of 200 of the items on sale / in the warehouse.
    void GetItemsOnsale(int32_t pageNo, std::vector<ZopOnsaleItemRecord>& items, int32_t& total, QString& code,
                        QString& message);
    void GetItemsInventory(int32_t pageNo, std::vector<ZopOnsaleItemRecord>& items, int32_t& total, QString& code,
                           QString& message);
    void GetTradeFullInfo(const QString& tid, ZopTrade& trade, QString& code, QString& message);
    // Cash on delivery when the order type is "cod" in any case; the fetcher is the trade's receiver.
    void SendDelivery(const QString& tid, const QString& outSid, const QString& orderType, const QString& companyCode,
                      const DeliverySenderRecord& sender, const DeliveryFetcherRecord& fetcher, bool& success,
                      QString& code, QString& message);
    void AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code, QString& message);
    void GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message);
    // Recommended companies, then (after a successful first answer) the others.
    void GetLogisticsCompanies(std::vector<ZopLogisticsCompanyRecord>& companies, QString& code, QString& message);
    virtual void GetItemCatFeatures(int64_t cid, const QString& attrKeys, TextMap& features, QString& code,
                                    QString& message);
    // Pages of 50; a page whose answer is not a success is sent up to three times in all.
    void GetTradesSoldIncrement(const QString& startModified, const QString& endModified, std::vector<ZopTrade>& trades,
                                QString& code, QString& message);

    // ---- Publishing.
    // A body longer than PostMaxBytes is not sent: "1001" with the DesTooLong text.
    // The add is sent once (Network/SendOnce.h); a caller that opened a send-once scope around it learns
    // there whether a failure left the add's outcome unknown.
    void AddItem(const ZopItem& item, ZopItemResult& result, QString& code, QString& message);
    void UpdateItem(const ZopItem& item, ZopItemResult& result, QString& code, QString& message);
    static void BuildItemParams(const ZopItem& item, ZopParamMap& params);
    // The ";$property:value" suffix of one SKU entry: one for every entry of the property names
    // ("pid:vid:property:value", joined by ';') but those of the properties' pairs with a value of the
    // marketplace (a value id not negative). A value of the seller's own keeps its name wherever its pair
    // stands. An entry of fewer than two parts empties the whole suffix.
    static QString BuildCustomPropSuffix(const QString& propertyNames, const QString& properties);

    // ---- Item pictures, item videos and the picture space.
    void JointItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                        QString& message);
    void DeleteItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                         QString& message);
    void UploadItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                         QString& message);
    void AddItemVideo(const ZopItemVideoRequest& request, ZopVideoResult& result, QString& code, QString& message);
    void DeleteItemVideo(const ZopItemVideoRequest& request, ZopVideoResult& result, QString& code, QString& message);
    void GetPicture(const QString& pictureId, QString& deleted, QString& code, QString& message);
    virtual void UploadPictureToSpace(const ZopSpaceUploadRequest& request, ZopPictureResult& result, QString& code,
                                      QString& message);
    virtual void DeleteSpacePictures(const QString& pictureIds, bool& success, QString& code, QString& message);
    virtual void GetUserSpaceInfo(const ZopSpaceInfoRequest& request, ZopServiceTimes& times, QString& code,
                                  QString& message);
    virtual void GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                      QString& message);
    // The item-picture upload's session callback: renews an expired session and asks for one resend.
    static int32_t OnPostFileResult(const QString& answer, ZopMultipartParams& textFields,
                                    CNetworkController* controller);
    // Hands the push handler to the product-server transport.
    void RegisterZopNotifyHandler();

    CCommunicator& GetCommunicator() { return m_communicator; }
    ZopJsonConverter& GetConverter() { return m_converter; }

protected:
    using HttpControllerText = QString error_msgs_detail::SHttpController::*;

    // The signed ZOP request: common parameters with the method, the operation's own parameters, the
    // signature and the body; sent through the communicator with the session callback. A status other
    // than 200 raises `errorCode` with the catalogue text `errorText` of section HttpController and the
    // How an item call names its item: iid when not empty, num_iid when above 0.
    static void SetItemIdentity(ZopParamMap& params, const QString& iid, int64_t numIid);
    // One page of 200 item identifiers (iid, num_iid) of the list the method names, as answer text.
    QString GetItemIdPage(const QString& method, int32_t pageNo);
    // status. Gives the answer as UTF-16 text for the operation's reader.
    QString SendZopRequest(const QString& method, const std::function<void(ZopParamMap&)>& ownParams,
                           const QString& errorCode, HttpControllerText errorText);

    // The same procedure in two steps, for the operations that look at a request before it goes out (the
    // body's size) or send one request more than once (a page whose answer was not a success). The
    // parameter map stays with the body: the session callback re-signs it and rewrites the body.
    struct SZopRequest {
        ZopParamMap params;
        QByteArray body;
    };
    void BuildZopRequest(const QString& method, const std::function<void(ZopParamMap&)>& ownParams,
                         SZopRequest& request);
    QString SendBuiltZopRequest(SZopRequest& request, const QString& errorCode, HttpControllerText errorText);

    // The text fields every multipart upload starts with: v, api_key, session, format, timestamp and
    // method (no session_uid and no lang), values in the ANSI code page.
    void AddMultipartSystemParams(const QString& method, ZopMultipartParams& textFields);
    // Uploads the file with the signed text fields to the gateway; a status other than 200 raises
    // `errorCode`. Gives the answer as UTF-16 text. With `fileContent` those bytes are the file's, and
    // `filePath` only names the file part.
    QString PostZopMultipart(const QString& fileFieldName, const QString& filePath, ZopMultipartParams& textFields,
                             MultipartCallback callback, const QString& errorCode, HttpControllerText errorText,
                             const QByteArray* fileContent = nullptr);

private:
    int32_t FinishLogin(const QByteArray& answer, const QString& nick, QString* message);
    // For an answer that says the session expired: logs the logged-in member in again with its stored
    // password hash. False (nothing renewed) for any other answer, without a logged-in member, and while a
    // login already runs on this thread.
    bool RenewExpiredSession(const QString& answer);

    CCritSec m_lock;
    CCommunicator m_communicator;
    ZopJsonConverter m_converter;
    QString m_loginNick;
    bool m_ownsNotifyLog = false;
};

// Whether a result code reports an expired session: "code:26,subcode:..." or "code:27,subcode:...".
bool IsSessionExpiredResultCode(const QString& code);
