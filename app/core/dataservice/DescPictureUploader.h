#pragma once
// Moves the local pictures of a goods description into the member's picture space on the marketplace:
// finds the "file:///" pictures of the description, reuses the copy of a picture the member's picture
// map (Pictures.db) already knows (by the MD5 of the file), uploads the others, rewrites the
// description to the copies' addresses and records the uploads and uses in the map. It also reports the
// volume of moved pictures to the marketplace's picture-move volume service.
//
// Only files of the member's own picture folders and files the seller chose in this session are read
// (app/core/dataservice/PictureFileAccess.h), and of those only JPEG, PNG and GIF pictures, told by their
// first bytes: any other local reference is left as it stands and reported, never read or sent.
//
// Goods publishing uses the map calls alone (FindSpaceCopy, UpdatePicUsedTimes, InsertPic) for the main
// pictures of a goods.
//
// One uploader per worker run, made on the worker; it works on the logged-in member's picture map
// through the calling thread's connection and on the installed data service. Without a logged-in member
// or an open picture map it finds nothing and records nothing.

#include "common/SideThread.h"
#include "database/PicturesDB.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CDescPictureHtml;
class CHttpOp;
class IPictureCheckConnection;

// One local picture of a description: its reference as the description has it and the map row it
// resolves to. A record with an address (newpath) is resolved; the others still need an upload, unless
// their copy is unchecked.
struct PictureUrlPair {
    QString url;
    SPictureRecord record;
    // The picture map has a copy of this picture whose state in the space could not be told (the check was
    // refused or got no answer): the space may still hold it, so it is neither taken nor sent again now.
    bool copyUnchecked = false;
};
// Keyed by the reference exactly as it stands in the description (case counts).
using PictureUrlMap = std::map<QString, PictureUrlPair>;

// The address a reference resolved to; empty when it is not in the map or not resolved.
QString FindNewUrl(const PictureUrlMap& pictures, const QString& reference);

// Outcomes of CDescPictureUploader::UploadPicture.
enum EPictureUploadResult : int32_t {
    PictureUploaded = 1,
    PictureUploadFailed = 4,  // this picture failed; the next may go on
    PictureSpaceFull = 5,     // not uploaded: the picture space has no room for it; stop uploading
    // Sent, but no answer came back: the space may hold the picture now, and nothing can tell which of
    // its pictures it would be. It fails; the same content is not sent again while its journal row is open.
    PictureOutcomeUnknown = 6,
    // Not sent: an earlier upload of the same content (this run's or an earlier one's) ended with its
    // outcome unknown.
    PictureHeldBack = 7,
};

// What the picture map offers for a picture's content (CDescPictureUploader::FindReusablePicture).
enum class ESpaceCopy {
    Reusable,  // the map's copy, which the marketplace answered is still in the space
    // No copy: the map has none, or the marketplace answered that its copy is deleted (or, for a copy known
    // only by its address, the address answered 404 or 410) and its row was removed.
    None,
    // The map has a copy whose state could not be told now (a refused or failed check): the space may hold
    // it, so a fresh upload could leave two. Its row stays, for a later check.
    Unchecked,
};

// The state of a copy known only by its address, asked of the picture host through `http`: reusable when
// the address answers, none only on the host's own word that nothing is there (404, 410), unchecked when
// it gave no answer or another error. Removes no row: that is the caller's.
ESpaceCopy ProbeSpaceCopyAddress(CHttpOp& http, const QString& address);

// The outcome of one description's cycle (UploadDescriptionPictures).
struct SDescPictureRun {
    int32_t uploaded = 0;        // pictures sent
    int32_t reused = 0;          // pictures whose copy in the space was taken again
    int32_t failed = 0;          // pictures that could not be sent
    int32_t unchecked = 0;       // pictures whose copy in the space could not be checked: neither taken nor sent
    bool spaceFull = false;      // the picture space ran out; later pictures were not tried
    uint64_t uploadedBytes = 0;  // the sizes the marketplace gave for the sent pictures
    QStringList refused;         // local references that may not be read, left as they were
    QStringList notPictures;     // local references to files that are no JPEG, PNG or GIF picture, left too
    QStringList errors;          // the seller's message for each of those (PicMovePicFormatError)
};

