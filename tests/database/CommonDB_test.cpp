/*
 * Exercises CCommonDB against real SQLite files: opening and creating the store, then saving,
 * listing, checking and clearing members. What an open does hangs on two process-wide values, the
 * Encrypted setting and the installed page codec, so the opening tests set them before
 * constructing a CCommonDB and read them back afterwards. Inner scopes close a store before its
 * bytes are read or it is opened again. Some tests replace an SQL text in the shared
 * configuration, or hook SQLite itself, to force branches that ordinary data does not reach.
 */
#include "database/CommonDB.h"

#include "common/AppPathes.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "support/TestRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

namespace {

const QString kNick = QStringLiteral("卖家Seller");
// Holds lower-case Latin letters on purpose: a later test upper-cases this text to get a password
// that must be refused.
const QString kPassword = QStringLiteral("s3cret密码");

// The folder is made first because SQLite creates a missing database file but not a missing
// folder.
QString CommonDbPath() {
    CAppPathes::MakeSureDir(CAppPathes::instance().SystemFolder);
    return CAppPathes::instance().CommonDbFile;
}

// The length of 16 is given explicitly so that the zero byte ending SQLite's file header is
// compared too: 15 characters plus the zero.
bool StartsAsPlainDatabase(const QString& path) {
    return test::ReadBytes(path).startsWith(QByteArray("SQLite format 3\0", 16));
}

// Hands out a reference into the live configuration, so a store through it takes effect at the
// next open.
std::atomic<int32_t>& Encrypted() { return GetDatabaseCfg()->Misc.Encrypted; }

// Every connection the process opens from now on gets the SQL function mode_probe(), which fails while
// the page scrambler is installed: a table probe that reads only without the scrambler. It also keeps
// the last connection, so a test can tighten its limits.
sqlite3* g_lastConnection = nullptr;

// An error result makes the statement that called the function fail, while the result 1 serves as
// an ordinary LIMIT.
void ModeProbe(sqlite3_context* context, int, sqlite3_value**) {
    if (GetPageCodec() != nullptr)
        sqlite3_result_error(context, "read under the scrambler", -1);
    else
        sqlite3_result_int(context, 1);
}

// SQLite calls this while it opens a connection, and a return value other than SQLITE_OK would
// make that open fail.
int InstallProbe(sqlite3* db, char**, const sqlite3_api_routines*) {
    g_lastConnection = db;
    return sqlite3_create_function_v2(db, "mode_probe", 0, SQLITE_UTF8, nullptr, ModeProbe, nullptr, nullptr, nullptr);
}

// Must run before the CCommonDB under test is constructed, as connections already open do not get
// the function. The cast is needed because sqlite3_auto_extension takes a plain void function,
// though SQLite calls it with the three arguments of InstallProbe.
void InstallProbeInEveryConnection() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&InstallProbe)); }

// An authorizer callback, which SQLite calls while it compiles a statement. SQLITE_OK allows the
// action, so lowering the connection's length limit is the only effect.
int ShortTextsFromNowOn(void* connection, int, const char*, const char*, const char*, const char*) {
    sqlite3_limit(static_cast<sqlite3*>(connection), SQLITE_LIMIT_LENGTH, 20);
    return SQLITE_OK;
}

// Under the scrambler mode_probe() raises an error and the statement fails. Without it the query
// becomes LIMIT 1 and succeeds, with a row if Users exists and with none if it does not.
QString ReadsOnlyWithoutScrambler() {
    // The limit is worked out before any row is read, so the probe runs also on an empty file.
    return QStringLiteral("SELECT * FROM sqlite_master WHERE name = 'Users' AND type = 'table' LIMIT mode_probe()");
}

}  // namespace

// ---- Opening and the scrambler probe ----

TEST(CommonDB, AFreshComputerGetsAScrambledOwnerOnlyFileWithTheUsersTable) {
    const QString path = CommonDbPath();
    ASSERT_FALSE(QFile::exists(path));
    {
        // Constructed without a path, so the checks on path below also show that the default is
        // CommonDbFile.
        CCommonDB db;
        // Starts filled to show that GetUserNicks replaces the contents of the set instead of
        // adding to them.
        std::set<QString> nicks{QStringLiteral("left over")};
        db.GetUserNicks(nicks);
        EXPECT_TRUE(nicks.empty());
    }
    EXPECT_EQ(Encrypted().load(), 1);
    EXPECT_EQ(GetPageCodec(), &ScrambleDbPage);
    EXPECT_FALSE(StartsAsPlainDatabase(path));

    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Opening it again finds the table.
    CCommonDB again;
    // SaveUser throws when it cannot write its row, so returning normally shows that Users is
    // there.
    again.SaveUser(kNick, kPassword, true);
}

