// A member's store file that a cut first start left without a schema (0 bytes, a lone first page, a file
// half made beside its place) is made as a new store when the store opens; a file that holds anything else
// (not a database, a store whose schema page was lost) is never made again, and its opening is left to fail.

#include "common/AppPathes.h"
#include "common/FakeServices.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/PicturesDB.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"
#include "tests/database/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    QDir(CAppPathes::instance().GetUserFolder(nick)).removeRecursively();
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
            QDir(CAppPathes::instance().GetUserFolder(nick)).removeRecursively();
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
            QDir(CAppPathes::instance().GetUserFolder(nick)).removeRecursively();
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
            QDir(CAppPathes::instance().GetUserFolder(nick)).removeRecursively();
        }
    }
}

}  // namespace
