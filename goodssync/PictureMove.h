#pragma once
// The picture move: the pictures that the descriptions of the marked goods show (from other web sites or
// the seller's disk) are copied into the member's picture space, the descriptions are rewritten to the
// copies (in their own text: only the addresses of the pictures moved change, app/core/dataservice/
// DescPictureSplice.h; a description that cannot be rewritten so is not published), published on the
// marketplace and stored; a goods that was in step with the marketplace then takes
// the item as the marketplace holds it, as after an upload. An estimate first sums the sizes the move will
// need.
//
// Each picture goes up once: within a goods by the MD5 of its bytes, across goods and runs through the
// member's picture map (Pictures.db), whose copies are checked to still exist before they are used again; a
// copy whose check gets no answer is neither used nor sent again, and its picture stays unmoved for a later run.
// A goods is published only when at least one of its pictures moved; a goods given up after uploads
// takes those pictures out of the space again. Only goods moved wholly lose their mark, so the next move
// takes up the rest.
//
// What is fetched: http and https addresses only, without following a redirect, at most the largest
// picture the space takes plus one byte (a longer answer is abandoned as too large), with 3 s time-outs;
// a "file:///" address only where the description uploader may read (the member's picture folders, the
// files the seller chose in this session). Only JPEG, PNG and GIF pictures, told by their first bytes,
// are uploaded. Addresses on the marketplace's own hosts (network.ini HttpOption PicMoveHostSuffixes, and
// with PicMoveDebug the test hosts and DailyPicUrl) are never fetched nor rewritten. A relative address
// is read against the goods' own page on the marketplace; a goods without one logs, picture by picture,
// why such a picture cannot be fetched.
//
// The dialog owns one engine. Its runs go through the worker frame and return when the run has ended; the
// dialog reads progress, status and log lines meanwhile through Progress (any thread) and acts on the end
// state only once the run has returned, never on a state the current goods passes through. Within a move,
// the next web picture is fetched ahead on the engine's helper thread and the checks of a goods' known
// copies go on the data service's second connection where it offers one; the move waits for each before
// it uses what came back, so what it sends, logs and stores follows the goods and pictures in order.

#include "app/core/dataservice/DescPictureUploader.h"
#include "common/NetworkCfg.h"
#include "common/SideThread.h"
#include "database/GoodsRecords.h"
#include "database/GoodsSnapshot.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CHttpOp;
class CUserDB;
class ILoginedUser;
class IWebKissGoods;

// The states of a run, as the dialog reads them.
enum EPicMoveState : int32_t {
    PicMoveGoodsOk = 0,         // the current goods is being moved, or moved wholly
    PicMoveFinished = 1,        // the move ended; its last goods moved wholly
    PicMoveCancelled = 2,       // the move was stopped
    PicMoveGoodsPartly = 3,     // the current goods did not move wholly
    PicMovePictureFailed = 4,   // one picture could not be uploaded; the goods goes on
    PicMoveSpaceFull = 5,       // the picture space is full
    PicMoveUploadsFailed = 6,   // ten uploads in a row failed
    PicMoveUpdatesFailed = 7,   // five description updates in a row failed
    PicMoveFinishedPartly = 8,  // the move ended; its last goods did not move wholly
    PicMoveEstimating = 10,     // an estimate runs
    PicMoveEstimated = 11,      // the estimate ended
    PicMoveEstimateCancelled = 12,
};

// What the dialog reads while a run goes; the log lines are handed over once.
struct SPicMoveProgress {
    int32_t State = 0;
    int32_t Progress = 0;  // 1/100 goods: 100 a goods, one more a goods at the end of a move
    QString Status;        // plain text
    QStringList Log;       // plain text
    uint64_t Total = 0;
    uint64_t Remaining = 0;
    uint64_t EstimatedBytes = 0;
};

// What a move left behind, read after it returned.
struct SPicMoveResult {
    std::vector<int64_t> MovedRowIds;  // the goods moved wholly
    int32_t Replaced = 0;              // references rewritten
    int32_t Partly = 0;                // goods published with pictures left unmoved
    uint64_t Remaining = 0;
    int32_t Progress = 0;
};

// The engine as the dialog sees it; tests of the dialog script one.
class IPictureMoveEngine {
public:
    virtual ~IPictureMoveEngine() = default;
    // Fixes the goods and the space figures at the first call; later calls change nothing.
    virtual void Init(const std::vector<int64_t>& rowIds, uint64_t total, uint64_t remaining, int32_t userType,
                      const QString& memberId) = 0;
    virtual void SetAdultFilter(bool removeUnmovable, const std::set<int64_t>& adultCategories) = 0;
    // Both run on a worker while the UI thread keeps dispatching, and return the run's end state once it
    // has ended.
    virtual int32_t StartEstimate() = 0;
    // The uploads go into the category chosen when the move starts (0: none).
    virtual int32_t StartMove(int64_t categoryId) = 0;
    virtual void Cancel() = 0;
    virtual SPicMoveProgress TakeProgress() = 0;
    virtual SPicMoveResult GetMoveResult() = 0;
};

