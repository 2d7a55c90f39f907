#pragma once
// The member's picture map, Users/<nick>/Pictures.db: for each picture put into the marketplace's
// picture space, its source path, the address of its copy there, its picture-space id, the MD5 of the
// file, how often it was used and when last. The description-picture uploader looks pictures up here
// before uploading them, so each is uploaded once and its address reused; the periodic clean-up deletes
// the rows not used since a date and compacts the file.
//
// Made on the UI thread, which owns the main connection; one other thread at a time works on the spare
// connection (see OwnerSpareConnections.h).

#include "database/OwnerSpareConnections.h"

#include <QString>

#include <cstdint>

// One row of the picture map.
struct SPictureRecord {
    int64_t picture_id = 0;  // the picture-space id
    QString oldpath;         // the source path of the picture
    QString newpath;         // the address of its copy in the picture space
    QString picmd5;          // the MD5 of the file, the key
    int32_t usedtimes = 0;
    QString modifydate;  // the day of the last use, "%Y-%m-%d"
};

// The member folder followed by "Pictures.db".
QString GetPicturesDBPath(const QString& nick);

class CPicturesDB {
public:
    // Makes the member's folders when missing and opens (building when new) the picture map. A store
    // made for an empty name opens nothing. Raises CXException when the file cannot be opened or the
    // build transaction fails.
    explicit CPicturesDB(const QString& nick);
    ~CPicturesDB();
    CPicturesDB(const CPicturesDB&) = delete;
    CPicturesDB& operator=(const CPicturesDB&) = delete;

    const QString& GetNick() const { return m_nick; }

    void BeginTransaction();
    void CommitTransaction();

    // Replaces the row with the record's MD5 or adds it; nothing (0) when the record has no address.
    int32_t InsertPic(const SPictureRecord& record);
    // Deletes the rows of a picture-space id; nothing for 0 or a negative id.
    void DeletePicFromId(int64_t pictureId);
    void DeletePicFromMd5(const QString& md5);
    // Deletes every row last used before the date (texts compared as texts); nothing for an empty date.
    void DeletePicSinceDate(const QString& date);
    // The row of a source path, with oldpath set to the given text; false (record untouched) when none.
    bool GetPicFromOldpath(const QString& oldPath, SPictureRecord& record);
    // The row of an MD5 (an empty record when there is none); true when it has an address.
    bool GetPicFromMd5(const QString& md5, SPictureRecord& record);
    int32_t UpdatePicUsedTimesFromMd5(const QString& md5, int32_t usedTimes, const QString& date);
    int32_t UpdatePicUsedTimesFromOldpath(const QString& oldPath, int32_t usedTimes, const QString& date);
    // Gives the free pages of the file back, then reopens the main connection. Runs on the owner thread
    // (the periodic clean-up of the UI thread): the main connection is closed and opened again.
    void Compact();

    // The connections, for the clean-up and for tests.
    COwnerSpareConnections& Connections() { return m_connections; }

private:
    // Builds the schema of a new map on the connection to the file it is made in (database/NewStoreFile.h).
    static void BuildDatabase(sqlite3xx::SQLite3Database& connection);

    COwnerSpareConnections m_connections;
    QString m_nick;
};
