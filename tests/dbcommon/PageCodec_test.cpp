// The page transform on real files: a scrambled file is, byte for byte, the plain file scrambled at its
// offsets; it opens only under the scrambler; switching the transform reaches connections already open;
// journals, rollback and VACUUM keep working.

#include "dbcommon/PageCodec.h"

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/Sqlite3Database.h"

#include "DbTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sqlite3xx;
using dbtest::NewDbPath;
using dbtest::Raised;

namespace {

// Texts as a database opened through the UTF-16 entry point stores them: UTF-16, little-endian here.
QByteArray Stored(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
}

QByteArray Unscrambled(QByteArray bytes) {
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    ScrambleDbPage(0, 0, data, data, int32_t(bytes.size()), 0);
    return bytes;
}

// The same statements every time: tables, an index, bound rows, deletes, a rolled-back transaction,
// an update and a VACUUM.
void WriteSampleDatabase(const QString& path) {
    SQLite3Database db(path);
    db.Exec(
        QStringLiteral("CREATE TABLE Goods(Id INTEGER PRIMARY KEY, Title TEXT, Price REAL, Props BLOB);"
                       "CREATE INDEX GoodsTitle ON Goods(Title)"));
    db.BeginTransaction();
    SQLite3Statement insert =
        db.Prepare(QStringLiteral("INSERT INTO Goods(Title, Price, Props) VALUES(:Title, :Price, :Props)"));
    for (int i = 0; i < 3000; ++i) {
        insert.Reset();
        insert.ParamByName(QStringLiteral("Title")).BindString(QStringLiteral("宝贝 %1 ").arg(i).repeated(1 + i % 7));
        insert.ParamByName(QStringLiteral("Price")).BindDouble(i * 0.25);
        const QByteArray props = QByteArray::number(i * 7919).repeated(1 + i % 5);
        insert.ParamByName(QStringLiteral("Props")).BindBlob(SQLite3Blob(props.constData(), int32_t(props.size())));
        insert.Execute();
    }
    db.CommitTransaction();
    db.Exec(QStringLiteral("DELETE FROM Goods WHERE Id % 3 = 0"));
    db.BeginTransaction();
    db.Exec(QStringLiteral("DELETE FROM Goods"));
    db.RollbackTransaction();
    db.Exec(QStringLiteral("UPDATE Goods SET Price = Price * 2 WHERE Id % 5 = 0"));
    db.Vacuum();
}

int64_t CountRows(const SQLite3Database& db, const QString& sql) { return db.Query(sql).FieldAt(0).AsInt64(); }

TEST(PageCodecTest, TheLayerIsTheDefaultAndOffersNoWal) {
    SQLite3Database db(NewDbPath());
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "quillmate-page-codec");
    EXPECT_EQ(db.Query(QStringLiteral("PRAGMA journal_mode = WAL")).FieldAt(0).AsString(), QStringLiteral("delete"));
}

TEST(PageCodecTest, AScrambledFileIsThePlainFileScrambledAtItsOffsets) {
    const QString plainPath = NewDbPath(QStringLiteral("plain.db"));
    const QString scrambledPath = NewDbPath(QStringLiteral("scrambled.db"));
    SetPageCodec(nullptr);
    WriteSampleDatabase(plainPath);
    SetPageCodec(ScrambleDbPage);
    WriteSampleDatabase(scrambledPath);

    const QByteArray plain = test::ReadBytes(plainPath);
    const QByteArray scrambled = test::ReadBytes(scrambledPath);
    ASSERT_GT(plain.size(), 100000);
    ASSERT_EQ(scrambled.size(), plain.size());
    EXPECT_TRUE(plain.startsWith("SQLite format 3"));
    EXPECT_FALSE(scrambled.startsWith("SQLite format 3"));
    EXPECT_TRUE(plain.contains(Stored(QStringLiteral("宝贝 1 "))));
    EXPECT_FALSE(scrambled.contains(Stored(QStringLiteral("宝贝 1 "))));
    EXPECT_TRUE(Unscrambled(scrambled) == plain);

    // Read back under the scrambler.
    SQLite3Database db(scrambledPath);
    EXPECT_EQ(CountRows(db, QStringLiteral("SELECT count(*) FROM Goods")), 2000);
    EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
}

