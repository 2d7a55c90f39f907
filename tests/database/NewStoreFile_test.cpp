// A member's store file that a cut first start left without a schema (0 bytes, a lone first page, a file
// half made beside its place) is made as a new store when the store opens; a file that holds anything else
// (not a database, a store whose schema page was lost) is never made again, and its opening is left to fail.

#include "database/NewStoreFile.h"
#include "common/AppPathes.h"
#include "common/FakeServices.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/PicturesDB.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"
#include "tests/database/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using sqlite3xx::SQLite3Database;

namespace {

enum class EFirstLoginStore { Goods, Trade, Pictures };

struct SStoreKind {
    EFirstLoginStore store;
    const char* name;
    const char* file;
    const char* mainTable;
};

const SStoreKind kFirstLoginStores[] = {
    {EFirstLoginStore::Goods, "goods store", "User4.db", "Goods"},
    {EFirstLoginStore::Trade, "trade store", "Trade.db", "Trades"},
    {EFirstLoginStore::Pictures, "picture map", "Pictures.db", "pictures"},
};

// The file a new store is made in before it goes in place: what a cut creation leaves beside the place.
QString MadeBeside(const QString& path) { return path + QStringLiteral("-new"); }

void InstallStorePageCodec() { SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr); }

// Opens the store as a member's login does; the code of what it raised, empty when it opened.
QString OpenFirstLoginStore(EFirstLoginStore store, const QString& nick) {
    try {
        switch (store) {
        case EFirstLoginStore::Goods:
            CUserDB(nick).GetThreadConnection();
            break;
        case EFirstLoginStore::Trade:
            CTradeDB(nick).GetConnection();
            break;
        case EFirstLoginStore::Pictures: {
            SPictureRecord record;
            CPicturesDB(nick).GetPicFromMd5(QStringLiteral("0123456789abcdef0123456789abcdef"), record);
            break;
        }
        }
    } catch (const CXException& failure) {
        return failure.Code.isEmpty() ? QStringLiteral("raised") : failure.Code;
    }
    return QString();
}

QStringList TablesOfFile(const QString& path) {
    InstallStorePageCodec();
    SQLite3Database db(path);
    return test::TableNames(db);
}

// A database of one page and no schema object under the stores' page transform: what a first creation cut
// right after its first page reached the disk leaves.
void WriteLonePage(const QString& path) {
    InstallStorePageCodec();
    SQLite3Database db(path);
    db.Exec(QStringLiteral("PRAGMA user_version = 7;"));
    db.Close();
}

// Each member folder of its own: the cases never meet, in one process or in many.
QString FreshMember(const SStoreKind& kind, const char* state) {
    const QString nick = QStringLiteral("首登%1%2").arg(QString::fromLatin1(kind.name).left(5), QLatin1String(state));
    test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
    CAppPathes::instance().MakeSureUserFolders(nick);
    return nick;
}

TEST(NewStoreFile, AStoreFileACutFirstCreationLeftWithoutASchemaIsMadeAsANewStore) {
    test::FakeServices services;
    struct SState {
        const char* name;
        std::function<void(const QString& path)> leave;
    };
    const SState states[] = {
        {"empty", [](const QString& path) { test::WriteBytes(path, QByteArray()); }},
        {"lonepage", [](const QString& path) { WriteLonePage(path); }},
        {"halfmade",
         [](const QString& path) {
             // Nothing in place; beside it the file a cut creation was making, and a journal of it.
             test::WriteBytes(MadeBeside(path), QByteArray(3000, '\x5a'));
             test::WriteBytes(MadeBeside(path) + QStringLiteral("-journal"), QByteArray(512, '\x11'));
         }},
        {"emptywithjournal",
         [](const QString& path) {
             test::WriteBytes(path, QByteArray());
             test::WriteBytes(path + QStringLiteral("-journal"), QByteArray(512, '\0'));
         }},
    };
    for (const SStoreKind& kind : kFirstLoginStores) {
        for (const SState& state : states) {
            SCOPED_TRACE(std::string(kind.name) + ", " + state.name);
            const QString nick = FreshMember(kind, state.name);
            const QString path = CAppPathes::instance().GetUserFolder(nick) + QString::fromLatin1(kind.file);
            state.leave(path);
            EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
            EXPECT_TRUE(TablesOfFile(path).contains(QString::fromLatin1(kind.mainTable))) << "made as a new store";
            EXPECT_FALSE(QFileInfo::exists(MadeBeside(path)));
            EXPECT_FALSE(QFileInfo::exists(MadeBeside(path) + QStringLiteral("-journal")));
            // Opened again, it is the store it was made.
            EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
            EXPECT_TRUE(TablesOfFile(path).contains(QString::fromLatin1(kind.mainTable)));
            test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
        }
    }
}

