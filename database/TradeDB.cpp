// The trade store's connections, the building of a new file and the upgrade of an old one.

#include "database/TradeDB.h"

#include "common/AppPathes.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/NewStoreFile.h"
#include "database/SendJournal.h"
#include "database/StoreSchemas.h"
#include "database/StoreThreads.h"
#include "database/StoreTransaction.h"
#include "dbcommon/DbFailureLog.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Errors.h"

#include <QCoreApplication>
#include <QThread>

#include <iterator>

using namespace sqlite3xx;

namespace {

// Up to 600 seconds of waiting while another thread's connection writes.
constexpr int32_t kBusyRetryCount = 3000;
constexpr int32_t kBusySleepMs = 200;
// The UI thread's connection waits two seconds at most: a window must not freeze while another program
// or a long write holds the file; its work fails as busy and the window says so.
constexpr int32_t kUiBusyRetryCount = 10;

bool OnUiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Ended threads' connections are looked for once the map holds more than this.
constexpr size_t kConnectionsBeforeCleanUp = 4;

// Every commit waits for the disk (the journal, the pages, the cleared journal header): a consign's intent
// row is on the disk before its request leaves, and a power cut leaves a sound file with every commit that
// returned.
const QString kSynchronousFull = QStringLiteral("PRAGMA synchronous = FULL;");
// A shipping save relabels the trades of the edited trade's buyer: without this index that look-up reads
// the whole table. Made at every opening, so stores made before it get it too.
const QString kBuyerNickIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS Trades_buyer_nick_Index ON Trades (buyer_nick);");
const QString kCacheSize = QStringLiteral("PRAGMA cache_size = 65536;");
// Batch consign and rating commit once per trade, so that a crash loses no trade the marketplace has taken:
// the journal file stays from one commit to the next with its header cleared, instead of being made and
// deleted each time. A cleared journal is never played back; a crash in the middle of a commit still
// leaves a whole one. What one large transaction grew it to is cut back to 4 MiB at its commit.
const QString kJournalPersist = QStringLiteral("PRAGMA journal_mode = PERSIST;");
const QString kJournalSizeLimit = QStringLiteral("PRAGMA journal_size_limit = 4194304;");
// A deleted trade leaves no bytes on the freed pages, whatever SQLite the build links: a repair that cannot
// read the free list must not find it there and take it for a live one.
const QString kSecureDelete = QStringLiteral("PRAGMA secure_delete = ON;");

// The version the member's goods store read at its opening, -1 when there is no such store.
double OpenedGoodsStoreVersion() {
    IMemberHooks* member = GetLoggedInMemberHooks();
    IGoodsStoreLookups* goods = member ? member->GetUserDB() : nullptr;
    return goods ? goods->GetOpenedVersion() : -1.0;
}

// The first upgrade step an existing file needs for the goods store's version (versions compared
// exactly, as the goods store read them), or the step count when it needs none.
size_t FirstTradeUpgradeStep(double goodsVersion) {
    struct SVersionStart {
        double Version;
        size_t FirstStep;
    };
    static const SVersionStart kStarts[] = {
        {2, 0},   {4, 0},   {4.1, 0}, {4.2, 0}, {4.3, 0},  {4.4, 1},  {4.5, 1},
        {4.6, 1}, {4.7, 2}, {4.8, 3}, {4.9, 4}, {4.11, 4}, {4.12, 4},
    };
    for (const SVersionStart& start : kStarts) {
        if (start.Version == goodsVersion)
            return start.FirstStep;
    }
    return TradeUpgradeSteps().size();
}

}  // namespace

QString GetTradeDBPath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("Trade.db");
}

// ---- construction ----

CTradeDB::CTradeDB(const QString& nick) : m_nick(nick) {
    if (nick.isEmpty())
        return;

    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    m_path = GetTradeDBPath(nick);
    const bool made = MakeOrSealStoreFile(m_path, [this](SQLite3Database& file) { BuildDatabase(file); });

    SQLite3Database& connection = GetConnection();
    if (!made)
        Upgrade();

    // The store keeps SQLite's default page size, as every trade store made so far has it: a page size set
    // once the tables exist changes nothing, and each per-trade commit journals and syncs whole pages, so
    // smaller pages cost it less.
    connection.Exec(kSynchronousFull);
    connection.Exec(kCacheSize);
    connection.Exec(kBuyerNickIndex);
    // The intent journal of consigns and ratings, made at every opening as for the goods store.
    CSendJournal::CreateTable(connection);
}

CTradeDB::~CTradeDB() {
    CCritSecLock hold(m_lock);
    for (auto& [thread, connection] : m_connections)
        CloseConnection(*connection);
    m_connections.clear();
}

// ---- connections ----

SQLite3Database& CTradeDB::GetConnection() { return ThreadConnection().Database; }

CSendJournal CTradeDB::Journal() {
    SThreadConnection& connection = ThreadConnection();
    return CSendJournal(connection.Database, &connection.Statements);
}

