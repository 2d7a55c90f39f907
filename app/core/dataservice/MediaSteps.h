#pragma once
// The picture and video work of one goods after its item was accepted (CWebKiss::PublishMedia): one small
// journalled step per kind of request, each with its look-up on the item (docs/ARCHITECTURE.md, the table
// of journalled requests):
//   video delete (video.delete)                 the item's videos: the video gone means done
//   video upload (video.upload)                 the item's videos: the video there is taken
//   picture delete (picture.delete)             the item's pictures: the picture gone means done
//   picture join (picture.join) and upload      the item's pictures: a picture on the place is taken
//   (picture.item, picture.property)
// Every step first settles what an earlier run left open (rows of its kind and key): the look-up either
// finds what those requests were to do, or shows that they made nothing only when it started
// `LateOutcomeSettleSeconds` after the youngest row on the marketplace's clock (CLateOutcomeCheck); until
// then the step sends nothing and fails the goods with a text that says when it is tried again. It then
// sends under a new row. An answer lost on the way is looked up at once: what the request made is taken,
// and when nothing shows yet the row stays open for a later run. A refusal made nothing, save the one that
// says the work is done already (a delete of what the item no longer holds).
//
// Which library writes what: this data service sends, looks up and writes the goods store (the pictures'
// and videos' rows with the close of their journal rows); the caller (UploadGoods) writes the goods' outcome.
// Made and used on the upload's thread, whose store connection it is given.

#include "Network/NetworkController.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "common/MainLanguage.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CDescPictureUploader;
class CWebKissController;
struct ZopItem;
struct ZopItemResult;

class CMediaSteps {
public:
    // One marketplace call, repeated as the publish repeats its picture and video calls.
    using Call = std::function<void(QString& code, QString& message)>;
    using RetryingCall = std::function<void(const Call& call, QString& code, QString& message)>;

    // `open`, empty on the call, may be left holding a transaction on `connection` with the last pictures
    // stored as sent and their rows closed (see CWebKiss::PublishMedia).
    CMediaSteps(CWebKissController& controller, RetryingCall retrying, CUserDB& store, const SGoodsRecord& goods,
                const ZopItemResult& result, sqlite3xx::SQLite3Database& connection,
                std::optional<CStoreTransaction>& open);

    // MediaVideoSteps.cpp
    void DeleteVideo(const SVideoUnit& video);
    void UploadVideo(SVideoUnit video);

    // MediaPictureSteps.cpp. Where a picture to send comes from: the picture map and the main picture's
    // space copy, looked for before the item was sent.
    struct SPictureSource {
        CDescPictureUploader& pictureMap;
        QString mainPictureAddress;
        QString mainPictureName;
        QString nick;
    };
    void DeletePicture(const SPicUnit& picture);
    void SendPicture(SPicUnit picture, const SPictureSource& source);

    // The last failed step's code and text; nothing when every step went through.
    void Outcome(QString& code, QString& message, QString& failedStep) const;

    // What a look-up found of what the requests of open rows were to do.
    enum class EFound { Done, NotDone, Unread };
    struct SLookUp {
        std::function<EFound()> find;      // reads the marketplace (no transaction open)
        std::function<void()> storeFound;  // stores what `find` found done, in the write that closes the rows
    };

private:
    // What the rows an earlier run left open came to.
    enum class ESettled { Send, Done, Waits };
    ESettled SettleOpenRows(const std::vector<SSendIntent>& rows, const SLookUp& lookUp, QString SMessageTexts::*step,
                            const QString& shown);
    // After a lost answer: true when the look-up shows the request done (stored, the row closed); false
    // when nothing shows yet, the step failed with the row kept. A look-up that cannot read passes the
    // request's failure on.
    bool TakeAfterLostAnswer(CJournalledRequest& request, const SLookUp& lookUp, QString SMessageTexts::*step,
                             const QString& shown);
    // Whether the refusal of an id the item no longer holds counts as done (a delete's) or as a refusal.
    enum class ERefusedGone { Done, Refused };
    // One request of the item's media, sent once by `send` under a row of `operation` and `key`: the open
    // rows settled first by `lookUp`, a lost answer looked up at once; what the request made (or what the
    // look-up found done) is stored by `lookUp.storeFound` with the close of the row.
    void SendOnce(const QString& operation, const QString& key, QString SMessageTexts::*step, const SLookUp& lookUp,
                  const Call& send, ERefusedGone refusedGone);
    // Whether a new row may be written: its look-up will compare the marketplace's times.
    bool ClockKnownFor(QString SMessageTexts::*step);
    // Stores and closes the rows (and the request's row) in one write of its own.
    void CloseWith(const std::vector<SSendIntent>& rows, CJournalledRequest* request,
                   const std::function<void()>& store);
    // The item as the marketplace has it now; nothing when it cannot be read.
    std::optional<ZopItem> ReadItem();
    // The look-up of a delete: done once the item no longer holds what `held` finds on it; `drop` then
    // takes the row out of the store and `dropped` is set, so that the caller lets its file go.
    SLookUp GoneLookUp(std::function<bool(const ZopItem&)> held, std::function<void()> drop, bool& dropped);
    void Fail(const QString& code, QString SMessageTexts::*step, const QString& message);
    // Ends the open transaction before a request of another kind, keeping what it stored.
    void CommitOpen();

    // The picture steps' own parts (MediaPictureSteps.cpp).
    SLookUp PlaceLookUp(SPicUnit& picture);
    bool SendPictureFile(SPicUnit& picture, ZopItemImageRequest& request, bool isMain, const SPictureSource& source);
    ZopItemImageRequest ImageRequest(const SPicUnit& picture) const;
    const QString& StampDate();

    CWebKissController& m_controller;
    RetryingCall m_retrying;
    CUserDB& m_store;
    const SGoodsRecord& m_goods;
    const ZopItemResult& m_result;
    sqlite3xx::SQLite3Database& m_connection;
    std::optional<CStoreTransaction>& m_open;
    CSendJournal m_journal;
    QString m_failedCode;
    QString m_failedStep;
    // The date the picture map's records are stamped with, read when the first one is written: most goods
    // write none.
    std::optional<QString> m_today;
};