// Picture addresses as the move fetches them.
namespace picmove {

// "name" of the texts: the title cut to its first 28 characters and "..." when it is longer than 30.
QString ShortName(const QString& title);
// Whether the address names a picture of the marketplace: its host is one of the host suffixes (or lies
// below one), compared without regard to case; with `debug` also the test suffixes and addresses that
// begin with `dailyPrefix`.
bool IsMarketplaceUrl(const QString& address, const QStringList& suffixes, bool debug, const QStringList& testSuffixes,
                      const QString& dailyPrefix);
// Each byte of the address in UTF-8 (or the ANSI code page) outside '!'..'~', and every '&', written
// as "%xx"; an existing '%' stays.
QString EscapeUrl(const QString& address, bool utf8);
// Whether the address has characters outside 7-bit ASCII.
bool NeedsEscaping(const QString& address);
// Whether the address names no scheme ("pics/a.jpg", "/a.jpg", "//host/a.jpg"): it names a picture only
// against the page it stands on.
bool IsRelativeAddress(const QString& address);
// The goods' own page on the marketplace (the settings' item page by the numeric id, else by the item
// id), which its description's relative addresses are read against; empty for a goods the marketplace
// does not know.
QString GoodsPageAddress(int64_t numberId, const QString& serverId);
// The relative address read against the page; empty without a page.
QString ResolveAgainstPage(const QString& address, const QString& page);
// The backup file name part of a goods title: one file name, never empty, "." or "..", without path
// separators, reserved characters or controls, at most 200 bytes in UTF-8.
QString SafeFileNamePart(const QString& title);
// `path`, or the first of "<stem>_1<ext>", "<stem>_2<ext>", … (before the last dot) that is free.
QString MakeUniqueFilePath(const QString& path);

}  // namespace picmove

class CPictureMove : public IPictureMoveEngine {
public:
    CPictureMove(ILoginedUser& user, IWebKissGoods& goods);
    ~CPictureMove() override;
    CPictureMove(const CPictureMove&) = delete;
    CPictureMove& operator=(const CPictureMove&) = delete;

    void Init(const std::vector<int64_t>& rowIds, uint64_t total, uint64_t remaining, int32_t userType,
              const QString& memberId) override;
    void SetAdultFilter(bool removeUnmovable, const std::set<int64_t>& adultCategories) override;
    int32_t StartEstimate() override;
    int32_t StartMove(int64_t categoryId) override;
    void Cancel() override { m_cancel = true; }
    SPicMoveProgress TakeProgress() override;
    SPicMoveResult GetMoveResult() override;

    // The run bodies, on the thread that calls them (the Start calls put them on the worker).
    void EstimateAll();
    void MoveAll(int64_t categoryId);

    // ---- the progress file and the backups (PictureMoveFiles.cpp) ----
    // The member's progress file: its folder's "PicMove".
    static QString ProgressFilePath(const QString& nick);
    // The member's backup folder: its folder's "宝贝描述备份".
    static QString BackupFolder(const QString& nick);
    // Imports the entries of the progress file into the picture map in one transaction and removes the
    // file after the commit. An unreadable or cancelled read writes nothing and keeps the file; so does
    // a failed import (it is logged). Entries whose new address is not http or https are skipped.
    void ImportProgressFile(const QString& path);
    // Writes the old description into the backup folder under the title as UTF-16LE without byte-order
    // mark and logs where; the file lies inside the folder whatever the title holds. Raises CXException
    // when the folder or the file cannot be written.
    QString BackupDescription(const QString& oldDescription, const QString& title);

private:
    struct SEntry {
        bool moved = false;
        int64_t rowId = 0;
        SGoodsRecord record;
    };
    struct SProgressFile;

