#include "app/core/dataservice/WebKiss.h"

#include "app/core/GoodsPosition.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissPacing.h"
#include "app/core/dataservice/WebKissTexts.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/GoodsSnapshot.h"
#include "database/SendJournal.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <exception>
#include <map>
#include <optional>

namespace {

// The marketplace's refusal of a main picture address outside the member's picture space.
const QString kMainPictureRefused = QStringLiteral("Item service unavailable:您所传入的商品主图url不属于您的图片空间");

// The main picture of a goods as the store gives it.
struct SMainPicture {
    QString address;
    QString name;
    int32_t kind = 0;
};

// Reuses the picture-space copy of the main picture when the member's picture map has one.
SMainPicture ReadMainPicture(CUserDB& store, const QString& clientId, CDescPictureUploader& pictureMap) {
    SMainPicture main;
    store.GetMainPicUrl(clientId, main.address, main.name, main.kind);
    SPictureRecord copy;
    if (pictureMap.FindSpaceCopy(main.name, copy)) {
        main.address = copy.newpath;
        pictureMap.UpdatePicUsedTimes(copy.picmd5, copy.usedtimes + 1, GetServerDateString());
    }
    return main;
}

}  // namespace

void CWebKiss::UpdateGoods(const SGoodsRecord& goods, QString& code, QString& message) {
    ZopItem item;
    ConvertGoodsToItem(goods, item);
    std::vector<SSkuUnit> units;
    GetMemberGoodsStore().GetSkuUnitsByGoodsId(goods.ClientId, units);
    for (const SSkuUnit& unit : units)
        item.skus.push_back(MakePublishSku(unit));
    AlignSellerValueAliases(item);
    if (const std::optional<SUncarriedValue> uncarried = FindUncarriedListValue(item, units)) {
        code = ZopJsonConverter::kUnknownCode;
        message = UncarriedValueText(goods.Title, *uncarried);
        return;
    }
    ZopItemResult result;
    std::optional<CStoreTransaction> noReads;
    UpdateItemOnce(goods, item, result, code, message, noReads);
}

void CWebKiss::RunWithRetry(const std::function<void(QString& code, QString& message)>& call, QString& code,
                            QString& message) {
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    const QString retryError = common ? common->UploadImage.WebServiceError : QString();
    const QString retryFailed = common ? common->UploadImage.WebServiceFailed : QString();
    const auto isRetryCode = [&](const QString& answer) {
        return (!retryError.isEmpty() && answer == retryError) || (!retryFailed.isEmpty() && answer == retryFailed);
    };
    const auto network = GetNetworkCfg();
    const int32_t attempts = ZopAttemptCount(*network);
    const uint32_t firstWait = network->AuctionWSServer.PublishCallDelay;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        SleepMilliseconds(attempt == 0 ? firstWait : 500);
        call(code, message);
        if (IsSuccessCode(code) || !isRetryCode(code))
            return;
    }
}