TEST(PageCodecTest, AFileOpensOnlyUnderTheTransformItWasWrittenWith) {
    const QString scrambledPath = NewDbPath(QStringLiteral("scrambled.db"));
    const QString plainPath = NewDbPath(QStringLiteral("plain.db"));
    SetPageCodec(ScrambleDbPage);
    SQLite3Database(scrambledPath).Exec(QStringLiteral("CREATE TABLE t(a)"));
    SetPageCodec(nullptr);
    SQLite3Database(plainPath).Exec(QStringLiteral("CREATE TABLE t(a)"));

    struct {
        DbPageTransform transform;
        QString path;
    } const wrongMode[] = {{nullptr, scrambledPath}, {ScrambleDbPage, plainPath}};
    for (const auto& c : wrongMode) {
        SetPageCodec(c.transform);
        SQLite3Database db;
        const auto e = Raised([&] { db.Open(c.path); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
        EXPECT_TRUE(e->Desc.endsWith(QStringLiteral("sqlite errcode: 26.")));
    }
}

TEST(PageCodecTest, SwitchingTheTransformReachesAConnectionAlreadyOpen) {
    const QString path = NewDbPath();
    SetPageCodec(ScrambleDbPage);
    SQLite3Database(path).Exec(QStringLiteral("CREATE TABLE t(a);INSERT INTO t VALUES('first')"));

    SetPageCodec(nullptr);
    SQLite3Database db;
    EXPECT_TRUE(Raised([&] { db.Open(path); }));  // the probe cannot read it, the connection stays open
    ASSERT_TRUE(db.IsOpen());

    SetPageCodec(ScrambleDbPage);
    EXPECT_EQ(CountRows(db, QStringLiteral("SELECT count(*) FROM t")), 1);
    db.Exec(QStringLiteral("INSERT INTO t VALUES('second')"));
    db.Close();

    // What the switched connection wrote is scrambled like the rest.
    EXPECT_FALSE(test::ReadBytes(path).contains(Stored(QStringLiteral("second"))));
    EXPECT_TRUE(Unscrambled(test::ReadBytes(path)).contains(Stored(QStringLiteral("second"))));
    SQLite3Database again(path);
    EXPECT_EQ(CountRows(again, QStringLiteral("SELECT count(*) FROM t")), 2);
}

TEST(PageCodecTest, AHotJournalLeftByACrashRollsBackUnderTheScrambler) {
    SetPageCodec(ScrambleDbPage);
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("live.db");
    SQLite3Database db(path);
    db.Exec(
        QStringLiteral("CREATE TABLE t(v TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO t SELECT printf('original %05d %s', i, hex(zeroblob(60))) FROM n"));
    // A small cache makes the open transaction write changed pages into the file before it commits.
    db.Exec(QStringLiteral("PRAGMA cache_size = 10;BEGIN;UPDATE t SET v = 'changed ' || v"));
    const QByteArray journal = test::ReadBytes(path + QStringLiteral("-journal"));
    ASSERT_FALSE(journal.isEmpty());
    // A scrambled store's journal holds its page images scrambled, as the file holds the pages: no plain
    // copy of them lies on the disk.
    EXPECT_FALSE(journal.contains(Stored(QStringLiteral("original 00001"))));
    // The files as a crash at this moment leaves them.
    const QString crashed = folder + QStringLiteral("crashed.db");
    ASSERT_TRUE(QFile::copy(path, crashed));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
    db.Exec(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(Unscrambled(test::ReadBytes(crashed)).contains(Stored(QStringLiteral("changed original"))));

    SQLite3Database recovered(crashed);
    EXPECT_EQ(CountRows(recovered, QStringLiteral("SELECT count(*) FROM t WHERE v LIKE 'original%'")), 3000);
    EXPECT_EQ(recovered.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
}

TEST(PageCodecTest, BytesPastTheEndOfAScrambledFileReadAsZeros) {
    SetPageCodec(ScrambleDbPage);
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const QByteArray path = QFile::encodeName(NewDbPath());
    std::vector<char> storage(size_t(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int outFlags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, path.constData(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE,
                         &outFlags),
              SQLITE_OK);
    const QByteArray written("0123456789");
    ASSERT_EQ(file->pMethods->xWrite(file, written.constData(), 10, 0), SQLITE_OK);
    char read[20];
    std::fill(std::begin(read), std::end(read), '\x55');
    EXPECT_EQ(file->pMethods->xRead(file, read, 20, 0), SQLITE_IOERR_SHORT_READ);
    file->pMethods->xClose(file);
    EXPECT_EQ(QByteArray(read, 20), written + QByteArray(10, '\0'));
    EXPECT_EQ(Unscrambled(test::ReadBytes(QFile::decodeName(path))), written);
}

TEST(PageCodecTest, AWriteOfAnyLengthReachesTheFileWhole) {
    // The file kinds: a statement journal's file (moved out of memory in blocks of a MiB, nameless, gone
    // when closed) and a scrambled store. The default layer below takes at most 17 bits of length a call.
    struct SKind {
        const char* name;
        int flags;
        DbPageTransform transform;
    };
    const SKind kinds[] = {
        {"statement journal", SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_EXCLUSIVE, nullptr},
        {"scrambled store", SQLITE_OPEN_MAIN_DB, ScrambleDbPage},
    };
    const int lengths[] = {1 << 17, 1 << 20, (1 << 20) + 5, 3 * (1 << 17) + 4100};
    EnsurePageCodecLayer();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    ASSERT_STREQ(vfs->zName, "quillmate-page-codec");
    for (const SKind& kind : kinds) {
        for (const int length : lengths) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << length << " bytes");
            SetPageCodec(kind.transform);
            const QString path = NewDbPath();
            const QByteArray name = QFile::encodeName(path);
            const bool named = (kind.flags & SQLITE_OPEN_MAIN_DB) != 0;
            std::vector<char> storage(size_t(vfs->szOsFile));
            auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
            int outFlags = 0;
            ASSERT_EQ(vfs->xOpen(vfs, named ? name.constData() : nullptr, file,
                                 kind.flags | SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE, &outFlags),
                      SQLITE_OK);
            QByteArray written(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i)
                written[i] = char(i * 7 + i / 251);
            // After a first page, as a journal's later blocks and a store's later pages are. The bytes are
            // compared whole: a mismatch names no megabyte of them.
            EXPECT_EQ(file->pMethods->xWrite(file, written.constData(), length, 4096), SQLITE_OK);
            sqlite3_int64 size = 0;
            EXPECT_EQ(file->pMethods->xFileSize(file, &size), SQLITE_OK);
            EXPECT_EQ(size, 4096 + length);
            QByteArray read(length, '\0');
            EXPECT_EQ(file->pMethods->xRead(file, read.data(), length, 4096), SQLITE_OK);
            EXPECT_TRUE(read == written);
            file->pMethods->xClose(file);
            if (named) {
                EXPECT_TRUE(Unscrambled(test::ReadBytes(path)).mid(4096) == written);
            }
        }
    }
    SetPageCodec(nullptr);
}

}  // namespace