TEST(CommonDB, WithEncryptedZeroTheInstalledTransformStays) {
    Encrypted().store(0);
    {
        CCommonDB db(CommonDbPath());
        EXPECT_EQ(GetPageCodec(), nullptr);
    }
    EXPECT_TRUE(StartsAsPlainDatabase(CommonDbPath()));
    EXPECT_EQ(Encrypted().load(), 0);

    // A scrambler installed by an earlier open stays installed.
    const QString other = test::NewTempFolder() + QStringLiteral("/Common.db");
    // The codec belongs to the process and not to one store. Encrypted is still 0 here, yet the
    // new file comes out scrambled, because opening with 0 does not remove an installed codec.
    SetPageCodec(ScrambleDbPage);
    {
        CCommonDB db(other);
        EXPECT_EQ(GetPageCodec(), &ScrambleDbPage);
    }
    EXPECT_FALSE(StartsAsPlainDatabase(other));
    EXPECT_EQ(Encrypted().load(), 0);
}

TEST(CommonDB, AScrambledFileUnderEncryptedZeroFailsInTheOpenProbe) {
    {
        CCommonDB db(CommonDbPath());  // written scrambled
        db.SaveUser(kNick, kPassword, false);
    }
    // The next run is configured without the scrambler.
    Encrypted().store(0);
    // Setting Encrypted to 0 is not enough, since the first open installed the scrambler and the
    // next one would keep using it.
    SetPageCodec(nullptr);
    try {
        CCommonDB db(CommonDbPath());
        FAIL() << "opened";
    } catch (const CXException& e) {
        // Read without the scrambler, the first page is no valid SQLite header, so the first
        // statement that needs the file fails while being prepared and the exception leaves the
        // constructor.
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
    }
    EXPECT_EQ(Encrypted().load(), 0);
}

TEST(CommonDB, ATableProbeThatReadsOnlyTheOtherWayFlipsEncryptedForTheRestOfTheProcess) {
    InstallProbeInEveryConnection();
    // Encrypted starts at 1, so the first probe runs under the scrambler and fails. The second
    // runs without it and succeeds, which makes the open keep 0 and create a plain file.
    GetDatabaseCfg()->UserSqls.DetectTable = ReadsOnlyWithoutScrambler();
    {
        CCommonDB db(CommonDbPath());
        db.SaveUser(kNick, kPassword, true);
    }
    EXPECT_EQ(Encrypted().load(), 0);
    EXPECT_EQ(GetPageCodec(), nullptr);
    EXPECT_TRUE(StartsAsPlainDatabase(CommonDbPath()));

    // A later open of the process follows the flipped value and finds the table.
    CCommonDB again(CommonDbPath());
    CommonUserRecord record;
    // GetUserInfo throws for an unknown nick, so this also proves that the row written by the
    // first store is readable.
    again.GetUserInfo(kNick, record);
    EXPECT_EQ(record.RememberPassword, 1);
}

TEST(CommonDB, WhenNeitherModeReadsTheTableEncryptedIsRestoredAndTheTableCreated) {
    // This probe fails with and without the scrambler, so its failure says nothing about how the
    // file is stored. The open then has to go back to the value it started with, 1.
    GetDatabaseCfg()->UserSqls.DetectTable = QStringLiteral("SELECT * FROM no_such_table");
    {
        CCommonDB db(CommonDbPath());
        db.SaveUser(kNick, kPassword, false);
    }
    EXPECT_EQ(Encrypted().load(), 1);
    EXPECT_EQ(GetPageCodec(), &ScrambleDbPage);

    // The table exists now, so taking it as missing makes the creation fail out of the constructor.
    try {
        CCommonDB db(CommonDbPath());
        FAIL() << "opened";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATABASE_EXECUTING"));
    }
    EXPECT_EQ(Encrypted().load(), 1);
}

// ---- Members ----

