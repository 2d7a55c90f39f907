#pragma once
// The goods download: the shop's goods that match the seller's criteria are listed by position (on sale,
// in the warehouse, held for the seller's action), each listed goods is compared with its local copy, and
// those that must be replaced are fetched with their pictures, SKUs and videos and stored into the
// built-in group of their position (OnlineSelling, OnlineStorage, Contraband). A local copy changed and
// not yet published (UploadStatus 200, or 300 after a failed upload) is never overwritten: it is listed
// as a conflict, which the forced download replaces on the seller's word. Goods that fail are listed with
// the reason. An item that an upload's add made while its answer was lost belongs to the goods that sent
// it: the run first has the data service attach such items to their goods, and a listed item that may
// still be one (its add unsettled, the same seller code and title) is not stored as a new goods. Each
// listed goods is fetched once, however many lists name it. A cancel stops the run before its next goods,
// and a hold (while the seller is asked whether to cancel) keeps it there until it is lifted.
//
// The run object belongs to the download dialog. The dialog sets the criteria and starts DownloadGoods or
// ForceDownload through the worker frame (RunSyncWorker); the worker writes the counters, texts and
// result rows, which the dialog's timer and list read. The worker never touches a widget: it tells the
// dialog through IDownloadView (which hands the work to the UI thread) and the main window through the
// application notifier.

#include "app/core/WebKissGoods.h"
#include "common/DateTime.h"
#include "goodssync/DownloadResults.h"
#include "goodssync/WorkClock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CGoodsBatchStore;
class CSideThread;
class IGoodsGroup;
class ILoginedUser;
class IWebKissGoods;
class IWebKissReference;
struct SDownloadedGoods;
struct SGoodsDownloadInfo;
struct ZopItemIdRecord;

// Lists above this many goods, alone or together, are not downloaded.
constexpr int32_t kMaxDownloadGoods = 5000;

struct SDownloadCriteria {
    int64_t CategoryId = 0;       // 0: any category
    QString CategoryName;         // the category is sent only with a name and a non-zero id
    int64_t ShopCategoryId = -1;  // -1: any shop category
    EGoodsPosition PositionCode = GoodsPositionAll;
    // The modification window, local time, both ends included; an end of kNoTimeBound is open.
    CTime TimeFrom = kNoTimeBound;
    CTime TimeTo = kNoTimeBound;
    QString Keyword;
    bool Force = false;  // download even goods that are unchanged or changed locally
};

// What the run tells its dialog. Called on the worker; the dialog hands the work to the UI thread and
// waits for it.
class IDownloadView {
public:
    // The result rows are complete for now: the list shows them all again, in row order.
    virtual void ShowResultList() = 0;
    // A row's message, title or state changed during a forced download.
    virtual void RowChanged(int32_t key) = 0;

protected:
    ~IDownloadView() = default;
};

class CDownloadRun {
public:
    CDownloadRun(ILoginedUser& user, IWebKissGoods& goods, IWebKissReference& reference);
    ~CDownloadRun();
    CDownloadRun(const CDownloadRun&) = delete;
    CDownloadRun& operator=(const CDownloadRun&) = delete;

    void SetView(IDownloadView* view) { m_view = view; }

    // ---- the UI thread, before a run ----
    SDownloadCriteria Criteria;
    // Resets the counters, texts and rows for a new run.
    void PrepareDownload();
    // Sets up a forced download of the ticked rows: total = the ticked count.
    void PrepareForceDownload();

    // ---- the worker ----
    // The whole run: session check, shop categories, the lists, the per-goods decision, fetch and store,
    // the summary and the result rows. A damaged store or a full disk (common/StoreFault.h), also a full disk
    // met by a picture file of a fetch, stops either run with its text as the result text (a picture file's
    // own text, naming the file, before it).
    void DownloadGoods();
    // Fetches and stores every ticked conflict row, overwriting the local copy.
    void ForceDownload();

    // ---- read by the UI thread at any time ----
    CDownloadResults Results;
    std::atomic<int32_t> Total{0};
    std::atomic<int32_t> Processed{0};
    std::atomic<int32_t> Succeeded{0};  // downloaded and stored, or listed and found unchanged
    std::atomic<int32_t> Stored{0};     // of those, downloaded and stored
    std::atomic<int32_t> Failed{0};     // failures and conflicts
    std::atomic<int32_t> OpenConflicts{0};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> ConflictsPresent{false};
    std::atomic<bool> ResultsShown{false};
    // Of the last forced download: goods stored / failed.
    std::atomic<int32_t> ForceDownloaded{0};
    std::atomic<int32_t> ForceFailed{0};

    // Set while the seller is asked whether to cancel: no further goods is fetched or stored until it is
    // cleared, so that the answer finds the run where the question found it; the time left stands still.
    void SetHold(bool held);

    QString StatusText() const;
    // The seconds the goods still to decide will take at the pace of the goods fetched so far, the pace
    // taken from the time the run worked on them (never the time it was held); -1 while no goods has been
    // fetched yet (or the run fetches nothing). A goods found unchanged costs no fetch: it counts among the
    // goods decided, never in the pace.
    int32_t SecondsLeft() const;
    // What the dialog shows in a message box at the end of the run (empty: nothing).
    QString ResultText() const;
    QString LastErrorText() const;