// A file that is not a store, and a store whose first page lost the schema while its other pages still hold
// its rows, go to the repair: the opening never puts a new store in their place.
TEST(NewStoreFile, AFileThatHoldsAnythingIsNeverMadeAgain) {
    test::FakeServices services;
    for (const SStoreKind& kind : kFirstLoginStores) {
        {
            SCOPED_TRACE(std::string(kind.name) + ", not a database");
            const QString nick = FreshMember(kind, "garbage");
            const QString path = CAppPathes::instance().GetUserFolder(nick) + QString::fromLatin1(kind.file);
            const QByteArray garbage(8192, 'x');
            test::WriteBytes(path, garbage);
            EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QStringLiteral("DBERR_DATABASE_PREPARING"));
            EXPECT_EQ(test::ReadBytes(path), garbage);
            EXPECT_FALSE(QFileInfo::exists(MadeBeside(path)));
            test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
        }
        {
            SCOPED_TRACE(std::string(kind.name) + ", schema page lost");
            const QString nick = FreshMember(kind, "schemalost");
            const QString path = CAppPathes::instance().GetUserFolder(nick) + QString::fromLatin1(kind.file);
            ASSERT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
            QByteArray bytes = test::ReadBytes(path);
            const QString lone = path + QStringLiteral(".lone");
            WriteLonePage(lone);
            const QByteArray firstPage = test::ReadBytes(lone);
            ASSERT_GT(bytes.size(), firstPage.size());
            bytes.replace(0, firstPage.size(), firstPage);
            QFile::remove(lone);
            test::WriteBytes(path, bytes);

            OpenFirstLoginStore(kind.store, nick);
            EXPECT_FALSE(TablesOfFile(path).contains(QString::fromLatin1(kind.mainTable))) << "made again";
            EXPECT_GE(QFileInfo(path).size(), bytes.size());
            EXPECT_FALSE(QFileInfo::exists(MadeBeside(path)));
            test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
        }
    }
}

// Every row of every table of the file, with its schema and version, as one text: each value with its type.
QString WholeDump(const QString& path) {
    InstallStorePageCodec();
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    QString dump;
    const auto rowsOf = [&](const QString& sql) {
        std::vector<QStringList> rows;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const int type = sqlite3_column_type(statement, i);
                const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                                       sqlite3_column_bytes(statement, i));
                values << QStringLiteral("%1:%2").arg(type).arg(QString::fromLatin1(bytes.toHex()));
            }
            rows.push_back(values);
        }
        sqlite3_finalize(statement);
        return rows;
    };
    for (const QStringList& row : rowsOf(QStringLiteral("PRAGMA user_version")))
        dump += row.join(u'|') + u'\n';
    QStringList tables;
    for (const QStringList& row :
         rowsOf(QStringLiteral("SELECT type, name, sql, name FROM sqlite_master ORDER BY name, type"))) {
        dump += row.join(u'|') + u'\n';
        if (row[0] == QStringLiteral("3:") + QString::fromLatin1(QByteArray("table").toHex()))
            tables << QString::fromUtf8(QByteArray::fromHex(row[3].mid(2).toLatin1()));
    }
    for (const QString& table : tables)
        for (const QStringList& row : rowsOf(QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(table)))
            dump += table + u'>' + row.join(u'|') + u'\n';
    sqlite3_close(db);
    return dump;
}

// The same database written by SQLite alone, as every store was before its pages carried checksums.
void WriteWithoutChecksums(const QString& from, const QString& to) {
    InstallStorePageCodec();
    QFile::remove(to);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(to).constData(), &db), SQLITE_OK);
    const QString attach = QStringLiteral("ATTACH '%1' AS old").arg(from);
    auto exec = [db](const QString& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.toStdString() << ": " << sqlite3_errmsg(db);
    };
    // The stores keep their texts in UTF-16, as a connection opened through the UTF-16 entry point makes them.
    exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
    exec(attach);
    exec(QStringLiteral("BEGIN"));
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type, name, sql FROM old.sqlite_master WHERE sql IS NOT NULL "
                       "ORDER BY type = 'table' DESC, rowid",
                       -1, &schema, nullptr);
    QStringList tables;
    QStringList later;
    while (sqlite3_step(schema) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(schema, 1)));
        const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(schema, 2)));
        if (name.startsWith(QStringLiteral("sqlite_")))
            continue;
        if (type == QStringLiteral("table")) {
            exec(sql);
            tables << name;
        } else {
            later << sql;
        }
    }
    sqlite3_finalize(schema);
    for (const QString& table : tables)
        exec(QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM old.\"%1\"").arg(table));
    for (const QString& sql : later)
        exec(sql);
    exec(QStringLiteral("COMMIT"));
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA old.user_version", -1, &version, nullptr);
    sqlite3_step(version);
    exec(QStringLiteral("PRAGMA main.user_version = %1").arg(sqlite3_column_int64(version, 0)));
    sqlite3_finalize(version);
    exec(QStringLiteral("DETACH old"));
    sqlite3_close(db);
}

// The store file's bytes with every page resealed in `form`, as a file an earlier version sealed.
QByteArray ResealedBytes(const QString& path, EPageSealForm form) {
    QByteArray bytes = test::ReadBytes(path);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    const bool scrambled = GetDatabaseCfg()->Misc.Encrypted.load() != 0;
    if (scrambled)
        ScrambleDbPage(0, 0, data, data, int32_t(bytes.size()), 0);
    const int size =
        ((uint8_t(bytes[16]) << 8) | uint8_t(bytes[17])) == 1 ? 65536 : (uint8_t(bytes[16]) << 8) | uint8_t(bytes[17]);
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        SealPage(data + at, size, uint32_t(at / size) + 1, form);
    if (scrambled)
        ScrambleDbPage(0, 0, data, data, int32_t(bytes.size()), 0);
    return bytes;
}

