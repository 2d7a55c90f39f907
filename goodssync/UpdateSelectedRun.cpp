#include "goodssync/UpdateSelectedRun.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/CommonConfiguration.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/GoodsBatchStore.h"
#include "goodssync/SyncWorker.h"

namespace {

// The built-in group a goods belongs in by its marketplace state; null when none fits.
IGoodsGroup* StateGroup(ILoginedUser& user, const SGoodsRecord& goods) {
    if (goods.ApproveStatus == 0)
        return user.GetOnlineSellingGroup();
    if (goods.ApproveStatus == -2)
        return goods.isViolate == 1 ? user.GetContrabandGroup() : user.GetOnlineStorageGroup();
    return nullptr;
}

}  // namespace

CUpdateSelectedRun::CUpdateSelectedRun(ILoginedUser& user, IWebKissGoods& goods, std::vector<int64_t> rowIds)
    : m_user(user), m_goods(goods), m_rowIds(std::move(rowIds)) {}

void CUpdateSelectedRun::Run() {
    if (Cancel) {
        m_result = UpdateSelectedCancelled;
        return;
    }
    try {
        UpdateItems();
    } catch (const CXException& e) {
        // A damaged store or a full disk in the seller's words, never the access layer's report.
        m_errorText = StoreFaultStopText(e);
        m_result = UpdateSelectedException;
    } catch (...) {
        m_result = UpdateSelectedUnknownError;
    }
}

void CUpdateSelectedRun::UpdateItems() {
    m_result = UpdateSelectedDone;
    if (!ValidateUserSession()) {
        m_result = UpdateSelectedInvalidUser;
        return;
    }
    CUserDB& store = *m_user.GetUserDB();
    QString serverIdText;
    std::vector<int64_t> numberIds;
    store.GetGoodsServerID(m_rowIds, serverIdText, numberIds);
    const QStringList serverIds = serverIdText.split(u',');
    const auto common = GetCommonConfigHolder().Get();
    const QString noItem = common->UploadImage.NoItem;
    const QString itemDeleted = common->UploadImage.itemDeleted;
    const int32_t total = Total();

    CGoodsBatchStore batch(store);
    for (size_t i = 0; i < size_t(serverIds.size()) && i < numberIds.size() && i < m_rowIds.size(); ++i) {
        if (Cancel) {
            m_result = UpdateSelectedCancelled;
            break;
        }
        const int64_t rowId = m_rowIds[i];
        SDownloadedGoods goods;
        QString failure;
        QString lastCode;
        int32_t result = ServiceResultFailure;
        try {
            result = RunSyncOperation(failure, [&](QString& code, QString& message) {
                // Afresh for every goods: no code of an earlier one may judge this one.
                goods = SDownloadedGoods();
                code.clear();
                message.clear();
                m_goods.DownloadGoods(serverIds[qsizetype(i)], numberIds[i], goods.Goods, goods.Pictures, goods.Skus,
                                      goods.Videos, goods.Title, code, message, false);
                lastCode = code;
            });
        } catch (...) {
            // A picture file that found the disk full would fail every goods after it alike: the run stops,
            // keeping the goods stored before.
            if (StoreFaultOf(std::current_exception()) != EStoreFault::None)
                throw;
            result = ServiceResultFailure;
            failure = ExceptionMessageText(std::current_exception());
        }
        if (result != ServiceResultSuccess && (lastCode == noItem || lastCode == itemDeleted)) {
            QString groupId;
            store.GetGoodsGroupIDByIndex(rowId, groupId);
            m_deleted[rowId] = groupId;
        }
        if (result == ServiceResultSuccess && goods.Goods.ServerId.isEmpty() && goods.Goods.NumberId == 0) {
            result = ServiceResultFailure;
            failure = FormatMessageText(&SMessageTexts::DownloadItemWithoutIds, {});
        }
        if (result != ServiceResultSuccess) {
            // A read that failed tells nothing about the goods: its row stays as it was (marking it refused
            // would make every later download take it for a local change), and the end text says why.
            NoteFailure(failure);
            m_result = UpdateSelectedSomeFailed;
        } else {
            QString clientId;
            QString groupId;
            store.GetClientIdByRowId(rowId, clientId, groupId);
            goods.Goods.ClientId = clientId;
            goods.Goods.UploadStatus = GoodsInStep;
            if (IGoodsGroup* holding = m_user.GetGroup(groupId)) {
                batch.StoreExisting(goods, rowId, *holding, StateGroup(m_user, goods.Goods));
                ++m_updated;
            } else {
                // Every goods row belongs to a group; one whose group is gone is left as it is.
                m_result = UpdateSelectedSomeFailed;
            }
        }
        if (Progress)
            Progress(total, int32_t(i + 1));
    }
    batch.Finish();
    if (!m_deleted.empty())
        PutAwayDeleted();
}

void CUpdateSelectedRun::NoteFailure(const QString& failure) {
    const QString text = failure.isEmpty() ? GetMainLanguage()->Strings.UnknownError : failure;
    if (!m_failures.contains(text))
        m_failures.append(text);
}

void CUpdateSelectedRun::PutAwayDeleted() {
    IGoodsGroup* dustbin = m_user.GetDustbinGroup();
    // Only goods of the three online groups go: a goods the seller keeps in a group of their own stays.
    for (IGoodsGroup* group :
         {m_user.GetOnlineSellingGroup(), m_user.GetContrabandGroup(), m_user.GetOnlineStorageGroup()}) {
        if (!group)
            continue;
        std::vector<int64_t> rowIds;
        for (const auto& [rowId, groupId] : m_deleted)
            if (groupId == group->GetId())
                rowIds.push_back(rowId);
        if (rowIds.empty())
            continue;
        group->SetGoodsSyncStatusByRowIds(rowIds, 0);
        group->SetGoodsServerId(rowIds, QString(), 0);
        if (dustbin)
            group->MoveGoodsTo(rowIds, dustbin, false);
    }
}

QString CUpdateSelectedRun::ResultMessage() const {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    QString text;
    switch (m_result.load()) {
    case UpdateSelectedDone:
    case UpdateSelectedSomeFailed:
        text = FormatStringText(*catalogue, &SStringTexts::UpdateSelItemsFinished,
                                {Total(), m_updated.load(), Total() - m_updated.load()});
        break;
    case UpdateSelectedCancelled:
        text = strings.UpdateSelItemsCanceled;
        break;
    case UpdateSelectedException:
        text = strings.UpdateItemError + m_errorText;
        break;
    case UpdateSelectedInvalidUser:
        text = strings.ValidUserFailed;
        break;
    case UpdateSelectedUnknownError:
        text = strings.UpdateItemError + strings.UnknownError;
        break;
    default:
        break;
    }
    // Why goods failed, each reason once.
    for (const QString& failure : m_failures)
        text += u'\n' + strings.UpdateItemError + failure;
    return text;
}