class CDescPictureUploader {
public:
    // Binds the logged-in member's picture map and the installed data service.
    CDescPictureUploader();
    // Binds the given map (may be null) and the installed data service.
    explicit CDescPictureUploader(CPicturesDB* pictures);
    ~CDescPictureUploader();
    CDescPictureUploader(const CDescPictureUploader&) = delete;
    CDescPictureUploader& operator=(const CDescPictureUploader&) = delete;

    // The picture-space category of the uploads, the space mode (1: the space is not counted; any
    // other value: it is) and the bytes still free in the space.
    void SetOptions(int64_t categoryId, int32_t spaceMode, uint64_t remainingSpace);
    uint64_t GetRemainingSpace() const { return m_remainingSpace; }
    int32_t GetSpaceMode() const { return m_spaceMode; }
    // The service's message of the last upload that failed with a plain error.
    const QString& GetLastServiceError() const { return m_lastServiceError; }

    // ---- the description cycle ---------------------------------------------------------------------

    // Adds one entry per distinct local picture reference of the document, resolved from the picture
    // map where a usable copy exists; an entry whose map copy could not be checked is marked copyUnchecked
    // and must not be uploaded (FindReusablePicture). References to files that may not be read are not
    // added; they go to `refused` (when given). Nor are files that their first bytes show to be no JPEG,
    // PNG or GIF picture: they are not read further and go to `notPictures` (when given). A picture file
    // that cannot be read raises CXException (DISKERR_).
    void CollectLocalPictures(const CDescPictureHtml& document, PictureUrlMap& pictures, QStringList* refused = nullptr,
                              QStringList* notPictures = nullptr);
    // Uploads the record's oldpath into the picture space under the title ("<title>_<index>" for an
    // index other than 0). On success the record gets the picture's id and address and a use count of 0,
    // and `size` the size the marketplace gave. When the space is counted and the file is larger than
    // the remaining space, nothing is sent and the result is PictureSpaceFull. The picture is sent once,
    // under its row of the member's intent journal: when its answer is lost (PictureOutcomeUnknown) it is
    // not sent again, neither now nor in a later run (PictureHeldBack for the same MD5 and category while
    // the row is open), since a second send could leave two copies in the space. The row of an answered
    // upload closes when the picture map records it (UpdateUsedTimes, InsertPic).
    // Never raises. With `content` the picture's bytes are those, held in memory, and the record's oldpath
    // only names the file (its last component is the file name the upload gives); nothing is read from disk.
    int32_t UploadPicture(const QString& title, SPictureRecord& record, uint32_t& size, int32_t index,
                          const QByteArray* content = nullptr);
    // Writes each resolved reference's address in its place; gives how many were replaced.
    int ReplaceLocalPictures(CDescPictureHtml& document, const PictureUrlMap& pictures);
    // Records the resolved entries in the picture map, all or none: a copy used again counts one use more
    // and is dated today; a new upload is added with one use.
    void UpdateUsedTimes(PictureUrlMap& pictures);
    // The whole cycle over one description: collect, upload what is unresolved (a picture whose MD5
    // another entry has just uploaded is not sent twice, one whose copy is unchecked is not sent), replace
    // and record. `description` is rewritten when at least one picture is resolved. Raises what
    // CollectLocalPictures raises.
    SDescPictureRun UploadDescriptionPictures(const QString& title, QString& description);

    // ---- checks and the volume report -------------------------------------------------------------

    // The reuse check for a file whose MD5 the caller knows: Reusable with the row when the map has a copy
    // that the marketplace answered is still in the space. A copy it reports deleted (or, known only by its
    // address, whose address answers 404 or 410) is removed from the map: None. A check that was refused
    // or got no answer (a time-out, a failed connection, another error status) gives Unchecked and leaves
    // the row: the caller must not upload the content then. The record is cleared unless Reusable.
    ESpaceCopy FindReusablePicture(const QString& md5, SPictureRecord& record);
    // True only when the marketplace answered that the picture is still in the space. A failed or
    // unreadable check is no proof either way and gives false; it never raises.
    bool IsSpacePictureAvailable(int64_t pictureId);
    // The same checks for several pictures, made while the caller goes on with its own requests:
    // TakeSpaceChecks waits for them and gives their outcomes in the order of the ids. Where the installed
    // data service can open a second connection (the HTTP transport), they are sent there one after
    // another on a thread of their own, on the session the service holds when they start; otherwise they
    // are made through the service before StartSpaceChecks returns. A start while checks are under way
    // waits for those first and drops their outcomes. The map is neither read nor written.
    void StartSpaceChecks(const std::vector<int64_t>& pictureIds);
    std::vector<bool> TakeSpaceChecks();
    // Reports the volume of moved pictures for the member, signed with the volume service's secret
    // (PicMove.ini). False without sending for a volume of 0 or without a secret; true when the service
    // answered 200 and "ok". Sent at most once, in one try: a report whose answer is lost or refused is not
    // sent again (the service adds it to a count).
    bool RequestPicMoveVolume(int32_t volume, const QString& userId);