TEST(CommonDB, SavingStoresBothHashesAndReplacesTheRow) {
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, QStringLiteral("old"), false);
    // The second save uses the same nick with another password and flag, so the values read below
    // can only come from the replacing row.
    db.SaveUser(kNick, kPassword, true);

    CommonUserRecord record;
    db.GetUserInfo(kNick, record);
    EXPECT_EQ(record.Nick, kNick);
    EXPECT_EQ(record.Password, MakeLoginPasswordHash(kPassword));
    EXPECT_EQ(record.PswdHash, MakeLocalPasswordHash(kPassword));
    EXPECT_EQ(record.RememberPassword, 1);
    EXPECT_EQ(record.FastDeliver, 0);

    std::set<QString> nicks;
    db.QueryRows(QStringLiteral("SELECT Nick FROM Users"), nicks);
    EXPECT_EQ(nicks.size(), 1u);
}

TEST(CommonDB, NamesComeSortedByExactTextOrder) {
    CCommonDB db(CommonDbPath());
    for (const char* nick : {"bob", "Bob", "alice", "Zed"})
        db.SaveUser(QString::fromLatin1(nick), kPassword, false);
    std::set<QString> nicks;
    db.GetUserNicks(nicks);
    // QString compares by UTF-16 code unit, which puts upper case first: B is 0x42, Z 0x5A, a 0x61
    // and b 0x62. "Bob" and "bob" stay two members.
    EXPECT_EQ(std::vector<QString>(nicks.begin(), nicks.end()), (std::vector<QString>{"Bob", "Zed", "alice", "bob"}));
}

TEST(CommonDB, UnknownMembers) {
    CCommonDB db(CommonDbPath());
    CommonUserRecord record;
    try {
        db.GetUserInfo(QStringLiteral("nobody"), record);
        FAIL();
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_GET_USERINFO"));
        EXPECT_EQ(e.Desc, QStringLiteral("User does not exist. The user's nick is : 'nobody'."));
    }
    try {
        db.ClearUserPassword(QStringLiteral("nobody"));
        FAIL();
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_CLEAR_USERPASSWORD"));
        EXPECT_EQ(e.Desc, QStringLiteral("Clearing user's password failed. The user's nick is : 'nobody'."));
    }
    // Unlike ClearUserPassword, setting the flag for an unknown nick is silently accepted.
    EXPECT_NO_THROW(db.SetRememberPassword(QStringLiteral("nobody"), true));
    QString hash = QStringLiteral("untouched");
    EXPECT_EQ(db.CheckUser(QStringLiteral("nobody"), kPassword, false, hash), CCommonDB::kNoSuchUser);
    // For an unknown member the output argument keeps what the caller had in it, so only the
    // return code tells the outcome.
    EXPECT_EQ(hash, QStringLiteral("untouched"));
}

TEST(CommonDB, ASaveThatChangesNoRowIsReported) {
    // On the second save the nick exists already and OR IGNORE skips the insert without an SQL
    // error, so the count of changed rows is the only sign that nothing was stored.
    GetDatabaseCfg()->UserSqls.SaveUser = QStringLiteral(
        "INSERT OR IGNORE INTO Users (Nick, Password, PswdHash, RememberPassword) VALUES (:Nick, "
        ":Password, :PswdHash, :RememberPassword)");
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, kPassword, false);
    try {
        db.SaveUser(kNick, kPassword, false);
        FAIL();
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_SAVE_USERPASS"));
        EXPECT_EQ(e.Desc, QStringLiteral("Saveing user failed. The user's nick is : '%1'.").arg(kNick));
    }
}

TEST(CommonDB, ARememberedPasswordChecksWithoutThePasswordUnlessForced) {
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, kPassword, true);
    const QString stored = MakeLoginPasswordHash(kPassword);

    // Neither a null string nor a wrong text matters here: the remembered login hash is handed out
    // without looking at what was typed.
    for (const QString& typed : {QString(), QStringLiteral("anything")}) {
        QString hash;
        EXPECT_EQ(db.CheckUser(kNick, typed, false, hash), CCommonDB::kUserChecked);
        EXPECT_EQ(hash, stored);
    }
    QString hash;
    // The third argument forces the comparison, so the same wrong text that passed above is now
    // refused.
    EXPECT_EQ(db.CheckUser(kNick, QStringLiteral("anything"), true, hash), CCommonDB::kWrongPassword);
    EXPECT_EQ(db.CheckUser(kNick, kPassword, true, hash), CCommonDB::kUserChecked);
    EXPECT_EQ(hash, stored);
}