void CWebKiss::UploadGoods(int64_t rowId, SGoodsRecord& goods, QString& code, QString& message, const QString& digest,
                           const SGoodsRecord* asRead) {
    const CTickCounter started;
    CUserDB& store = GetMemberGoodsStore();
    ILoginedUser& user = *GetUserCenter()->GetLoginedUser();

    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    // The reads that decide the item's request are made in the transaction that then writes its journal
    // row: one commit instead of a lock and a look at the journal file for every read. IMMEDIATE, so that
    // the row's write never meets another connection's write half-way (which SQLite would refuse at once).
    std::optional<CStoreTransaction> decided(std::in_place, connection, CStoreTransaction::ELock::Immediate);
    ZopItem item;
    ConvertGoodsToItem(goods, item);
    std::vector<SSkuUnit> units;
    if (goods.GetAuctionType() != 0) {
        store.GetSkuUnitsByGoodsId(goods.ClientId, units);
        for (const SSkuUnit& unit : units)
            item.skus.push_back(MakePublishSku(unit));
    }
    AlignSellerValueAliases(item);
    // Refused before anything is sent: a value the marketplace's lists would cut or misread.
    if (const std::optional<SUncarriedValue> uncarried = FindUncarriedListValue(item, units)) {
        code = ZopJsonConverter::kUnknownCode;
        message = UncarriedValueText(goods.Title, *uncarried);
        return;
    }
    // What is sent, for the outcome to go over only while the store still holds it: the row as the caller
    // read it, and the SKU and picture rows as they are read with the send.
    SGoodsSnapshot sent;
    sent.RowId = rowId;
    sent.Goods = asRead ? *asRead : goods;
    ReadGoodsSubRows(store, sent);

    CDescPictureUploader pictureMap;
    SMainPicture main = ReadMainPicture(store, goods.ClientId, pictureMap);
    // A main picture still to be sent goes with the item by its address.
    if (main.kind == 2)
        item.pic_path = main.address;
    if (main.address.isEmpty() && main.name.isEmpty()) {
        code = ZopJsonConverter::kUnknownCode;
        message = ItemMustImageText();
        return;
    }

    const bool update = !goods.ServerId.isEmpty() || goods.NumberId > 0;
    ZopItemResult result;
    const auto send = [&] {
        if (update)
            UpdateItemOnce(goods, item, result, code, message, decided);
        else
            AddItemOrAdopt(rowId, goods, item, result, code, message, decided);
        decided.reset();  // a second send reads nothing more: its row is committed on its own
    };
    send();
    message = message.trimmed();
    if (message == kMainPictureRefused) {
        main.address.clear();
        item.pic_path.clear();
        send();
    }
    if (!IsSuccessCode(code)) {
        PaceSince(started, GetNetworkCfg()->AuctionWSServer.UploadMinDelay);
        return;
    }

    // The marketplace holds the item now: its ids are stored at once, in a write of their own, so that
    // whatever fails below, the next publish updates this item instead of adding it a second time. An
    // answer without ids keeps the ones the goods had.
    if (result.iid.isEmpty())
        result.iid = goods.ServerId;
    if (result.num_iid <= 0)
        result.num_iid = goods.NumberId;
    goods.ServerId = result.iid;
    goods.NumberId = result.num_iid;
    sent.Goods.ServerId = result.iid;
    sent.Goods.NumberId = result.num_iid;
    {
        CStoreTransaction ids(connection, CStoreTransaction::ENesting::Refuse);
        // With its ids stored the goods is no longer one that may have been added: the ids and the close
        // of the add's rows in one write.
        if (update) {
            store.SetGoodsServerId({rowId}, result.iid, result.num_iid);
        } else {
            store.SetAddedGoodsIds(rowId, result.iid, result.num_iid);
            store.Journal().CloseAll(goods.ClientId, QString::fromUtf16(send_op::kItemAdd));
        }
        ids.Commit();
    }

    QString failedStep;
    std::optional<CStoreTransaction> transaction;
    std::optional<SGoodsRecord> readBack;
    bool inStep = false;
    try {
        // Each picture and video the marketplace took is stored with the close of its journal row, at the
        // latest in the commit of the next request's row: a kill half-way leaves what was sent known as
        // sent, or its row open to be looked up. The last pictures' write is left open and takes the
        // goods' outcome too, one commit for both.
        PublishMedia(user, store, goods, result, pictureMap, main.address, main.name, code, message, failedStep,
                     connection, transaction);
        // IMMEDIATE: the outcome compares the stored goods with what was sent and then writes over it.
        if (!transaction)
            transaction.emplace(connection, CStoreTransaction::ELock::Immediate);
        // The marketplace's time goes with the copy read back below: a row without one is fetched by the
        // next download, where the item as the marketplace holds it shows whatever it made of what was sent.
        inStep = StorePublishedInStep(user, store, sent, failedStep);
        // The item holds this content now: a later upload of the same content under another goods is
        // a duplicate.
        if (!digest.isEmpty())
            store.SaveUniqueGoodsRecord(goods.ServerId, goods.NumberId, digest);
        transaction->Commit();
        if (inStep && failedStep.isEmpty())
            readBack = ReadBackPublished(sent);
    } catch (...) {
        QString reason;
        try {
            transaction.reset();
            throw;
        } catch (const CXException& e) {
            const EStoreFault fault = StoreFaultOf(e);
            reason = fault != EStoreFault::None ? StoreFaultText(fault) : e.Desc;
        } catch (const std::exception& e) {
            reason = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        // The item exists with what was sent; the goods keeps its ids and is marked for another upload.
        // The seller learns of it through the exception, which the worker hands to the UI thread.
        goods.UploadStatus = GoodsUploadFailed;
        goods.UploadFailedMsg = FormatMessageText(&SMessageTexts::UploadStepSave, {reason});
        try {
            store.SetUploadErrorResult(rowId, goods.UploadFailedMsg);
        } catch (...) {
            // The store itself failed: the exception raised below says so already.
        }
        throw;
    }
    if (readBack) {
        goods = std::move(*readBack);
    } else if (inStep) {
        goods.LastModifyTime.clear();
        goods.UploadStatus = failedStep.isEmpty() ? GoodsInStep : GoodsUploadFailed;
        goods.UploadFailedMsg = failedStep;
    } else if (sent.Goods.ClientId == goods.ClientId) {
        // Changed while it was sent: the record is the row as the seller left it, the item's ids with it.
        goods = sent.Goods;
    }
    if (!failedStep.isEmpty())
        message = failedStep;
    PaceSince(started, GetNetworkCfg()->AuctionWSServer.UploadMinDelay);
}

bool CWebKiss::StorePublishedInStep(ILoginedUser& user, CUserDB& store, SGoodsSnapshot& sent,
                                    const QString& failedStep) {
    if (!StoreHoldsGoods(store, sent)) {
        // The item took what was sent, the goods holds something newer: nothing of the copy read for the
        // send goes over it, and it stays to be uploaded as the seller left it.
        SGoodsSnapshot now;
        if (ReadGoodsSnapshot(store, sent.RowId, now))
            sent.Goods = now.Goods;
        return false;
    }
    const int64_t rowId = sent.RowId;
    user.SetGoodsOnlineState(rowId, sent.Goods.GoodsGroupId,
                             sent.Goods.ApproveStatus == 0 ? GoodsPositionSelling : GoodsPositionStorage);
    store.SetGoodsUploaded(rowId, QString());
    if (!failedStep.isEmpty())
        store.SetUploadErrorResult(rowId, failedStep);
    // The row as written, for a read-back to go over only that.
    std::map<int64_t, SGoodsRecord> written;
    store.GetGoodsDetailsInfoEx({rowId}, written);
    sent.Goods = written.at(rowId);
    return true;
}

std::optional<SGoodsRecord> CWebKiss::ReadBackPublished(const SGoodsSnapshot& asStored) {
    const SGoodsRecord& goods = asStored.Goods;
    const int64_t rowId = asStored.RowId;
    CUserDB& store = GetMemberGoodsStore();
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    ZopItem item;
    QString code;
    QString message;
    try {
        m_controller->GetItem(goods.ServerId, goods.NumberId, false, item, code, message);
    } catch (const CXException&) {
        return std::nullopt;  // not read: the row's empty modification time has the next download fetch it
    }
    QString field;
    QString amount;
    if (!IsSuccessCode(code) || FindUnreadableAmount(item, field, amount))
        return std::nullopt;
    // The item's fields over the row as stored; what the item does not carry (group, marks) stays the row's.
    SGoodsRecord copy = goods;
    ConvertItemToGoods(item, copy);
    // The row's ids, which the look-up named, stay whatever the answer holds.
    copy.ServerId = goods.ServerId;
    copy.NumberId = goods.NumberId;
    std::vector<SSkuUnit> skus;
    for (const ZopItemSku& sku : item.skus) {
        skus.push_back(ConvertItemSku(sku));
        skus.back().GoodsId = goods.ClientId;
    }
    // IMMEDIATE: the goods is compared and then written, and no other write may come between.
    CStoreTransaction write(connection, CStoreTransaction::ELock::Immediate);
    // Only over the goods as the publish left it: an edit the seller saved meanwhile is theirs to upload.
    if (!StoreHoldsGoods(store, asStored))
        return std::nullopt;
    // The row becomes the copy, written where it holds otherwise (the time at least): the marketplace
    // mostly keeps what was sent, and a whole row with its SKUs costs as much as the look-up.
    store.UpdateAGoodsOverStored(rowId, goods, copy);
    store.ReplaceChangedSkuUnits(goods.ClientId, skus);
    write.Commit();
    return copy;
}
