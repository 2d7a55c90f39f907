#pragma once
// The intent journal of a member's store: requests that change the marketplace, written down before they
// are sent.
//
// Before a request that changes the marketplace goes out (an item's add or update, a picture join, a
// picture or video upload, a picture-space upload, a delete, a trade's consign or rating), its intent row
// is committed: the local record it is for, the operation, its key (a picture's digest, a position, the
// item) and the time on the marketplace's clock. The row is closed (deleted) in the same transaction that
// stores the request's outcome, or when the marketplace refused it. A row still open when its record is
// worked on again (the program was killed, the answer was lost) means the request may have been carried
// out: the caller looks on the marketplace before it sends anything of that kind again, and adopts only
// what that request can have made.
//
// An item update's row also keeps what the update was sent over and what it sent (SSentOver): its outcome is
// told from the item as the marketplace then holds it, with no time compared but the item's own.
//
// The table (SendIntent, one index) lives in the goods store and in the trade store; it is created when
// the store opens, and a table of an older store gains the columns it lacks then, so older stores gain it
// and older programs leave it alone (their rows hold no base and nothing sent). Closed rows are deleted, so
// the table holds only what is in doubt.
//
// A journal works on the connection it was given, on that connection's thread. Given the store's statement
// cache, its statements are compiled once per connection: a run asks before every request it sends. Open commits at
// once when the connection is outside a transaction; inside the caller's transaction it is part of it (callers that
// send right after open the row outside one).

#include "database/StatementCache.h"
#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SSendIntent {
    int64_t id = 0;
    QString record;       // the local record: a goods' client id, a trade's id
    QString operation;    // the kind of request (see the operation names below)
    QString key;          // what the request is about within the record: a digest, a position, an item
    int64_t started = 0;  // seconds, the marketplace's clock, when the row was written
    QString base;         // an update's: the item's modification time the goods held when it was sent; empty: unknown
    QString sent;         // an update's: what it sent (its fields as text); empty: unknown
};

// What an item update was sent over and what it sent (SSendIntent::base and sent); empty for other requests.
struct SSentOver {
    QString base;
    QString sent;
};

// The operations the journal knows, by the request they stand for.
namespace send_op {
inline constexpr char16_t kItemAdd[] = u"item.add";
inline constexpr char16_t kItemUpdate[] = u"item.update";
inline constexpr char16_t kPictureJoin[] = u"picture.join";
inline constexpr char16_t kItemPicture[] = u"picture.item";  // the main picture and the other item pictures
inline constexpr char16_t kPropertyPicture[] = u"picture.property";
inline constexpr char16_t kVideo[] = u"video.upload";
inline constexpr char16_t kPictureDelete[] = u"picture.delete";
inline constexpr char16_t kVideoDelete[] = u"video.delete";
inline constexpr char16_t kSpacePicture[] = u"space.upload";
inline constexpr char16_t kConsign[] = u"trade.consign";
inline constexpr char16_t kRating[] = u"trade.rating";
}  // namespace send_op

class CSendJournal {
public:
    explicit CSendJournal(sqlite3xx::SQLite3Database connection, CStatementCache* kept = nullptr);

    // Creates the table and its index when the store lacks them; run at every opening of a store.
    static void CreateTable(sqlite3xx::SQLite3Database& connection);

    // Writes an intent row and gives its id.
    int64_t Open(const QString& record, const QString& operation, const QString& key, int64_t started,
                 const SSentOver& sent = {});
    // Deletes a row: the request's outcome is stored (or it was refused). Nothing when it is gone already.
    void Close(int64_t id);
    // Deletes every open row of the record for that operation: the outcome they were all about is stored.
    void CloseAll(const QString& record, const QString& operation);
    // Every open row of the record for that operation (any key when `key` is null), oldest first.
    std::vector<SSendIntent> Find(const QString& record, const QString& operation,
                                  const std::optional<QString>& key = std::nullopt);
    // Every open row of an operation, whatever the record (a look-up of its own kind runs over them).
    std::vector<SSendIntent> FindAll(const QString& operation);

private:
    CKeptStatement Statement(const QString& sql);
    std::vector<SSendIntent> Rows(sqlite3xx::SQLite3Statement& rows);

    sqlite3xx::SQLite3Database m_connection;
    CStatementCache* m_kept;
};