    // ---- the picture map --------------------------------------------------------------------------

    // A transaction on the picture map for a batch of its writes, on the calling thread's connection:
    // Commit keeps the writes; leaving the scope without it (an exception passing) undoes them. Without a
    // map it does nothing.
    class CMapTransaction {
    public:
        explicit CMapTransaction(CDescPictureUploader& uploader);
        ~CMapTransaction();
        CMapTransaction(const CMapTransaction&) = delete;
        CMapTransaction& operator=(const CMapTransaction&) = delete;
        void Commit();

    private:
        struct SScope;
        std::unique_ptr<SScope> m_scope;
    };
    // The map's row of the picture whose MD5 is `md5`, when it has a picture-space address. The address
    // is not checked against the marketplace here: publishing falls back to sending the file when the
    // marketplace refuses it.
    bool FindSpaceCopy(const QString& md5, SPictureRecord& copy);
    // Records a use of the copy: its use count and the day.
    void UpdatePicUsedTimes(const QString& md5, int32_t usedTimes, const QString& date);
    void UpdatePicUsedTimesFromMd5(const QString& md5, int32_t usedTimes, const QString& date) {
        UpdatePicUsedTimes(md5, usedTimes, date);
    }
    // Adds (or replaces) the row of the record's MD5.
    void InsertPic(const SPictureRecord& record);
    void DeletePicFromId(int64_t pictureId);
    void DeletePicFromMd5(const QString& md5);
    // The caller gives up a copy this uploader made (it deletes it from the space): the upload's outcome
    // is known, so its journal row closes and the same content may be sent again.
    void GiveUpSpaceUpload(const SPictureRecord& record);
    // By source path (`byOldPath`) or by MD5.
    bool GetPic(const QString& key, SPictureRecord& record, bool byOldPath);

private:
    // Whether the map row still has its copy in the space; a gone copy's rows are deleted.
    ESpaceCopy CheckCopy(const SPictureRecord& row);
    // The map's usable row for the MD5, else a cleared record.
    ESpaceCopy ResolveFromMap(const QString& md5, SPictureRecord& record);
    CHttpOp& Http();
    // Closes the journal row of the record's upload once the picture map holds it.
    void SettleSpaceUpload(const SPictureRecord& record);
    void CloseSpaceUploadRow(const SPictureRecord& record);

    CPicturesDB* m_pictures = nullptr;
    std::unique_ptr<CHttpOp> m_http;
    QString m_lastServiceError;
    uint64_t m_remainingSpace = 0;
    int32_t m_spaceMode = 0;
    int64_t m_categoryId = 0;
    // The MD5s (else the paths) of the pictures whose upload ended with its outcome unknown.
    std::set<QString> m_outcomeUnknown;
    // The journal rows of uploads the marketplace answered, by MD5 (else path), until the picture map
    // holds their addresses.
    std::map<QString, int64_t> m_uploadRows;
    // The second connection of the space checks, opened at the first start (null: checks in line), and
    // the thread and checks under way on it (declared after it: they end before it goes).
    std::unique_ptr<IPictureCheckConnection> m_checkConnection;
    bool m_checkConnectionTried = false;
    CSideThread m_checkThread;
    std::future<std::vector<bool>> m_spaceChecks;
    std::vector<bool> m_spaceChecksMade;  // made in line
};

// True when the text begins with "file:///", in any case.
bool IsLocalFileUrl(const QString& url);
// The local path of a "file:///" address: the path after "file://" (it begins with "/"), its escapes
// decoded as UTF-8 bytes.
QString LocalPathOfFileUrl(const QString& url);
// The file's size in bytes; 0 when it cannot be opened.
uint64_t GetFileSize64(const QString& path);
// Today's date of the marketplace's clock, "%Y-%m-%d".
QString GetServerDateString();
