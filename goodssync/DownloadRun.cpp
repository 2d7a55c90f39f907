#include "goodssync/DownloadRun.h"

#include "Network/ZopSingleRecords.h"
#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/WebKissReference.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/DateTime.h"
#include "common/ErrorMsgs.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/SideThread.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/RefetchMarks.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"
#include "goodssync/GoodsBatchStore.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <set>
#include <thread>

namespace {

// Local goods changed and not yet on the marketplace: changed since the last upload, or changed and
// refused by the last upload. Either would lose the seller's changes when overwritten.
bool IsChangedLocally(int32_t uploadStatus) {
    return uploadStatus == GoodsChanged || uploadStatus == GoodsUploadFailed;
}

QString Strings(QString SStringTexts::*text) { return GetMainLanguage()->Strings.*text; }

// How many goods' fetches are handed to the side thread before the oldest of them is stored, and what a
// fetch that was not made answers.
constexpr size_t kFetchesAhead = 2;
constexpr int32_t kFetchSkipped = -1;

bool SameListedGoods(const ZopItemIdRecord& a, const ZopItemIdRecord& b) {
    return (!a.iid.isEmpty() && a.iid == b.iid) || (a.num_iid != 0 && a.num_iid == b.num_iid);
}

}  // namespace

void DropRepeatedListings(std::vector<std::vector<ZopItemIdRecord>>& lists,
                          const std::vector<EGoodsPosition>& positions) {
    std::set<QString> iids;
    std::set<int64_t> numIids;
    const auto seen = [&](const ZopItemIdRecord& item) {
        return (!item.iid.isEmpty() && iids.count(item.iid)) || (item.num_iid != 0 && numIids.count(item.num_iid));
    };
    const auto note = [&](const ZopItemIdRecord& item) {
        if (!item.iid.isEmpty())
            iids.insert(item.iid);
        if (item.num_iid != 0)
            numIids.insert(item.num_iid);
    };
    const auto repeated = [&](const ZopItemIdRecord& item) {
        const bool before = seen(item);
        note(item);
        return before;
    };
    const auto held = [&](size_t list) { return list < positions.size() && positions[list] == GoodsPositionHeld; };
    // The held lists first: their goods leave the other lists.
    for (const bool heldLists : {true, false})
        for (size_t list = 0; list < lists.size(); ++list)
            if (held(list) == heldLists)
                std::erase_if(lists[list], repeated);
}

int32_t EstimateSecondsLeft(uint32_t elapsedMs, int32_t fetched, int32_t left) {
    if (fetched <= 0)
        return -1;
    return int32_t((int64_t(elapsedMs) * std::max(0, left) / fetched + 999) / 1000);
}

void NormaliseDownloadWindow(CTime& from, CTime& to) {
    const QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime latest(QDate(2056, 1, 1), QTime(0, 0));
    const auto clamp = [&](CTime time) {
        return std::clamp(time, CTime(earliest.toSecsSinceEpoch()), CTime(latest.toSecsSinceEpoch()));
    };
    // An end without a date (an unticked picker) stays open.
    if (from != kNoTimeBound)
        from = QDateTime(QDateTime::fromSecsSinceEpoch(clamp(from)).date(), QTime(0, 0)).toSecsSinceEpoch();
    if (to != kNoTimeBound)
        to = QDateTime(QDateTime::fromSecsSinceEpoch(clamp(to)).date(), QTime(23, 59, 59)).toSecsSinceEpoch();
}

void AddToHistory(std::vector<int64_t>& history, int64_t value, int32_t max) {
    history.erase(std::remove(history.begin(), history.end(), value), history.end());
    history.insert(history.begin(), value);
    if (int32_t(history.size()) > std::max(max, 0))
        history.resize(size_t(std::max(max, 0)));
}

void AddToHistory(QStringList& history, const QString& value, int32_t max) {
    history.removeAll(value);
    history.prepend(value);
    while (history.size() > std::max(max, 0))
        history.removeLast();
}