// Whether every page of the store's file holds its checksum (in the form written now, when asked).
bool EveryPageSealed(const QString& path, bool formNow = false) {
    QByteArray bytes = test::ReadBytes(path);
    if (GetDatabaseCfg()->Misc.Encrypted.load() != 0) {
        auto* data = reinterpret_cast<uint8_t*>(bytes.data());
        ScrambleDbPage(0, 0, data, data, int32_t(bytes.size()), 0);
    }
    if (bytes.size() < 100 || uint8_t(bytes[20]) != kPageChecksumBytes)
        return false;
    const int size =
        ((uint8_t(bytes[16]) << 8) | uint8_t(bytes[17])) == 1 ? 65536 : (uint8_t(bytes[16]) << 8) | uint8_t(bytes[17]);
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
        const auto* page = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
        const uint32_t number = uint32_t(at / size) + 1;
        if (formNow ? !PageSealHoldsAs(page, size, number, kPageSealFormNow) : !PageSealHolds(page, size, number))
            return false;
    }
    return true;
}

ino_t InodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

// A store made before pages carried checksums is rewritten with them at its first opening, every row,
// schema object and the version as they were, once; a file a cut rewrite left beside it goes.
TEST(NewStoreFile, AStoreMadeBeforePagesCarriedChecksumsIsRewrittenOnceWithEverythingItHeld) {
    test::FakeServices services;
    for (const SStoreKind& kind : kFirstLoginStores) {
        SCOPED_TRACE(kind.name);
        const QString nick = FreshMember(kind, "sealing");
        const QString path = CAppPathes::instance().GetUserFolder(nick) + QString::fromLatin1(kind.file);
        ASSERT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
        {
            // Rows of many shapes in a table of the seller's and the store's own sequence.
            InstallStorePageCodec();
            SQLite3Database db(path);
            db.Exec(QStringLiteral(
                "CREATE TABLE Kept(Id INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, Price REAL, Props BLOB, Note);"
                "CREATE INDEX KeptTitle ON Kept(Title);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                "INSERT INTO Kept(Title, Price, Props, Note) SELECT printf('宝贝 %05d %s', i, hex(randomblob(i % "
                "60))), "
                "i * 0.5, randomblob(i % 1200), CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN i ELSE 'x' END FROM n;"
                "DELETE FROM Kept WHERE Id % 7 = 0;"));
        }
        const QString old = path + QStringLiteral(".old");
        WriteWithoutChecksums(path, old);
        const QByteArray unsealed = test::ReadBytes(old);
        QFile::remove(old);
        test::WriteBytes(path, unsealed);
        ASSERT_FALSE(EveryPageSealed(path));
        const QString before = WholeDump(path);
        // What a rewrite cut by a power cut left beside the store.
        test::WriteBytes(MadeBeside(path), QByteArray(5000, '\x42'));
        InstallStorePageCodec();
        SealOldStoreFile(path);
        EXPECT_TRUE(EveryPageSealed(path));
        EXPECT_FALSE(QFileInfo::exists(MadeBeside(path)));
        EXPECT_EQ(WholeDump(path), before);

        // The store's opening does it, once.
        test::WriteBytes(path, unsealed);
        EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
        EXPECT_TRUE(EveryPageSealed(path));
        const ino_t rewritten = InodeOf(path);
        EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
        EXPECT_EQ(InodeOf(path), rewritten) << "rewritten again";

        // A store sealed in an older form is read in it and rewritten into the form written now, once, every
        // row kept; a cut rewrite's leftover beside it goes. The store's opening does it.
        for (const EPageSealForm older : {EPageSealForm::Chained, EPageSealForm::Striped}) {
            SCOPED_TRACE(int(older));
            const QString opened = WholeDump(path);
            const QByteArray resealed = ResealedBytes(path, older);
            test::WriteBytes(path, resealed);
            EXPECT_TRUE(EveryPageSealed(path));
            EXPECT_FALSE(EveryPageSealed(path, true));
            EXPECT_EQ(WholeDump(path), opened);
            test::WriteBytes(MadeBeside(path), resealed.left(resealed.size() / 3));
            SealOldStoreFile(path);
            EXPECT_TRUE(EveryPageSealed(path, true));
            EXPECT_FALSE(QFileInfo::exists(MadeBeside(path)));
            EXPECT_EQ(WholeDump(path), opened);

            test::WriteBytes(path, resealed);
            EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
            EXPECT_TRUE(EveryPageSealed(path, true));
            const ino_t sealedNow = InodeOf(path);
            EXPECT_EQ(OpenFirstLoginStore(kind.store, nick), QString());
            EXPECT_EQ(InodeOf(path), sealedNow) << "rewritten again";
        }
        test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
    }
}
