#pragma once
// The data service's face for the shop's goods: the item list, one item's download into a goods record,
// publishing and updating a goods, and the items' numeric ids. Results and threads as for the whole data
// service (app/core/WebKiss.h): synchronous calls on the calling thread, mostly a worker; the result
// classification and the server time come with every face (common/ServiceHooks.h).

#include "Network/ZopSingleRecords.h"
#include "common/DateTime.h"
#include "common/ServiceHooks.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SGoodsSnapshot;

// An end of a goods list's time window that is left open: that end is sent empty and filters nothing.
inline constexpr CTime kNoTimeBound = 0;

// A local goods whose add may have made an item that is not known yet (SettleOpenAdds).
struct SOpenAdd {
    QString ClientId;
    QString SellerCode;
    QString Title;
};

// The result codes of an item update that was neither carried out nor refused as far as the program knows
// (UploadGoods, UpdateGoods): the seller is told which, never that it failed.
namespace update_result {
// Sent, and its answer never came (lost, late, the connection or the tunnel gone), or the look-up of such an
// update could not be made: its outcome is looked up on the item before anything is sent again.
inline const QString kUndecided = QStringLiteral("1002");
// Not sent: since an update whose answer never came, the item changed on the marketplace. Nothing of the
// goods went over the change; the update's rows are settled, so that the seller may download the item or
// upload the goods again over it.
inline const QString kChangedOnMarketplace = QStringLiteral("1003");
}  // namespace update_result

class IWebKissGoods : public virtual IDataServiceHooks {
public:
    // The shop's items changed in a time window (approve selector: 1 on sale, 2 in stock, 3 irregular,
    // 5 all, any other value no filter; an end of kNoTimeBound is open). Every page is listed, however many items the
    // shop has; a page that fails ends the listing with its code and message, and the list is then not complete.
    virtual void GetGoodsList(const QString& categoryId, const QString& shopCategoryIds, int32_t approveSelector,
                              CTime startTime, CTime endTime, const QString& keyword,
                              std::vector<ZopItemIdRecord>& items, int32_t& total, QString& code, QString& message) = 0;
    // Reads one item into a goods record and appends its pictures, SKUs and videos (their GoodsId left
    // empty for the caller); the title comes out too. With `detailOnly` only the item's page address is
    // read, and its last four characters are stored as the member's DbNum. A picture that cannot be
    // downloaded is left out and named in the record's UploadFailedMsg and in the message; a picture file
    // that cannot be written raises (CWebKiss::DownloadPictureByDigest), never taken for a failed download.
    virtual void DownloadGoods(const QString& iid, int64_t numIid, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                               std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos, QString& title,
                               QString& code, QString& message, bool detailOnly) = 0;
    // Publishes the stored goods (row id and its record) with its SKUs, pictures and videos: as an update
    // when it has a ServerId or a NumberId, else as a new item. Once the marketplace holds the item, its
    // ids are in the store and in the record whatever fails later; a later failure marks the goods for
    // another upload (UploadStatus 300, the failed step in UploadFailedMsg) and names the step in the
    // message. A refused add is a failure (raised for an HTTP status, its code for an error answer) and
    // takes over no item. An add whose outcome is unknown takes only the item it made; when that is not
    // found, the failure is raised and the goods keeps no ids but a mark in the store, so that its next
    // upload looks for the item again before it adds. A `digest` (the goods' content digest) is recorded
    // for the item among the uploaded contents in the same write as the outcome, when the item is held.
    // The outcome goes over the goods only while the store holds what was sent: the row as the caller read it
    // (`asRead`, when `goods` is a form of it made for sending; else `goods` itself) and the SKU and picture
    // rows read with the send (database/GoodsSnapshot.h). When any of them changed meanwhile, only the item's
    // ids and the journal's closes are stored: the goods keeps the change and its state (to be uploaded), and
    // `goods` comes back as the row holds it.
    // An update whose answer never came is not repeated blind: before the goods' next update its item is
    // looked up (nothing sent when that fails), and the update is sent only when the item holds nothing but
    // ours; an item holding what the goods would send is in step without a send; an item changed on the
    // marketplace since is left as it is. Such outcomes come as the codes of `update_result`.
    virtual void UploadGoods(int64_t rowId, SGoodsRecord& goods, QString& code, QString& message,
                             const QString& digest = QString(), const SGoodsRecord* asRead = nullptr) = 0;
    // Settles the adds whose outcome is unknown before a download stores what it lists: the item such an
    // add made, found by the rules of the upload's look-up, is attached to its goods (the goods takes its
    // ids and the add's rows are closed in one write), so the download finds it as that goods's and never
    // stores it as a new one. The goods whose adds stay open (nothing found yet, or a list that could not
    // be read) are returned: a listed item of their seller code and title may still be theirs.
    virtual std::vector<SOpenAdd> SettleOpenAdds() = 0;
    // Sends the goods as an update of its item, without pictures, videos or store work.
    virtual void UpdateGoods(const SGoodsRecord& goods, QString& code, QString& message) = 0;
    // After a change of the goods that the marketplace took (an upload, the picture move's update), the
    // goods' local copy becomes the item as the marketplace holds it (it may have renamed or normalised
    // what was sent): the item is looked up, never sent again, and its fields, SKUs and modification time
    // become the row; its pictures and videos stay as stored, and so do the fields the item does not
    // carry (group, marks). The caller first stores the change's outcome with the row in step and without a
    // modification time (CUserDB::SetGoodsUploaded with an empty time); `asStored` is the row as so stored
    // with the SKU and picture rows the change sent. Nothing is stored when the item cannot be read, or when
    // the store no longer holds `asStored` (the seller's edit stays): the row's empty time then has the next
    // download fetch the item. The record stored, if any; a failure of the store is raised.
    virtual std::optional<SGoodsRecord> ReadBackPublished(const SGoodsSnapshot& asStored) = 0;
    // Stores the numeric id of one item id; true on success.
    virtual bool GetNumberIds(const QString& iid) = 0;
    // Store the numeric ids of the items on sale / in the warehouse in one transaction; true on success.
    virtual bool GetOnsaleItems(QString& code) = 0;
    virtual bool GetInventoryItems(QString& code) = 0;

    ~IWebKissGoods() override = default;
};

// The installed data service's goods face; null until one is installed.
IWebKissGoods* GetWebKissGoods();