CTradeDB::SThreadConnection& CTradeDB::ThreadConnection() {
    const uint32_t thread = CurrentStoreThreadId();
    CCritSecLock hold(m_lock);
    if (m_connections.size() > kConnectionsBeforeCleanUp)
        DropConnectionsOfEndedThreads();
    auto found = m_connections.find(thread);
    if (found == m_connections.end()) {
        // A failed open leaves no entry behind, so the thread's next call tries again.
        found = m_connections.emplace(thread, OpenThreadConnection()).first;
    }
    return *found->second;
}

std::unique_ptr<CTradeDB::SThreadConnection> CTradeDB::OpenThreadConnection() {
    if (m_path.isEmpty()) {
        detail::RaiseDbError(__LINE__, u"DBERR_DATABASE_OPEN", &error_msgs_detail::SDatabase::OpenDBFile,
                             QStringLiteral("the trade store was made without a member"),
                             {detail::TextArg(m_path), SQLITE_CANTOPEN});
    }
    auto connection = std::make_unique<SThreadConnection>();
    connection->ThreadAlive = CurrentThreadAliveFlag();
    connection->Database.Open(m_path, OnUiThread() ? kUiBusyRetryCount : kBusyRetryCount, kBusySleepMs);
    connection->Database.Exec(kSynchronousFull);
    connection->Database.Exec(kCacheSize);
    connection->Database.Exec(kJournalPersist);
    connection->Database.Exec(kSecureDelete);
    connection->Database.Exec(kJournalSizeLimit);
    return connection;
}

void CTradeDB::CloseConnection(SThreadConnection& connection) {
    connection.Statements.Clear();
    try {
        connection.Database.Close();
    } catch (const CXException&) {
        // A statement someone still holds keeps the file open until it goes; the entry goes anyway.
    }
}

void CTradeDB::DropConnectionsOfEndedThreads() {
    for (auto entry = m_connections.begin(); entry != m_connections.end();) {
        if (entry->second->ThreadAlive && entry->second->ThreadAlive->load()) {
            ++entry;
            continue;
        }
        CloseConnection(*entry->second);
        entry = m_connections.erase(entry);
    }
}

int CTradeDB::ConnectionCount() {
    CCritSecLock hold(m_lock);
    return int(m_connections.size());
}

void CTradeDB::BeginTransaction() { GetConnection().BeginTransaction(); }

void CTradeDB::CommitTransaction() { GetConnection().CommitTransaction(); }

int CTradeDB::CreateCollation16(const QString& name, int textEncoding, void* context,
                                int (*compare)(void*, int, const void*, int, const void*)) {
    return GetConnection().CreateCollation16(name, textEncoding, context, compare);
}

// ---- building and upgrading ----

void CTradeDB::RunSchemaStatements(SQLite3Database& connection, const QString& logFormat,
                                   const std::vector<QString>& statements) {
    CStoreTransaction transaction(connection, CStoreTransaction::ENesting::Refuse);
    for (const QString& statement : statements)
        transaction.RunSchemaStatement(statement, GetTradeDbFailureLog(), logFormat);
    transaction.Commit();
}

void CTradeDB::BuildDatabase(SQLite3Database& connection) {
    const auto cfg = GetDatabaseCfg();
    const SSchemaStatements& build = StoreBuildStatements(EDbStore::Trade);
    std::vector<QString> statements;
    for (const EDbText id : build.Texts)
        statements.push_back(cfg->Text(id));
    RunSchemaStatements(connection, QString::fromUtf16(build.LogFormat), statements);
}

void CTradeDB::Upgrade() {
    using Step = void (CTradeDB::*)();
    static constexpr Step kSteps[] = {&CTradeDB::TRadeDB4_3ToDB4_4, &CTradeDB::TRadeDB4_6ToDB4_7,
                                      &CTradeDB::TRadeDB4_7ToDB4_8, &CTradeDB::TRadeDB4_8ToDB4_9,
                                      &CTradeDB::TRadeDB4_9ToDB5_0};
    static_assert(std::size(kSteps) == 5, "five upgrade steps");
    for (size_t step = FirstTradeUpgradeStep(OpenedGoodsStoreVersion()); step < std::size(kSteps); ++step)
        (this->*kSteps[step])();
}

void CTradeDB::RunUpgradeStep(size_t step) {
    const auto cfg = GetDatabaseCfg();
    const SSchemaStatements& upgrade = TradeUpgradeSteps().at(step);
    std::vector<QString> statements;
    for (const EDbText id : upgrade.Texts)
        statements.push_back(cfg->Text(id));
    RunSchemaStatements(GetConnection(), QString::fromUtf16(upgrade.LogFormat), statements);
}

void CTradeDB::TRadeDB4_3ToDB4_4() { RunUpgradeStep(0); }
void CTradeDB::TRadeDB4_6ToDB4_7() { RunUpgradeStep(1); }
void CTradeDB::TRadeDB4_7ToDB4_8() { RunUpgradeStep(2); }
void CTradeDB::TRadeDB4_8ToDB4_9() { RunUpgradeStep(3); }
void CTradeDB::TRadeDB4_9ToDB5_0() { RunUpgradeStep(4); }
