/*
 * Obtains numeric marketplace ids for goods rows and turns the result of a run into an end code.
 * Run starts the pass its mode selects and converts exceptions into worker results, which
 * DataMovingEndCode then weighs against the failed rows. The row pass records each refused row
 * with its group in m_failedRows, and MoveFailedGoodsToDustbin works from that record once the
 * loop is over. The whole-store pass records no rows; it succeeds or fails as one.
 */
#include "maintenance/DataUpgrade.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainThreadCall.h"
#include "common/ServiceHooks.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/UserDB.h"

#include <exception>
#include <utility>

// The limit itself already belongs to the upper range: with topChosen 50, 49 rows go one by one,
// while 50 rows with lastDataMoving 0 take the whole store. Below the limit lastDataMoving plays
// no part.
int32_t ChooseDataMovingMode(int32_t total, int32_t topChosen, int32_t lastDataMoving) {
    if (total < topChosen)
        return total > 0 ? kDataMovingRows : kDataMovingNothing;
    if (lastDataMoving == 0)
        return kDataMovingWholeStore;
    return lastDataMoving == 1 ? kDataMovingRows : kDataMovingNothing;
}

int32_t DataMovingStepPercent(int32_t total, int32_t done) {
    if (total < 1 || done < 0)
        return -1;
    // Working in double keeps the fraction until the cast: 3 of 8 rows is 12.5 * 3 = 37.5,
    // reported as 37.
    return int32_t(100.0 / total * done);
}

int32_t DataMovingEndCode(int32_t workerResult, std::size_t failedRows, int32_t goneCount) {
    // A worker failure outranks failed rows, because an exception can come after some were
    // recorded. Result 103 with two failed rows stays 103, while result 1 with two failed rows and
    // goneCount 0 gives 100.
    if (workerResult == -1 || workerResult == kDataMovingError)
        return kDataMovingError;
    if (workerResult == kDataMovingException)
        return kDataMovingException;
    if (failedRows > 0)
        return goneCount != 0 ? kDataMovingSomeGone : kDataMovingSomeFailed;
    return kDataMovingDone;
}

bool IsCompletedDataMoving(int32_t endCode) {
    return endCode == kDataMovingSomeFailed || endCode == kDataMovingSomeGone || endCode == kDataMovingDone;
}

CDataUpgrade::CDataUpgrade(std::vector<int64_t> rowIds)
    : m_rowIds(std::move(rowIds)), m_total(int32_t(m_rowIds.size())) {}

int32_t CDataUpgrade::Run(int32_t mode, const PercentSink& percent) {
    try {
        switch (mode) {
        case kDataMovingRows:
            return UpgradeRows(percent);
        case kDataMovingWholeStore:
            return UpgradeWholeStore(percent);
        default:
            // DataMovingEndCode does not treat 0 as a failure, so without failed rows a run in
            // mode 0 ends as kDataMovingDone.
            return 0;
        }
    } catch (const CXException& exception) {
        m_errorText = StoreFailureReason(exception);
        return kDataMovingException;
    } catch (...) {
        return kDataMovingError;
    }
}

int32_t CDataUpgrade::UpgradeRows(const PercentSink& percent) {
    if (!ValidateUserSession())
        return -1;
    m_total = int32_t(m_rowIds.size());
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    IWebKissGoods* webKiss = GetWebKissGoods();
    if (!user || !user->GetUserDB() || !webKiss)
        return -1;
    CUserDB& store = *user->GetUserDB();
    QString serverIds;
    std::vector<int64_t> numberIds;
    store.GetGoodsServerID(m_rowIds, serverIds, numberIds);
    const QStringList parts = serverIds.split(u',');
    // Ids and rows are paired by position, so the loop stops at the end of the shorter list.
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(m_rowIds.size()); ++i) {
        // The data service stores the id it gets; a refusal leaves the row without one.
        if (!webKiss->GetNumberIds(parts[i])) {
            QString groupId;
            store.GetGoodsGroupIDByIndex(m_rowIds[size_t(i)], groupId);
            m_failedRows.emplace(m_rowIds[size_t(i)], groupId);
        }
        if (percent)
            percent(DataMovingStepPercent(m_total, int32_t(i + 1)));
    }
    if (!m_failedRows.empty())
        MoveFailedGoodsToDustbin();
    return 1;
}

int32_t CDataUpgrade::UpgradeWholeStore(const PercentSink& percent) {
    if (!ValidateUserSession())
        return -1;
    IWebKissGoods* webKiss = GetWebKissGoods();
    if (!webKiss)
        return -1;
    QString code;
    if (!webKiss->GetOnsaleItems(code)) {
        // A failed list leaves its reason in the same string that otherwise receives the result,
        // and the second list is not requested after the first has failed.
        m_errorText = code;
        return kDataMovingError;
    }
    if (percent)
        percent(50);
    if (!webKiss->GetInventoryItems(code)) {
        m_errorText = code;
        return kDataMovingError;
    }
    if (percent)
        percent(100);
    return 1;
}

void CDataUpgrade::MoveFailedGoodsToDustbin() {
    auto move = [this] {
        IUserCenter* center = GetUserCenter();
        ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
        if (!user)
            return;
        IGoodsGroup* dustbin = user->GetDustbinGroup();
        for (IGoodsGroup* group :
             {user->GetOnlineSellingGroup(), user->GetContrabandGroup(), user->GetOnlineStorageGroup()}) {
            if (!group || !dustbin)
                continue;
            std::vector<int64_t> rows;
            const QString id = group->GetId();
            // Rows are matched by the group recorded when they failed: with 7 in "A" and 9 in "B",
            // the group whose id is "A" takes only row 7.
            for (const auto& [rowId, groupId] : m_failedRows) {
                if (groupId == id)
                    rows.push_back(rowId);
            }
            if (rows.empty())
                continue;
            // Status and marketplace id are reset through the source group, so both calls come
            // before the move takes the rows out of it.
            group->SetGoodsSyncStatusByRowIds(rows, 0);
            group->SetGoodsServerId(rows, QString(), 0);
            group->MoveGoodsTo(rows, dustbin, true);
        }
    };
    // The groups are the goods list's model: they change on the UI thread.
    CMainThreadCallWnd& window = CMainThreadCallWnd::instance();
    if (!window.Exists() || window.IsUIThread()) {
        move();
        return;
    }
    std::exception_ptr failure;
    // The lambda uses locals of this method by reference, so the wait has no time limit: returning
    // early would leave it with dead references. An exception is carried back and rethrown on the
    // calling thread, where Run can turn it into a worker result.
    window.Call(
        [&] {
            try {
                move();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        kInfiniteWait);
    if (failure)
        std::rethrow_exception(failure);
}
