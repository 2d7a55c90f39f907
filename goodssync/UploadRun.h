#pragma once
// The goods upload: the goods the seller marked for upload are published on the marketplace one by one.
// Before a goods is sent, the local pictures of its description are moved into the member's picture
// space and the description is rewritten to their new addresses; a description that would still point
// at local files is not published. Goods whose content was already published under another item are
// found by a digest of their content and the seller is asked once whether to publish them again.
//
// The dialog keeps one run object for as long as it is open and starts Run through the worker frame,
// once for all goods and again for the refused goods the seller ticked. The run never touches a widget:
// it hands the question, each goods' result and the store-failure notice to callbacks, which the dialog
// carries to the UI thread and waits for. Results are paired with goods by their row id.

#include "database/UserDBRecords.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class CDescPictureHtml;
class CDescPictureUploader;
class CUserDB;
class ILoginedUser;
class IWebKissGoods;
struct SGoodsRecord;

// The goods marked for upload as the dialog lists them and the run takes them.
struct SUploadList {
    std::vector<SGoodsUploadStruct> Records;  // in the order of their row ids
    std::set<int64_t> Unreadable;             // the goods whose row lies on a damaged page: listed by row id alone
};
// The list of the goods at `rowIds` (a goods deleted since it was marked is left out). A goods whose row
// lies on a damaged page (common/StoreFault.h) does not hide the others: it stays in the list by its row id
// alone, in `Unreadable`, and the run fails it with the damaged store's text and sends nothing for it while
// the goods on sound pages go up. Any other failure raises. Any thread with a connection of its own.
SUploadList ReadUploadList(ILoginedUser& user, const std::vector<int64_t>& rowIds);

// The state of one row of the dialog's result list.
enum EUploadRowState : int32_t {
    UploadRowWaiting = 0,    // not processed, or skipped
    UploadRowUploaded = 1,   // published
    UploadRowFailed = 2,     // failed
    UploadRowRefused = 3,    // refused by the marketplace: may be chosen for another upload
    UploadRowChosen = 4,     // refused and chosen for another upload
    UploadRowUndecided = 5,  // an update sent whose answer never came: looked up at the next upload, not failed
    UploadRowChangedOnMarketplace = 6,  // not sent: its item changed on the marketplace since an undecided update
};

// The text the goods digest is taken over: the goods' picture names, its property bytes read as UTF-16
// up to the first zero unit, and its content fields in two fixed printf layouts. Identifiers, group,
// state and time fields are left out, so the same content under another item gives the same digest.
QString GoodsDigestText(const SGoodsRecord& goods, const QString& pictureNames);
// The digest of a goods: MD5 of the UTF-8 form of GoodsDigestText, 32 lower-case hexadecimal digits.
//
// Stored UniqueGoodsRecord rows hold digests made this way by every earlier version: changing a single
// character of the text (the properties cut at the first zero unit included, although it lets almost
// no property into the digest) makes every earlier publication unrecognisable, so it stays as it is.
QString ComputeGoodsMd5(const SGoodsRecord& goods, const QString& pictureNames);

// One goods as the duplicate detection sees it.
struct SUploadDigest {
    QString Md5;
    QString ServerId;
    int64_t NumberId = 0;
};
// Flags the goods that are duplicates: a later goods of the run with the digest of an earlier one; a goods
// whose digest was published before (the store's rows digest → ServerId and digest → NumberId) but
// under none of its own ids. Checked in that order; the first goods of equal ones is not a duplicate.
std::vector<bool> DetectDuplicates(const std::vector<SUploadDigest>& goods,
                                   const std::multimap<QString, QString>& serverIdsByMd5,
                                   const std::multimap<QString, int64_t>& numberIdsByMd5);
// The seller's question for the duplicates at these 0-based positions: the catalogue's question, then
// "(n) " for each (n from 1), a line break after every tenth.
QString DuplicateQuestion(const std::vector<int32_t>& positions);

// The number a picture-space failure code ends in: the integer after the last colon (of the whole code
// when it has none); 0 when that is not a number.
int32_t ParseFailureNumber(const QString& code);

// The picture space as the dialog found it before the run.
struct SUploadSpace {
    int64_t CategoryId = 0;  // picture-space category of the description pictures; 0: none
    int32_t UserType = 0;    // 1: the space is not counted (a mall seller)
    uint64_t Total = 0;      // bytes; 0 when unknown or not ordered
    uint64_t Left = 0;
};

class CUploadRun {
public:
    CUploadRun(ILoginedUser& user, IWebKissGoods& goods, std::vector<SGoodsUploadStruct> records);

    // ---- callbacks, all called on the worker; the dialog runs them on the UI thread and waits ----
    // The duplicate question; true uploads the duplicates too. Unset: they are uploaded.
    std::function<bool(const QString& question)> AskUploadDuplicates;
    // The outcome of the goods at this list position (its text; its row state is already set).
    std::function<void(int32_t position, const QString& text)> ShowResult;
    // The failure of a goods could not be stored.
    std::function<void()> StoreFailed;
    // A group's cached goods are stale (the group the goods was in).
    std::function<void(const QString& groupId)> GroupChanged;