TEST(CommonDB, AnUnrememberedPasswordIsCompared) {
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, kPassword, false);
    QString hash;
    EXPECT_EQ(db.CheckUser(kNick, QString(), false, hash), CCommonDB::kWrongPassword);
    // The comparison is case-sensitive.
    EXPECT_EQ(db.CheckUser(kNick, kPassword.toUpper(), false, hash), CCommonDB::kWrongPassword);
    EXPECT_EQ(db.CheckUser(kNick, kPassword, false, hash), CCommonDB::kUserChecked);
    EXPECT_EQ(hash, MakeLoginPasswordHash(kPassword));
}

TEST(CommonDB, AForgottenPasswordNeverHandsOutAnEmptyLoginHash) {
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, kPassword, true);
    db.ClearUserPassword(kNick);

    CommonUserRecord record;
    db.GetUserInfo(kNick, record);
    EXPECT_EQ(record.Password, QString());
    EXPECT_EQ(record.RememberPassword, 0);
    // The local hash outlives the clearing, which is why the member can still be checked by typing
    // the password.
    EXPECT_EQ(record.PswdHash, MakeLocalPasswordHash(kPassword));

    QString hash;
    EXPECT_EQ(db.CheckUser(kNick, QStringLiteral("wrong"), false, hash), CCommonDB::kWrongPassword);
    EXPECT_EQ(db.CheckUser(kNick, kPassword, false, hash), CCommonDB::kUserChecked);
    // The stored login hash is empty by now, so the one handed out has to be made from the typed
    // password.
    EXPECT_EQ(hash, MakeLoginPasswordHash(kPassword));

    // The remember flag set again without a kept hash still asks for the password.
    db.SetRememberPassword(kNick, true);
    hash.clear();
    EXPECT_EQ(db.CheckUser(kNick, QString(), false, hash), CCommonDB::kWrongPassword);
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(db.CheckUser(kNick, kPassword, false, hash), CCommonDB::kUserChecked);
    EXPECT_EQ(hash, MakeLoginPasswordHash(kPassword));
}

TEST(CommonDB, TheRememberFlagFollowsTheSetting) {
    CCommonDB db(CommonDbPath());
    db.SaveUser(kNick, kPassword, true);
    db.SetRememberPassword(kNick, false);
    CommonUserRecord record;
    db.GetUserInfo(kNick, record);
    EXPECT_EQ(record.RememberPassword, 0);
    // Switching the flag off keeps the login hash, whereas ClearUserPassword empties it as well.
    EXPECT_EQ(record.Password, MakeLoginPasswordHash(kPassword));
    db.SetRememberPassword(kNick, true);
    db.GetUserInfo(kNick, record);
    EXPECT_EQ(record.RememberPassword, 1);
}

TEST(CommonDB, BoundValuesNeverReachAnExceptionText) {
    // Needed here only for g_lastConnection, which InstallProbe fills when the store opens its
    // connection.
    InstallProbeInEveryConnection();
    CCommonDB db(CommonDbPath());
    ASSERT_NE(g_lastConnection, nullptr);
    // Once a statement is compiled, texts longer than 20 bytes no longer bind: the nick does, the hashes
    // do not. (The limit is set at the end of compiling, so the statement text itself still compiles.)
    sqlite3_set_authorizer(g_lastConnection, ShortTextsFromNowOn, g_lastConnection);
    // Two bytes, well under the limit, so the failure comes from a hash and not from the nick.
    const QString nick = QStringLiteral("ab");
    try {
        db.SaveUser(nick, kPassword, true);
        FAIL();
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_BINDING_STRING"));
        EXPECT_TRUE(e.Desc.contains(QStringLiteral("value: ***"))) << e.Desc.toStdString();
        // Both text fields of the exception are searched, for the two hashes as well as for the
        // password itself.
        for (const QString& secret : {MakeLoginPasswordHash(kPassword), MakeLocalPasswordHash(kPassword), kPassword}) {
            EXPECT_FALSE(e.Desc.contains(secret));
            EXPECT_FALSE(e.ExtraDesc.contains(secret));
        }
    }
}