CDownloadRun::CDownloadRun(ILoginedUser& user, IWebKissGoods& goods, IWebKissReference& reference)
    : m_user(user), m_goods(goods), m_reference(reference) {}

CDownloadRun::~CDownloadRun() = default;

QString CDownloadRun::StatusText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_statusText;
}

QString CDownloadRun::ResultText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_resultText;
}

QString CDownloadRun::LastErrorText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_lastErrorText;
}

void CDownloadRun::SetStatusText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_statusText = text;
}

void CDownloadRun::SetResultText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_resultText = text;
}

void CDownloadRun::SetLastErrorText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_lastErrorText = text;
}

int32_t CDownloadRun::SecondsLeft() const {
    if (!m_fetching)
        return -1;
    return EstimateSecondsLeft(m_fetchClock.WorkedMs(), m_fetched, Total - Processed);
}

void CDownloadRun::SetHold(bool held) {
    m_hold = held;
    m_fetchClock.Hold(held);
}

void CDownloadRun::WaitWhileHeld() const {
    while (m_hold && !Cancel)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void CDownloadRun::PrepareDownload() {
    Total = 1;
    Processed = 0;
    Succeeded = 0;
    Stored = 0;
    m_fetched = 0;
    Failed = 0;
    OpenConflicts = 0;
    Cancel = false;
    SetHold(false);
    m_fetching = false;
    ConflictsPresent = false;
    ResultsShown = false;
    SetResultText(QString());
    SetLastErrorText(QString());
    Results.Clear();
}

QString CDownloadRun::CancelledText() const {
    // Cancelled while the lists were asked for: how many goods there were is not known, and none was fetched.
    if (!m_fetching)
        return FormatMessageText(&SMessageTexts::DownloadCancelledBeforeCount, {});
    const int32_t notReached = std::max(0, Total.load() - Processed.load());
    return FormatMessageText(&SMessageTexts::DownloadCancelled, {Stored.load(), Failed.load(), notReached});
}

void CDownloadRun::RefreshDownloadStatus(bool finished) {
    const int32_t done = Processed.load();
    const int32_t position = finished ? done : std::min(done + 1, Total.load());
    SetStatusText(FormatStringText(&SStringTexts::ProgressDownloadingGoods,
                                   {position, Total.load(), Succeeded.load(), Failed.load()}));
}

void CDownloadRun::DownloadGoods() {
    StopAtStoreFault([this] { DownloadListed(); });
}

void CDownloadRun::ForceDownload() {
    StopAtStoreFault([this] { DownloadTicked(); });
}

void CDownloadRun::StopAtStoreFault(const std::function<void()>& run) {
    try {
        run();
    } catch (const CXException& failure) {
        if (StoreFaultOf(failure) == EStoreFault::None)
            throw;
        // A damaged page or a full disk fails every goods after it alike: the run stops with the seller's
        // text, never going on as if the goods were not there or a list of the same failure. The goods
        // stored before keep their rows: the batch commits them (when SQLite ended it, there is nothing
        // left to commit), and nothing of the goods that failed was written.
        m_batch.reset();
        m_fetching = false;
        SetResultText(StoreFaultStopText(failure));
        SetStatusText(ResultText());
        emit CAppNotifier::Instance().reloadGroupView();
    }
}

void CDownloadRun::DownloadListed() {
    if (Cancel)
        return;
    SetStatusText(Strings(&SStringTexts::ProgressValidatingUser));
    if (!ValidateUserSession() || Cancel)
        return;  // the session check has told the seller

    SetStatusText(Strings(&SStringTexts::ProgressUpdatingShopCategories));
    QString failure;
    const int32_t refreshed = RunSyncOperation(
        failure, [&](QString& code, QString& message) { m_reference.UpdateShopCategories(code, message, false); });
    if (refreshed != ServiceResultSuccess) {
        SetResultText(Strings(&SStringTexts::DownloadFailMsg) + failure);
        return;
    }

    // Items made by adds whose answers were lost go to their goods before any listed item is compared
    // with the local rows.
    m_openAdds = m_goods.SettleOpenAdds();

    SetStatusText(Strings(&SStringTexts::ProgressGettingDownloadGoodsCount));
    const EGoodsPosition chosen = Criteria.PositionCode;
    std::vector<EGoodsPosition> positions;
    if (chosen == GoodsPositionAll)
        positions = {GoodsPositionSelling, GoodsPositionStorage, GoodsPositionHeld};
    else
        positions = {chosen};
    std::vector<std::vector<ZopItemIdRecord>> lists(positions.size());
    bool overload = false;
    for (size_t i = 0; i < positions.size() && !Cancel; ++i) {
        if (positions[i] == GoodsPositionHeld)
            SyncSleep(GetSyncPauses().BeforeThirdListMs);
        int32_t listTotal = 0;
        GetGoodsList(positions[i], lists[i], listTotal);
        if (listTotal > kMaxDownloadGoods) {
            overload = true;
            break;
        }
    }
    if (!overload && !Cancel) {
        // The limit is the marketplace's, on what it lists; the count is of the goods, each once.
        size_t sum = 0;
        for (const auto& list : lists)
            sum += list.size();
        overload = sum > size_t(kMaxDownloadGoods);
        DropRepeatedListings(lists, positions);
        sum = 0;
        for (const auto& list : lists)
            sum += list.size();
        Total = int32_t(std::min<size_t>(sum, size_t(INT32_MAX)));
    }

    // A failure text of a list request stays the text the end of the run shows.
    const bool listFailed = !ResultText().isEmpty();
    if (!Cancel || overload) {
        if (overload) {
            if (!listFailed)
                SetResultText(Strings(&SStringTexts::DownloadOverloadGoods));
        } else if (Total == 0) {
            if (!listFailed)
                SetResultText(Strings(&SStringTexts::DownloadNoGoods));
        } else {
            m_batch = std::make_unique<CGoodsBatchStore>(*m_user.GetUserDB(), true);
            m_fetchClock.Start();
            m_fetchClock.Hold(m_hold);  // a question asked while the goods were listed holds the clock too
            m_fetching = true;
            CSideThread fetcher;
            for (size_t i = 0; i < positions.size(); ++i) {
                if (Cancel)
                    break;
                FetchGoods(lists[i], positions[i], fetcher);
                std::vector<ZopItemIdRecord>().swap(lists[i]);
            }
            m_batch->Finish();
            m_batch.reset();
            Criteria.PositionCode = chosen;
            RefreshDownloadStatus(true);
            SyncSleep(GetSyncPauses().AfterListsMs);
            if (ResultText().isEmpty())
                SetResultText(
                    Cancel ? CancelledText()
                           : FormatStringText(&SStringTexts::DownloadSucceedMsg, {Succeeded.load(), Failed.load()}));
            ResultsShown = true;
            ShowResultList();
        }
    } else if (ResultText().isEmpty()) {
        SetResultText(CancelledText());  // cancelled while the lists were asked for: nothing was fetched
    }
    m_fetching = false;
    // The run is over: the status line no longer tells of a goods being fetched.
    SetStatusText(ResultText());
    emit CAppNotifier::Instance().reloadGroupView();
}

bool CDownloadRun::GetGoodsList(EGoodsPosition positionCode, std::vector<ZopItemIdRecord>& list, int32_t& total) {
    const QString category =
        !Criteria.CategoryName.isEmpty() && Criteria.CategoryId != 0 ? QString::number(Criteria.CategoryId) : QString();
    const QString shopCategory = Criteria.ShopCategoryId != -1 ? QString::number(Criteria.ShopCategoryId) : QString();
    std::vector<ZopItemIdRecord> fetched;
    QString failure;
    // A list answered with a renewed session is asked for again whole: what the failed answer held is
    // dropped, so no goods is listed twice.
    const int32_t result = RunSyncOperation(failure, [&](QString& code, QString& message) {
        fetched.clear();
        total = 0;
        m_goods.GetGoodsList(category, shopCategory, positionCode, Criteria.TimeFrom, Criteria.TimeTo, Criteria.Keyword,
                             fetched, total, code, message);
    });
    if (result != ServiceResultSuccess) {
        SetResultText(Strings(&SStringTexts::DownloadFailMsg) + failure);
        return false;
    }
    list.insert(list.end(), fetched.begin(), fetched.end());
    return true;
}

bool CDownloadRun::NeedDownload(const ZopItemIdRecord& item, EGoodsPosition positionCode, SGoodsDownloadInfo& info) {
    if (!m_user.GetUserDB()->GetGoodsDownloadInfo(item.iid, item.num_iid, info))
        return true;
    if (Criteria.Force)
        return true;
    // Changed locally before anything else: a goods whose item was added but never downloaded (no
    // modification time yet) still holds the seller's edits that are not on the marketplace.
    // A goods a repair could not bring back whole must be fetched again whatever its time says; one changed
    // locally as well is a conflict like any other, its text saying what the forced download brings back.
    const bool toFetchAgain = m_user.GetUserDB()->RefetchMarks().IsMarked(info.ClientId);
    if (IsChangedLocally(info.UploadStatus)) {
        ConflictsPresent = true;
        SDownloadResultEntry entry;
        entry.Message = toFetchAgain ? FormatMessageText(&SMessageTexts::DownloadChangedGoodsIncomplete, {})
                                     : Strings(&SStringTexts::LocalGoodsChanged);
        entry.State = DownloadRowUnticked;
        entry.ServerId = item.iid;
        entry.NumberId = item.num_iid;
        entry.Title = info.Title;
        entry.RowId = info.RowId;
        entry.PositionCode = positionCode;
        Results.AddConflict(entry);
        ++Failed;
        ++OpenConflicts;
        return false;
    }
    if (toFetchAgain || info.LastModifyTime.isEmpty())
        return true;
    // A time that cannot be read tells nothing about the goods: it is fetched, never taken as unchanged.
    CTime local = 0;
    CTime listed = 0;
    if (!TryParseDateTime(info.LastModifyTime, local) || !TryParseDateTime(item.modified, listed))
        return true;
    if (local >= listed) {
        ++Succeeded;
        return false;
    }
    return true;
}

int32_t CDownloadRun::FetchOne(const QString& serverId, int64_t numberId, SDownloadedGoods& goods, QString& failure) {
    return RunSyncOperation(failure, [&](QString& code, QString& message) {
        // Every fetch starts afresh: a code left from an earlier goods must never judge this one.
        goods = SDownloadedGoods();
        code.clear();
        message.clear();
        m_goods.DownloadGoods(serverId, numberId, goods.Goods, goods.Pictures, goods.Skus, goods.Videos, goods.Title,
                              code, message, false);
    });
}

// A goods on its way: decided, its fetch handed to the side thread, its rows not stored yet.
struct CDownloadRun::SFetchedGoods {
    ZopItemIdRecord Item;
    EGoodsPosition PositionCode = GoodsPositionAll;
    SGoodsDownloadInfo Info;
    SDownloadedGoods Goods;
    QString Failure;
    std::future<int32_t> Fetch;
};

void CDownloadRun::AddGoodsFailure(const ZopItemIdRecord& item, const QString& title, int64_t rowId,
                                   const QString& text) {
    SetLastErrorText(text);
    Results.AddFailure({text, DownloadRowPlain, item.iid, item.num_iid, title, rowId, GoodsPositionAll});
    ++Failed;
}

bool CDownloadRun::SettleFetched(SFetchedGoods& goods) {
    int32_t result = ServiceResultFailure;
    try {
        result = goods.Fetch.get();
    } catch (...) {
        ++m_fetched;
        // A picture file that found the disk full would fail every goods after it alike: the run stops.
        if (StoreFaultOf(std::current_exception()) != EStoreFault::None)
            throw;
        // Any other exception of the fetch fails this goods with its text.
        AddGoodsFailure(goods.Item, goods.Goods.Title, goods.Info.RowId,
                        ExceptionMessageText(std::current_exception()));
        ++Processed;
        return true;
    }
    if (result == kFetchSkipped)
        return true;  // never fetched: the run was cancelled or the session lost before its turn
    ++m_fetched;
    if (result == ServiceResultSessionLost) {
        SetResultText(Strings(&SStringTexts::DownloadFailMsg) + goods.Failure);
        return false;
    }
    if (result == ServiceResultSuccess && goods.Goods.Goods.ServerId.isEmpty() && goods.Goods.Goods.NumberId == 0) {
        // Stored without ids, the goods would never be found again, nor published as this item.
        result = ServiceResultFailure;
        goods.Failure = FormatMessageText(&SMessageTexts::DownloadItemWithoutIds, {});
    }
    if (result != ServiceResultSuccess) {
        AddGoodsFailure(goods.Item, goods.Info.Title, goods.Info.RowId, goods.Failure);
        ++Processed;
        return true;
    }
    if (goods.Info.GoodsGroupId.isEmpty()) {
        if (const SOpenAdd* add = OpenAddOf(goods.Goods.Goods)) {
            // Stored as a new goods, the item would never be found again by the upload that made it, which
            // would add the goods a second time.
            AddGoodsFailure(goods.Item, goods.Goods.Title, 0,
                            FormatMessageText(&SMessageTexts::DownloadItemOfOpenAdd, {add->Title}));
            ++Processed;
            return true;
        }
    }
    if (goods.Info.ClientId.isEmpty())
        goods.Info.ClientId = goods.Goods.Goods.ClientId;
    try {
        StoreGoods(goods.Goods, goods.Info, goods.PositionCode);
        ++Succeeded;
        ++Stored;
    } catch (...) {
        // The store lost the batch, or the file is damaged or the disk full: the run cannot go on as if
        // its goods were stored.
        if (m_batch->Broken() || StoreFaultOf(std::current_exception()) != EStoreFault::None)
            throw;
        AddGoodsFailure(goods.Item, goods.Goods.Title, goods.Info.RowId,
                        ExceptionMessageText(std::current_exception()));
    }
    ++Processed;
    return true;
}

const SOpenAdd* CDownloadRun::OpenAddOf(const SGoodsRecord& fetched) const {
    for (const SOpenAdd& add : m_openAdds)
        if (add.SellerCode == fetched.SellerCode && add.Title == fetched.Title)
            return &add;
    return nullptr;
}

bool CDownloadRun::FetchGoods(const std::vector<ZopItemIdRecord>& list, EGoodsPosition positionCode,
                              CSideThread& fetcher) {
    // The goods are fetched on the side thread one after another, the next one always handed over before
    // the last one is stored: the store's work overlaps the wait for the marketplace instead of adding to
    // it, and the fetches follow each other without waiting for this thread. A fetch touches no row and no
    // group; the files that replaced rows no longer name are deleted at the end of the run, when no fetch
    // is writing any more.
    std::deque<std::unique_ptr<SFetchedGoods>> onTheWay;
    // Set by the fetch that lost the session: the fetches handed over after it are not made.
    std::atomic<bool> sessionLost{false};
    bool lost = false;
    // Every fetch ends before this frame does, also when it is left by an exception.
    const auto waitForAll = qScopeGuard([&onTheWay] {
        for (const std::unique_ptr<SFetchedGoods>& goods : onTheWay)
            WaitQuietly(goods->Fetch);
    });
    const auto settleOldest = [&] {
        const std::unique_ptr<SFetchedGoods> goods = std::move(onTheWay.front());
        onTheWay.pop_front();
        if (!SettleFetched(*goods))
            lost = true;
    };
    const auto settleAll = [&] {
        while (!onTheWay.empty())
            settleOldest();
    };
    for (const ZopItemIdRecord& item : list) {
        RefreshDownloadStatus();
        WaitWhileHeld();
        if (Cancel || lost)
            break;
        // A goods listed twice is decided on the row its first copy left.
        if (std::any_of(onTheWay.begin(), onTheWay.end(), [&](const std::unique_ptr<SFetchedGoods>& goods) {
                return SameListedGoods(goods->Item, item);
            }))
            settleAll();
        if (lost)
            break;
        auto next = std::make_unique<SFetchedGoods>();
        next->Item = item;
        next->PositionCode = positionCode;
        try {
            if (!NeedDownload(item, positionCode, next->Info)) {
                ++Processed;
                continue;
            }
        } catch (...) {
            // A local row that could not be read is no answer: the goods is never taken for a new one.
            if ((m_batch && m_batch->Broken()) || StoreFaultOf(std::current_exception()) != EStoreFault::None)
                throw;
            AddGoodsFailure(item, next->Goods.Title, next->Info.RowId, ExceptionMessageText(std::current_exception()));
            ++Processed;
            continue;
        }
        SFetchedGoods* goods = next.get();
        goods->Fetch = fetcher.Run([this, goods, &sessionLost]() -> int32_t {
            WaitWhileHeld();
            if (Cancel || sessionLost)
                return kFetchSkipped;
            const int32_t result = FetchOne(goods->Item.iid, goods->Item.num_iid, goods->Goods, goods->Failure);
            if (result == ServiceResultSessionLost)
                sessionLost = true;
            return result;
        });
        onTheWay.push_back(std::move(next));
        while (onTheWay.size() > kFetchesAhead && !lost)
            settleOldest();
    }
    settleAll();
    return !lost && !Cancel;
}

IGoodsGroup* CDownloadRun::PositionGroup(EGoodsPosition positionCode) {
    switch (positionCode) {
    case GoodsPositionSelling:
        return m_user.GetOnlineSellingGroup();
    case GoodsPositionStorage:
        return m_user.GetOnlineStorageGroup();
    case GoodsPositionHeld:
        return m_user.GetContrabandGroup();
    default:
        return nullptr;
    }
}

void CDownloadRun::StoreGoods(SDownloadedGoods& goods, const SGoodsDownloadInfo& info, EGoodsPosition positionCode) {
    IGoodsGroup* target = PositionGroup(positionCode);
    if (!target)
        return;
    if (!info.GoodsGroupId.isEmpty()) {
        IGoodsGroup* holding = m_user.GetGroup(info.GoodsGroupId);
        if (!holding)
            holding = target;  // a row whose group is gone is kept in the group of its position
        goods.Goods.ClientId = info.ClientId;
        m_batch->StoreExisting(goods, info.RowId, *holding, target);
    } else {
        m_batch->StoreNew(goods, *target);
    }
}

void CDownloadRun::ShowResultList() {
    if (m_view)
        m_view->ShowResultList();
    NotifyGroupTree(Criteria.PositionCode);
}

void CDownloadRun::NotifyGroupTree(EGoodsPosition positionCode) {
    // The tree takes the built-in group of one position: "all" refreshes the three of them.
    const int64_t shopCategory = Criteria.ShopCategoryId;
    if (positionCode == GoodsPositionAll) {
        for (EGoodsPosition position : {GoodsPositionSelling, GoodsPositionStorage, GoodsPositionHeld})
            emit CAppNotifier::Instance().updateGroupTree(position, shopCategory);
    } else {
        emit CAppNotifier::Instance().updateGroupTree(positionCode, shopCategory);
    }
}

void CDownloadRun::PrepareForceDownload() {
    Total = Results.TickedCount();
    Processed = 0;
    ForceDownloaded = 0;
    ForceFailed = 0;
    Cancel = false;
    SetResultText(QString());
    SetStatusText(FormatStringText(&SStringTexts::ProgressDownloadingGoods, {0, Total.load(), 0, 0}));
}

void CDownloadRun::DownloadTicked() {
    ForceDownloaded = 0;
    ForceFailed = 0;
    EGoodsPosition lastStored = GoodsPositionAll;  // none stored yet
    bool lostSession = false;
    m_batch = std::make_unique<CGoodsBatchStore>(*m_user.GetUserDB());
    for (const int32_t key : Results.Keys()) {
        WaitWhileHeld();
        if (Cancel)
            break;
        SDownloadResultEntry entry;
        if (!Results.EntryAt(key, entry) || entry.State != DownloadRowTicked)
            continue;
        // The goods now fetched, with the counts of those done.
        SetStatusText(
            FormatStringText(&SStringTexts::ProgressDownloadingGoods,
                             {Processed.load() + 1, Total.load(), ForceDownloaded.load(), ForceFailed.load()}));
        SDownloadedGoods goods;
        QString failure;
        int32_t result = ServiceResultFailure;
        try {
            result = FetchOne(entry.ServerId, entry.NumberId, goods, failure);
        } catch (...) {
            if (StoreFaultOf(std::current_exception()) != EStoreFault::None)
                throw;  // a full disk under a picture file stops the run as under the store
            failure = ExceptionMessageText(std::current_exception());
        }
        if (result == ServiceResultSessionLost) {
            Results.SetMessage(key, Strings(&SStringTexts::DownloadFailMsg) + failure);
            if (m_view)
                m_view->RowChanged(key);
            lostSession = true;
            break;
        }
        if (result == ServiceResultSuccess && goods.Goods.ServerId.isEmpty() && goods.Goods.NumberId == 0) {
            result = ServiceResultFailure;
            failure = FormatMessageText(&SMessageTexts::DownloadItemWithoutIds, {});
        }
        SGoodsDownloadInfo info;
        if (result == ServiceResultSuccess &&
            !m_user.GetUserDB()->GetGoodsDownloadInfo(entry.ServerId, entry.NumberId, info)) {
            // The local goods went while the conflict was listed: nothing is left to overwrite, and the row is
            // no conflict any more.
            Results.SetMessage(key, FormatMessageText(&SMessageTexts::DownloadLocalGoodsGone, {}));
            Results.SetState(key, DownloadRowPlain);
            --OpenConflicts;
            ++ForceFailed;
        } else if (result == ServiceResultSuccess) {
            goods.Goods.UploadStatus = GoodsInStep;
            try {
                StoreGoods(goods, info, entry.PositionCode);
                Results.SetMessage(key, Strings(&SStringTexts::DownloadSuccessful), goods.Goods.Title);
                Results.SetState(key, DownloadRowPlain);
                ++ForceDownloaded;
                --OpenConflicts;
                lastStored = entry.PositionCode;
            } catch (const CXException& failure) {
                if (m_batch->Broken() || StoreFaultOf(failure) != EStoreFault::None)
                    throw;
                Results.SetMessage(key, ExceptionMessageText(std::current_exception()));
                Results.SetState(key, DownloadRowUnticked);
                ++ForceFailed;
            }
        } else {
            Results.SetMessage(key, failure);
            Results.SetState(key, DownloadRowUnticked);
            ++ForceFailed;
        }
        ++Processed;
        if (m_view)
            m_view->RowChanged(key);
    }
    m_batch->Finish();
    m_batch.reset();
    if (!lostSession) {
        SetResultText(
            Cancel
                ? FormatStringText(&SStringTexts::ForceDownloadCanceled, {ForceDownloaded.load(), ForceFailed.load()})
                : FormatStringText(&SStringTexts::DownloadSucceedMsg, {ForceDownloaded.load(), ForceFailed.load()}));
    }
    // The run is over: the status line no longer tells of a goods being fetched.
    SetStatusText(ResultText());
    NotifyGroupTree(lastStored != GoodsPositionAll ? lastStored : Criteria.PositionCode);
}