    // The run over every record (`positions` empty) or over the given list positions only (the refused
    // goods the seller chose for another upload). Call on the worker, through RunSyncWorker; an exception
    // outside one goods ends it and passes on. A damaged store (common/StoreFault.h) fails the goods it
    // cannot read and the run goes on with the others, its end message naming the repair; a full disk,
    // or a damaged page the whole run needs, stops the run with its text as the end message.
    void Run(const SUploadSpace& space, const std::vector<int32_t>& positions = {});

    std::atomic<bool> Cancel{false};

    // ---- read while the run goes (any thread) or after it ----
    struct SProgress {
        int32_t Total = 0;
        int32_t Current = 0;
        QString Status;
    };
    SProgress Progress() const;
    int32_t Uploaded() const { return m_uploaded; }
    int32_t Failed() const { return m_failed; }
    // Goods whose update's answer never came in this run: neither uploaded nor failed.
    int32_t Undecided() const { return m_undecided; }

    // ---- read after the run, on the thread that started it ----
    const std::vector<SGoodsUploadStruct>& Records() const { return m_records; }
    // One per record, in list order; the dialog changes 3 and 4 as the seller ticks.
    std::vector<int32_t>& RowStates() { return m_rowStates; }
    const std::vector<QString>& RowTexts() const { return m_rowTexts; }
    // The message the run ended with; empty when it has none (cancelled, session not valid).
    const QString& EndMessage() const { return m_endMessage; }
    // The last run left a goods the marketplace refused.
    bool Refused() const { return m_refused; }
    // The picture space ran out in this run or an earlier one of the same dialog.
    bool SpaceFull() const { return m_spaceFull; }
    uint64_t UploadedPictureBytes() const { return m_pictureBytes; }

private:
    void UploadAll(const SUploadSpace& space, std::vector<int32_t> positions);
    // The goods' records and picture names by row id; a row on a damaged page goes to `unreadable` with
    // its text instead (any other failure raises).
    void ReadRecords(const std::vector<int64_t>& rowIds, std::map<int64_t, SGoodsRecord>& records,
                     std::map<int64_t, QString>& pictureNames, std::map<int64_t, QString>& unreadable);
    // One goods; false when the run stops.
    bool UploadItem(int32_t position, SGoodsRecord goods, const QString& md5, CDescPictureUploader& uploader,
                    const SUploadSpace& space);
    // The goods as it is sent: the record as read, with the seller's second-hand rule applied.
    SGoodsRecord AsSent(const SGoodsRecord& asRead) const;
    // Moves the local pictures of the description (parsed into `document`) into the space and stores the
    // rewritten description, which the document and `goods` then hold too; gives the picture message.
    QString MovePictures(int64_t rowId, SGoodsRecord& goods, SGoodsRecord& asRead, CDescPictureHtml& document,
                         CDescPictureUploader& uploader);
    // The description with moved pictures, stored over row `rowId` alone and only while it still is
    // `asRead` (which then takes the description too); nothing when the seller changed the goods meanwhile.
    void StoreMovedDescription(int64_t rowId, SGoodsRecord& asRead, const QString& description);
    void RecordFailure(int32_t position, const QString& text);
    void StoreUploadError(int64_t rowId, const QString& text);
    // An update's answer never came: the goods stays changed here and marked, with `text`.
    void StoreUndecided(int64_t rowId, const QString& text);
    void DiscardDeletedGoods(int64_t rowId);
    void Show(int32_t position, const QString& text);
    void SetStatus(const QString& status, int32_t current = -1);
    // The status of the goods at Current: "goods n of total" with the counts as they are when the status
    // is read. `done` moves Current on to the next goods (the status keeps naming this one).
    void SetItemStatus(bool done);

    ILoginedUser& m_user;
    IWebKissGoods& m_goods;
    CUserDB* m_store = nullptr;
    std::vector<SGoodsUploadStruct> m_records;
    std::vector<int32_t> m_rowStates;
    std::vector<QString> m_rowTexts;

    mutable std::mutex m_progressLock;
    SProgress m_progress;
    int32_t m_itemNumber = 0;  // the goods the status names (from 1); 0: the status is m_progress.Status
    std::atomic<int32_t> m_uploaded{0};
    std::atomic<int32_t> m_failed{0};
    std::atomic<int32_t> m_undecided{0};
    QString m_endMessage;
    bool m_refused = false;
    bool m_damagedStore = false;  // a goods of this run met a damaged page
    bool m_spaceFull = false;
    bool m_secondHandOnly = false;  // the member publishes second-hand goods only
    uint64_t m_pictureBytes = 0;
};