    // One goods; the estimate's result: every picture was sized.
    bool EstimatePictures(const SGoodsRecord& goods);
    // One goods; true when it moved wholly. While it is published, the first picture of the next goods
    // (when given) is fetched ahead.
    bool MoveGoodsPictures(int64_t rowId, SGoodsRecord& goods, const SGoodsRecord* next = nullptr);
    // Stores the goods' new description, which the marketplace took, over the row only while it is still the
    // one the move read (`read`: the row, and the SKU and picture rows read before the update); a goods the
    // seller changed meanwhile keeps all of it, its description and its state. A goods that was in step and
    // whose rows nothing changed is stored in step without a modification time in the same write, and then
    // takes the item as the marketplace holds it (IWebKissGoods::ReadBackPublished): its fields, SKUs and
    // time. A goods changed before the move read it keeps all but its description, and its state.
    void StoreUpdatedGoods(SGoodsSnapshot read, SGoodsRecord& goods);
    // The absolute address of each relative reference, read against the goods' own page, by the reference;
    // each logged (when `log`). References without a page to read them against are not in it. The
    // description keeps its references as written: only a moved one is written anew.
    std::map<QString, QString> ResolveRelativeReferences(const CDescPictureHtml& document, const SGoodsRecord& goods,
                                                         bool log);
    // The goods' pictures to move, each address once (a relative reference by what `resolved` reads it as);
    // false when cancelled. The map's copies in the space are checked while the caller goes on: until
    // ResolveSpaceChecks their entries are pending.
    bool CollectPictures(const CDescPictureHtml& document, const std::map<QString, QString>& resolved,
                         PictureUrlMap& map, int32_t& count, bool checkMap);
    // Waits for the pending checks and clears the entries whose copy is not known to be in the space.
    void ResolveSpaceChecks(PictureUrlMap& map);
    int32_t MovePicture(const QString& name, const QString& title, PictureUrlMap& map, int32_t& failed);
    // The picture's bytes in memory; the outcome tells what went wrong, and for a failed download `why`
    // says it in the catalogue's words (the server that could not be reached, its answer).
    enum class EFetch { Picture, Failed, NotPicture, TooLarge };
    EFetch FetchPicture(const QString& address, QByteArray& content, QString& why);
    EFetch DownloadPicture(const QString& address, QByteArray& content, QString& why);
    EFetch CopyLocalPicture(const QString& address, QByteArray& content);
    // A web picture fetched and hashed ahead on a thread of its own (through the fetch handle, whose
    // other calls wait for it) while the picture before it goes up or the goods before it is published;
    // taken by the address, dropped otherwise. Only other web sites see a picture fetched ahead that the
    // move then does not take.
    struct SPrefetch {
        EFetch outcome = EFetch::Failed;
        QByteArray bytes;
        QString md5;  // of a picture's bytes
        QString why;  // of a failed download
    };
    void StartPrefetch(const QString& address);
    // The first picture the goods will fetch, as far as its description and the picture map tell now; the
    // description read is kept for the goods' turn.
    void PrefetchFirstPicture(const SGoodsRecord& goods);
    bool TakePrefetch(const QString& address, EFetch& outcome, QByteArray& bytes, QString& md5, QString& why);
    void DropPrefetch();
    // Sends the bytes from memory, named as the file "picmove.bin".
    int32_t UploadPicture(const QString& name, SPictureRecord& record, const QByteArray& content, int32_t n);
    // Sends the goods' update; true when the item took it. `undecided`: its answer never came (the item may
    // hold it), to be looked up before the goods' next update.
    bool UpdateItem(const SGoodsRecord& goods, bool& undecided);
    void DiscardUploadedPictures(PictureUrlMap& map);
    bool IsMarketplace(const QString& address) const;
    // The state of a map copy known only by its address, by one HEAD request: Reusable while it answers,
    // None once its host answers that nothing is there (or it is no web address at all), Unchecked when the
    // host did not answer or answered another error.
    ESpaceCopy CheckCopyAddress(const QString& address);
    // Logs that the picture at the address waits for its copy in the space to be checked, and counts it failed.
    void HoldBackUncheckedCopy(const QString& address, int32_t& failed);

    void Log(const QString& line);
    void SetStatus(const QString& status);
    void SetState(int32_t state);
    void AddProgress(int32_t units);
    void Step(int32_t steps = 1);

    ILoginedUser& m_user;
    IWebKissGoods& m_goods;
    CUserDB* m_store = nullptr;
    QString m_nick;
    std::unique_ptr<CDescPictureUploader> m_uploader;
    std::unique_ptr<CHttpOp> m_http;

    std::vector<SEntry> m_entries;
    std::vector<QString> m_pendingChecks;  // the addresses whose copy is being checked
    // IsMarketplace's answers under the settings they came from (the move's thread only).
    mutable ref_ptr<CNetworkCfg> m_marketSettings;
    mutable std::map<QString, bool> m_marketAnswers;
    // The next goods' description as PrefetchFirstPicture read it, taken by MoveGoodsPictures when the
    // goods and its text are still the same.
    std::unique_ptr<CDescPictureHtml> m_nextDocument;
    const SGoodsRecord* m_nextDocumentOf = nullptr;
    QString m_nextDescription;
    // After the fetch handle: a fetch ahead ends before the handle goes.
    CSideThread m_fetchThread;
    std::future<SPrefetch> m_prefetch;
    QString m_prefetchAddress;
    int32_t m_goodsCount = 0;
    uint32_t m_largest = 1048576;
    uint64_t m_total = 0;
    uint64_t m_remaining = 0;
    int32_t m_userType = 0;
    int64_t m_categoryId = 0;
    QString m_memberId;
    bool m_estimateNeeded = true;
    bool m_removeUnmovable = false;
    std::set<int64_t> m_adultCategories;
    int32_t m_uploadFailures = 0;
    int32_t m_updateFailures = 0;
    int32_t m_fullyMoved = 0;
    int32_t m_replaced = 0;
    int32_t m_partly = 0;
    uint64_t m_runBytes = 0;
    uint64_t m_goodsBytes = 0;
    int32_t m_goodsProgress = 0;
    int32_t m_step = 100;
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_lock;  // guards what TakeProgress reads
    int32_t m_state = 0;
    int32_t m_progress = 0;
    QString m_status;
    QStringList m_log;
    uint64_t m_estimatedBytes = 0;
};
