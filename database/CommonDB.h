#pragma once
// The common user database, System/Common.db: the members who logged in on this computer, with the hash
// the marketplace login needs, a hash for checking a password locally, and whether the member chose to
// have the password remembered.
//
// Opening it is also the start-up probe of the page scrambler: the user centre opens it before any other
// database, and when the file reads only the other way, the in-memory Encrypted value of the database
// configuration is inverted for every store opened afterwards in the process.
//
// The file is created readable and writable by its owner only: it holds the remembered login hashes,
// which stand for the passwords towards the marketplace. Bound values (names and hashes) never appear in
// a failure text: the connection marks its statements as holding sensitive values.
//
// One object has one connection and no lock; its owner uses it from one thread at a time. While another
// process writes the file, a call waits up to five seconds before it fails as busy
// (sqlite3xx::IsBusyFailure).

#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>
#include <set>

// One row of Users.
struct CommonUserRecord {
    QString Nick;                  // the member name, the primary key
    QString Password;              // the login hash, empty when forgotten
    QString PswdHash;              // the local check hash
    int32_t FastDeliver = 0;       // no column carries it
    int32_t RememberPassword = 0;  // 1 when the member asked to remember the password

    // Binds the fields to the same-named parameters the statement has, skipping the others.
    void Bind(const sqlite3xx::SQLite3Statement& statement) const;
    // Reads the same-named columns the current row has, leaving the other fields as they are.
    void Read(const sqlite3xx::SQLite3Statement& statement);
};

class CCommonDB {
public:
    // Results of CheckUser.
    static constexpr int32_t kUserChecked = 0;
    static constexpr int32_t kNoSuchUser = 2;
    static constexpr int32_t kWrongPassword = 3;

    // Opens (creating when missing) the common user database of the application folders.
    CCommonDB();
    // The same on another file.
    explicit CCommonDB(const QString& path);
    ~CCommonDB();
    CCommonDB(const CCommonDB&) = delete;
    CCommonDB& operator=(const CCommonDB&) = delete;

    // Every member name, sorted by exact text order.
    void GetUserNicks(std::set<QString>& nicks);
    // The member's row; DBERR_GET_USERINFO when there is none.
    void GetUserInfo(const QString& nick, CommonUserRecord& record);
    // Checks a password locally: kNoSuchUser, kWrongPassword, or kUserChecked with the login hash to send
    // to the marketplace. A remembered password is not compared unless `force` is set.
    int32_t CheckUser(const QString& nick, const QString& password, bool force, QString& loginHash);
    // Stores (or replaces) the member's row with both hashes of the password; DBERR_SAVE_USERPASS when
    // no row changed.
    void SaveUser(const QString& nick, const QString& password, bool remember);
    // Forgets the remembered password (the local hash stays); DBERR_CLEAR_USERPASSWORD when there is no
    // such member.
    void ClearUserPassword(const QString& nick);
    // Sets the remember flag; a missing member changes nothing and is not reported.
    void SetRememberPassword(const QString& nick, bool remember);

    // Runs a query and collects the first column of its rows.
    void QueryRows(const QString& sql, std::set<QString>& rows);
    // Runs a statement with the record bound; returns the number of changed rows.
    int32_t ExecBound(const QString& sql, const CommonUserRecord& record);

private:
    void Open(const QString& path);
    // Runs DetectTable; true when it ran, with `missing` telling whether Users is absent.
    bool DetectUsersTable(bool& missing);

    sqlite3xx::SQLite3Database m_db;
};