    // The per-goods decision (worker): true when the listed goods must be fetched. A conflict is listed
    // and counted; an unchanged goods is counted as succeeded. `info` receives the local row.
    bool NeedDownload(const ZopItemIdRecord& item, EGoodsPosition positionCode, SGoodsDownloadInfo& info);

private:
    void DownloadListed();
    void DownloadTicked();
    // Runs `run`; a damaged store or a full disk ends it with its text, any other exception passes on.
    void StopAtStoreFault(const std::function<void()>& run);
    // One position's list into `list`; false when its request failed (the failure text is set). `total`
    // receives the marketplace's count.
    bool GetGoodsList(EGoodsPosition positionCode, std::vector<ZopItemIdRecord>& list, int32_t& total);
    struct SFetchedGoods;
    // Fetches and stores the goods of one list; false when the list ended early (a lost session, cancel).
    // The fetches run on `fetcher`, ahead of the goods being stored.
    bool FetchGoods(const std::vector<ZopItemIdRecord>& list, EGoodsPosition positionCode, CSideThread& fetcher);
    // Waits for the goods' fetch and stores it, or lists its failure, counting it as processed; false when
    // the fetch lost the session (the result text is set). A fetch not made counts nothing. Passes a broken
    // batch's exception on.
    bool SettleFetched(SFetchedGoods& goods);
    // The unsettled add whose goods a fetched goods without a local row may be; null when none.
    const SOpenAdd* OpenAddOf(const SGoodsRecord& fetched) const;
    void AddGoodsFailure(const ZopItemIdRecord& item, const QString& title, int64_t rowId, const QString& text);
    // Stores a fetched goods into the group of its position; CXException when it was not stored.
    void StoreGoods(SDownloadedGoods& goods, const SGoodsDownloadInfo& info, EGoodsPosition positionCode);
    IGoodsGroup* PositionGroup(EGoodsPosition positionCode);
    // Fetches one goods with its code and message reset first; an exception fails it with its text. The
    // result class (0, 1, 3) after at most one repeat for a renewed session.
    int32_t FetchOne(const QString& serverId, int64_t numberId, SDownloadedGoods& goods, QString& failure);
    void ShowResultList();
    void NotifyGroupTree(EGoodsPosition positionCode);
    void SetStatusText(const QString& text);
    void SetResultText(const QString& text);
    void SetLastErrorText(const QString& text);
    // The status line: while goods are fetched it names the first one not yet done; `finished`, the run's
    // last line, counts the goods done.
    void RefreshDownloadStatus(bool finished = false);
    // The summary of a cancelled run: goods stored, failed, and not reached.
    QString CancelledText() const;
    // Waits while the run is held (and no cancel came).
    void WaitWhileHeld() const;

    ILoginedUser& m_user;
    IWebKissGoods& m_goods;
    IWebKissReference& m_reference;
    IDownloadView* m_view = nullptr;
    std::unique_ptr<CGoodsBatchStore> m_batch;
    std::vector<SOpenAdd> m_openAdds;  // the adds still unsettled when this run started
    std::atomic<bool> m_hold{false};
    // The time worked since the goods began to be fetched, for SecondsLeft; read by the UI thread.
    std::atomic<bool> m_fetching{false};
    CWorkClock m_fetchClock;
    // The goods whose fetch was made (stored or failed), the pace of SecondsLeft.
    std::atomic<int32_t> m_fetched{0};
    mutable std::mutex m_textLock;
    QString m_statusText;
    QString m_resultText;
    QString m_lastErrorText;
};

// The listed goods, each once: the marketplace lists a goods it holds for the seller's action in the held
// list and also in the list of its place (on sale or in the warehouse), and a goods may come twice when
// the shop changes between pages. A goods of a held list stays only there (it is stored into Contraband);
// any other goods stays at its first place. `positions` names each list's position.
void DropRepeatedListings(std::vector<std::vector<ZopItemIdRecord>>& lists,
                          const std::vector<EGoodsPosition>& positions);

// The seconds `left` goods take, each as long as the `fetched` goods fetched in `elapsedMs` took on
// average; -1 before the first fetch. Each goods left is counted as one to fetch: an estimate that may
// fall faster than the clock where later goods are found unchanged, never one that promises seconds for
// goods that take minutes.
int32_t EstimateSecondsLeft(uint32_t elapsedMs, int32_t fetched, int32_t left);

// The modification window as a run takes it (local time): each end is raised to 2000-01-01 00:00:00 and
// lowered to 2056-01-01 00:00:00, then the start goes to 00:00:00 and the end to 23:59:59 of its day. An
// open end (kNoTimeBound) stays open.
void NormaliseDownloadWindow(CTime& from, CTime& to);

// Puts the value at the front of a history (newest first), without a second copy, cut to `max` entries.
void AddToHistory(std::vector<int64_t>& history, int64_t value, int32_t max);
void AddToHistory(QStringList& history, const QString& value, int32_t max);
