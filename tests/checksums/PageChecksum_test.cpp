// Page checksums on real files: every page of a file made through a connection of this program carries
// its checksum, in either form, through spills, rollbacks and VACUUM; a page changed on the disk fails
// its read instead of giving changed values; a file that does not reserve the bytes is never written
// into them, not even a new file a backup copies it into; VACUUM INTO from a connection that asks for the
// reserve rewrites an old file with checksums, rows unchanged.

#include "dbcommon/PageChecksum.h"

#include "database/NewStoreFile.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"

#include "tests/dbcommon/DbTestSupport.h"

#include <QFile>

#include <cstring>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace sqlite3xx;
using dbtest::NewDbPath;

namespace {

struct SForm {
    const char* name;
    DbPageTransform transform;
};
const SForm kForms[] = {{"plain", nullptr}, {"scrambled", ScrambleDbPage}};

// The file's pages as SQLite holds them in memory.
QByteArray PlainBytes(const QString& path, DbPageTransform transform) {
    QByteArray bytes = test::ReadBytes(path);
    if (transform) {
        auto* data = reinterpret_cast<uint8_t*>(bytes.data());
        transform(0, 0, data, data, int32_t(bytes.size()), 0);
    }
    return bytes;
}

int PageSizeOf(const QByteArray& plain) {
    const int size = (uint8_t(plain[16]) << 8) | uint8_t(plain[17]);
    return size == 1 ? 65536 : size;
}

// The pages whose checksum does not hold.
std::vector<uint32_t> BrokenSeals(const QByteArray& plain) {
    const int size = PageSizeOf(plain);
    std::vector<uint32_t> broken;
    for (qsizetype at = 0; at + size <= plain.size(); at += size)
        if (!PageSealHolds(reinterpret_cast<const uint8_t*>(plain.constData() + at), size, uint32_t(at / size) + 1))
            broken.push_back(uint32_t(at / size) + 1);
    return broken;
}

void FillGoods(SQLite3Database& db, int rows) {
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Goods(Id INTEGER PRIMARY KEY, Title TEXT, Props BLOB);"
                           "CREATE INDEX IF NOT EXISTS GoodsTitle ON Goods(Title);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Goods(Title, Props) SELECT printf('宝贝 %05d %s', i, hex(randomblob(i % 90))), "
                           "randomblob(i % 700) FROM n")
                .arg(rows));
}

// Every row of every table, in rowid order, as one text: what a rewrite must keep.
QString Dump(const SQLite3Database& db) {
    QString dump;
    SQLite3Statement rows = db.Query(QStringLiteral("SELECT Id, Title, hex(Props) FROM Goods ORDER BY Id"));
    while (!rows.IsEof()) {
        dump +=
            rows.FieldAt(0).AsString() + u'|' + rows.FieldAt(1).AsString() + u'|' + rows.FieldAt(2).AsString() + u'\n';
        rows.NextRow();
    }
    return dump;
}

sqlite3* Handle(const SQLite3Database& db) { return db.get()->Connection(); }

}  // namespace

TEST(PageChecksumTest, EveryPageOfANewFileCarriesItsChecksumThroughSpillsRollbacksAndVacuum) {
    for (const SForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SetPageCodec(form.transform);
        const QString path = NewDbPath();
        {
            SQLite3Database db(path);
            // A cache of a few pages makes the first transaction write pages before page 1.
            db.Exec(QStringLiteral("PRAGMA cache_size = 20; BEGIN"));
            FillGoods(db, 3000);
            db.Exec(QStringLiteral("COMMIT"));
            db.Exec(QStringLiteral("BEGIN; UPDATE Goods SET Title = Title || ' 已改'; ROLLBACK"));
            db.Exec(QStringLiteral("DELETE FROM Goods WHERE Id % 3 = 0"));
            db.Vacuum();
            EXPECT_TRUE(PagesCarryChecksums(Handle(db)));
        }
        const QByteArray plain = PlainBytes(path, form.transform);
        ASSERT_GT(plain.size(), 40 * 4096);
        EXPECT_EQ(int(uint8_t(plain[20])), kPageChecksumBytes);
        EXPECT_EQ(BrokenSeals(plain), std::vector<uint32_t>{});
        SQLite3Database again(path);
        EXPECT_EQ(again.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
        EXPECT_EQ(again.Query(QStringLiteral("SELECT count(*) FROM Goods")).FieldAt(0).AsInt64(), 2000);
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, AHotJournalRollsBackIntoSealedPages) {
    for (const SForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SetPageCodec(form.transform);
        const QString folder = test::NewTempFolder();
        const QString path = folder + QStringLiteral("live.db");
        SQLite3Database db(path);
        FillGoods(db, 2000);
        const QString before = Dump(db);
        db.Exec(QStringLiteral("PRAGMA cache_size = 10; BEGIN; UPDATE Goods SET Title = 'changed ' || Title"));
        const QString crashed = folder + QStringLiteral("crashed.db");
        ASSERT_TRUE(QFile::copy(path, crashed));
        ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        db.Exec(QStringLiteral("ROLLBACK"));
        {
            SQLite3Database recovered(crashed);
            EXPECT_EQ(Dump(recovered), before);
        }
        EXPECT_EQ(BrokenSeals(PlainBytes(crashed, form.transform)), std::vector<uint32_t>{});
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, APageChangedOnTheDiskFailsItsReadInsteadOfGivingChangedValues) {
    // The damage: one bit of a row's text, a page's bytes put in another page's place, a page of zeros.
    enum class EDamage { FlippedBit, MovedPage, ZeroPage };
    for (const SForm& form : kForms) {
        for (const EDamage damage : {EDamage::FlippedBit, EDamage::MovedPage, EDamage::ZeroPage}) {
            SCOPED_TRACE(testing::Message() << form.name << ", damage " << int(damage));
            SetPageCodec(form.transform);
            const QString path = NewDbPath();
            {
                SQLite3Database db(path);
                FillGoods(db, 2000);
            }
            QByteArray disk = test::ReadBytes(path);
            const QByteArray plain = PlainBytes(path, form.transform);
            const int size = PageSizeOf(plain);
            // The page holding goods 1000's title, as the disk holds it.
            const QString text = QStringLiteral("宝贝 01000");
            const qsizetype title =
                plain.indexOf(QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2));
            ASSERT_GT(title, 0);
            const qsizetype page = title / size * size;
            if (damage == EDamage::FlippedBit)
                disk[title + 14] = char(disk[title + 14] ^ 0x01);  // '0' becomes '1': a valid, other value
            else if (damage == EDamage::MovedPage)
                disk.replace(page, size, disk.mid(page + size, size));
            else
                disk.replace(page, size, QByteArray(size, '\0'));
            test::WriteBytes(path, disk);

            SQLite3Database db(path);
            sqlite3_stmt* read = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(Handle(db), "SELECT Title FROM Goods WHERE Id = 1000", -1, &read, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_step(read), SQLITE_IOERR);
            EXPECT_EQ(sqlite3_extended_errcode(Handle(db)), SQLITE_IOERR_DATA);
            sqlite3_finalize(read);
            // The seller is told what it is and what repairs it, not "disk I/O error".
            const auto failure = dbtest::Raised(
                [&] { db.Query(QStringLiteral("SELECT Title FROM Goods WHERE Id = 1000")).FieldAt(0).AsString(); });
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->ExtraDesc.contains(QStringLiteral("校验和不符"))) << failure->ExtraDesc.toStdString();
            EXPECT_TRUE(failure->ExtraDesc.contains(QStringLiteral("Mendora")));
            // With the check turned off, as a repair reads, SQLite gives the page as the disk holds it.
            SetChecksumVerification(Handle(db), false);
            if (damage == EDamage::FlippedBit)
                EXPECT_EQ(db.Query(QStringLiteral("SELECT substr(Title, 1, 8) FROM Goods WHERE Id = 1000"))
                              .FieldAt(0)
                              .AsString(),
                          QStringLiteral("宝贝 01001"));
            else
                EXPECT_NO_THROW(db.Query(QStringLiteral("SELECT count(*) FROM Goods WHERE Id < 900")));
        }
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, AFileThatDoesNotReserveTheBytesIsNeverWrittenIntoThem) {
    // A file made by SQLite alone, as an earlier version of the program made every store: its pages use
    // their last bytes for rows, and the layer must leave every byte SQLite writes as it is.
    SetPageCodec(nullptr);
    const QString path = NewDbPath();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA cache_size = 5; CREATE TABLE t(v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO t SELECT printf('%05d', i) || hex(randomblob(40)) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(PagesCarryChecksums(raw));
    sqlite3_close(raw);
    const QByteArray bytes = test::ReadBytes(path);
    EXPECT_EQ(int(uint8_t(bytes[20])), 0);
    SQLite3Database db(path);
    EXPECT_FALSE(PagesCarryChecksums(Handle(db)));
    db.Exec(QStringLiteral("UPDATE t SET v = v || 'x'"));
    EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
    EXPECT_EQ(db.Query(QStringLiteral("SELECT count(*) FROM t WHERE v LIKE '%x'")).FieldAt(0).AsInt64(), 3000);

    // A backup into a new file of ours, which asks for the reserve: the pages come as the old file has
    // them, and the layer learns so from the copied page 1 whenever the backup writes it.
    const QString copy = NewDbPath(QStringLiteral("copy.db"));
    SQLite3Database target(copy);
    target.Exec(QStringLiteral("PRAGMA cache_size = 5"));
    sqlite3_backup* backup = sqlite3_backup_init(Handle(target), "main", Handle(db), "main");
    ASSERT_NE(backup, nullptr);
    while (sqlite3_backup_step(backup, 7) == SQLITE_OK) {
    }
    ASSERT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
    EXPECT_FALSE(PagesCarryChecksums(Handle(target)));
    EXPECT_EQ(int(uint8_t(test::ReadBytes(copy)[20])), 0);
    EXPECT_EQ(target.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
    EXPECT_EQ(target.Query(QStringLiteral("SELECT count(*) FROM t WHERE v LIKE '%x'")).FieldAt(0).AsInt64(), 3000);
}

TEST(PageChecksumTest, VacuumIntoFromAConnectionAskingForTheReserveRewritesAnOldFileWithItsRowsUnchanged) {
    for (const SForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SetPageCodec(form.transform);
        const QString folder = test::NewTempFolder();
        const QString old = folder + QStringLiteral("old.db");
        const QString sealed = folder + QStringLiteral("sealed.db");
        QString before;
        {
            // Made by SQLite alone: no checksums.
            sqlite3* made = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(old).constData(), &made), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(made,
                                   "CREATE TABLE Goods(Id INTEGER PRIMARY KEY, Title TEXT, Props BLOB);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO Goods(Title, Props) SELECT printf('宝贝 %05d', i), randomblob(i % 900) "
                                   "FROM n; PRAGMA user_version = 7",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(made);
        }
        SQLite3Database source(old);
        ASSERT_FALSE(PagesCarryChecksums(Handle(source)));
        before = Dump(source);
        {
            int reserve = kPageChecksumBytes;
            sqlite3_file_control(Handle(source), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
            sqlite3_stmt* vacuum = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(Handle(source), "VACUUM INTO ?", -1, &vacuum, nullptr), SQLITE_OK);
            const QByteArray name = QFile::encodeName(sealed);
            sqlite3_bind_text(vacuum, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(vacuum), SQLITE_DONE);
            sqlite3_finalize(vacuum);
        }
        const QByteArray plain = PlainBytes(sealed, form.transform);
        EXPECT_EQ(int(uint8_t(plain[20])), kPageChecksumBytes);
        EXPECT_EQ(BrokenSeals(plain), std::vector<uint32_t>{});
        SQLite3Database rewritten(sealed);
        EXPECT_TRUE(PagesCarryChecksums(Handle(rewritten)));
        EXPECT_EQ(Dump(rewritten), before);
        EXPECT_EQ(rewritten.Query(QStringLiteral("PRAGMA user_version")).FieldAt(0).AsInt64(), 7);
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, PagesANewFileSpilledInATransactionItRolledBackLeaveEveryLaterPageSealed) {
    // The first transaction keeps its first pages (ten small tables' roots) hot in its cache and spills
    // only pages far into the file, and is rolled back (the file goes back to nothing); the second spills
    // pages near the start before its page 1. The pages remembered from the first lie past the file's end
    // when page 1 comes: the second's, remembered after them, must be sealed all the same.
    for (const SForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SetPageCodec(form.transform);
        const QString path = NewDbPath();
        {
            SQLite3Database db(path);
            db.Exec(QStringLiteral("PRAGMA cache_size = 40; BEGIN; CREATE TABLE Big(v BLOB)"));
            for (int t = 0; t < 10; ++t)
                db.Exec(QStringLiteral("CREATE TABLE Hot%1(v)").arg(t));
            for (int i = 0; i < 400; ++i) {
                QString touch = QStringLiteral("INSERT INTO Big VALUES(randomblob(3000));");
                for (int t = 0; t < 10; ++t)
                    touch += QStringLiteral("INSERT INTO Hot%1 VALUES(%2);").arg(t).arg(i);
                db.Exec(touch);
            }
            db.Exec(QStringLiteral("ROLLBACK; PRAGMA cache_size = 10; BEGIN"));
            FillGoods(db, 600);
            db.Exec(QStringLiteral("COMMIT"));
        }
        const QByteArray plain = PlainBytes(path, form.transform);
        ASSERT_GT(plain.size(), 20 * 4096);
        EXPECT_EQ(BrokenSeals(plain), std::vector<uint32_t>{});
        SQLite3Database again(path);
        EXPECT_EQ(again.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
        EXPECT_EQ(again.Query(QStringLiteral("SELECT count(*) FROM Goods")).FieldAt(0).AsInt64(), 600);
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, AVacuumThatWouldChangeASealedFilesPageSizeOrReserveIsRefusedAndTheFileStaysWhole) {
    for (const SForm& form : kForms) {
        SCOPED_TRACE(form.name);
        SetPageCodec(form.transform);
        const QString path = NewDbPath();
        SQLite3Database db(path);
        FillGoods(db, 1500);
        const QString before = Dump(db);
        // The page size: refused where it is set, with a message that says why.
        const auto failure = dbtest::Raised([&] { db.Exec(QStringLiteral("PRAGMA page_size = 8192")); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->ExtraDesc.contains(QStringLiteral("page size"))) << failure->ExtraDesc.toStdString();
        db.Exec(QStringLiteral("PRAGMA page_size = 4096"));  // the size it has: nothing to refuse
        db.Vacuum();
        // A larger reserve, which a VACUUM would write: its page 1 is refused, and the file rolls back.
        int reserve = 2 * kPageChecksumBytes;
        sqlite3_file_control(Handle(db), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        EXPECT_TRUE(dbtest::Raised([&] { db.Vacuum(); }).has_value());
        db.Close();
        const QByteArray plain = PlainBytes(path, form.transform);
        EXPECT_EQ(PageSizeOf(plain), 4096);
        EXPECT_EQ(int(uint8_t(plain[20])), kPageChecksumBytes);
        EXPECT_EQ(BrokenSeals(plain), std::vector<uint32_t>{});
        SQLite3Database again(path);
        EXPECT_EQ(again.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(), QStringLiteral("ok"));
        EXPECT_EQ(Dump(again), before);
    }
    SetPageCodec(nullptr);
}

TEST(PageChecksumTest, AFileSealedInAnOlderFormIsReadAndWrittenInItsFormUntilItsStoreRewritesIt) {
    for (const EPageSealForm older : {EPageSealForm::Chained, EPageSealForm::Striped})
        for (const SForm& form : kForms) {
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(int(older)));
            SetPageCodec(form.transform);
            const QString path = NewDbPath();
            {
                SQLite3Database db(path);
                FillGoods(db, 2000);
            }
            // Every page resealed in the older form, as the program sealed files before.
            QByteArray plain = PlainBytes(path, form.transform);
            const int size = PageSizeOf(plain);
            for (qsizetype at = 0; at + size <= plain.size(); at += size)
                SealPage(reinterpret_cast<uint8_t*>(plain.data() + at), size, uint32_t(at / size) + 1, older);
            QByteArray disk = plain;
            if (form.transform)
                form.transform(0, 0, reinterpret_cast<const uint8_t*>(plain.constData()),
                               reinterpret_cast<uint8_t*>(disk.data()), int32_t(disk.size()), 0);
            test::WriteBytes(path, disk);
            QString before;
            {
                SQLite3Database db(path);
                EXPECT_TRUE(PagesCarryChecksums(Handle(db)));
                EXPECT_TRUE(PagesCarryOlderChecksums(Handle(db)));
                EXPECT_EQ(db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(),
                          QStringLiteral("ok"));
                db.Exec(QStringLiteral("UPDATE Goods SET Title = Title || ' 已改' WHERE Id % 5 = 0"));
                before = Dump(db);
            }
            const QByteArray written = PlainBytes(path, form.transform);
            for (qsizetype at = 0; at + size <= written.size(); at += size)
                EXPECT_TRUE(PageSealHoldsAs(reinterpret_cast<const uint8_t*>(written.constData() + at), size,
                                            uint32_t(at / size) + 1, older))
                    << "page " << at / size + 1;
            // The store's one rewrite: the form written now, every row kept.
            SealOldStoreFile(path);
            const QByteArray rewritten = PlainBytes(path, form.transform);
            for (qsizetype at = 0; at + size <= rewritten.size(); at += size)
                EXPECT_TRUE(PageSealHoldsAs(reinterpret_cast<const uint8_t*>(rewritten.constData() + at), size,
                                            uint32_t(at / size) + 1, kPageSealFormNow))
                    << "page " << at / size + 1;
            SQLite3Database again(path);
            EXPECT_TRUE(PagesCarryChecksums(Handle(again)));
            EXPECT_FALSE(PagesCarryOlderChecksums(Handle(again)));
            EXPECT_EQ(Dump(again), before);
        }
    SetPageCodec(nullptr);
}

// The lanes' form as its definition reads, one word at a time: the file format. The vector code that seals
// pages must give exactly this on every processor, for every page size.
uint64_t LanesChecksumByDefinition(const uint8_t* page, int size, uint32_t pageNumber) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const uint64_t start = 0x5155494C4C4D4154ull ^ (uint64_t(pageNumber) * kMultiplier);
    const auto step = [](uint64_t value, uint64_t word) {
        value += word;
        value ^= value >> 29;
        return value + (value << 17);
    };
    uint64_t lanes[32];
    for (int lane = 0; lane < 32; ++lane)
        lanes[lane] = start + uint64_t(lane);
    const int words = size / 8;
    for (int i = 0; i < words - 1; ++i) {
        uint64_t word = 0;
        std::memcpy(&word, page + i * 8, 8);
        lanes[i % 32] = step(lanes[i % 32], word);
    }
    lanes[31] = step(lanes[31], 0);  // the checksum's own word, as zeros
    uint64_t value = start;
    for (int k = 0; k < 4; ++k) {
        uint64_t met = lanes[k];
        for (int lane = k + 4; lane < 32; lane += 4)
            met = step(met, lanes[lane]);
        value = (value ^ met) * kMultiplier;
        value ^= value >> 29;
    }
    return value != 0 ? value : 1;
}

TEST(PageChecksumTest, TheLanesFormIsItsDefinitionForEveryPageSize) {
    uint64_t seed = 0x1234567;
    for (int size = 512; size <= 65536; size *= 2)
        for (const uint32_t number : {1u, 2u, 77u, 0xFFFFFFFFu}) {
            std::vector<uint8_t> page(static_cast<size_t>(size));
            for (uint8_t& byte : page) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                byte = uint8_t(seed >> 56);
            }
            SealPage(page.data(), size, number, EPageSealForm::Lanes);
            uint64_t stored = 0;
            for (int i = 0; i < 8; ++i)
                stored = (stored << 8) | page[size_t(size - 8 + i)];
            EXPECT_EQ(stored, LanesChecksumByDefinition(page.data(), size, number)) << size << " " << number;
            EXPECT_TRUE(PageSealHoldsAs(page.data(), size, number, EPageSealForm::Lanes));
            EXPECT_EQ(PageSealForm(page.data(), size, number), EPageSealForm::Lanes);
        }
}

TEST(PageChecksumTest, EachFormTellsAnyOneChangedWordAndNeitherHoldsOnZeroChecksumBytes) {
    std::vector<uint8_t> page(4096);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = uint8_t(i * 37 + 11);
    for (const EPageSealForm form : {EPageSealForm::Chained, EPageSealForm::Striped, EPageSealForm::Lanes}) {
        SCOPED_TRACE(int(form));
        std::vector<uint8_t> sealed = page;
        SealPage(sealed.data(), 4096, 9, form);
        ASSERT_TRUE(PageSealHoldsAs(sealed.data(), 4096, 9, form));
        EXPECT_FALSE(PageSealHoldsAs(sealed.data(), 4096, 10, form));
        // Every bit of every byte before the checksum, one at a time.
        int held = 0;
        for (int at = 0; at < 4096 - kPageChecksumBytes; ++at)
            for (int bit = 0; bit < 8; ++bit) {
                sealed[size_t(at)] ^= uint8_t(1 << bit);
                held += PageSealHolds(sealed.data(), 4096, 9) ? 1 : 0;
                sealed[size_t(at)] ^= uint8_t(1 << bit);
            }
        EXPECT_EQ(held, 0);
        std::vector<uint8_t> zeros(4096, 0);
        EXPECT_FALSE(PageSealHolds(zeros.data(), 4096, 9));
    }
}

// Two flipped bits, the same bit of two words: where an addition alone would let the second undo the first
// (the top bit, or any bit of two words of one lane of sums), no form holds.
TEST(PageChecksumTest, NoFormHoldsWhenTheSameBitOfTwoWordsFlips) {
    std::vector<uint8_t> page(4096);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = uint8_t(i * 131 + (i >> 7));
    for (const EPageSealForm form : {EPageSealForm::Chained, EPageSealForm::Striped, EPageSealForm::Lanes}) {
        SCOPED_TRACE(int(form));
        std::vector<uint8_t> sealed = page;
        SealPage(sealed.data(), 4096, 3, form);
        int held = 0;
        int tried = 0;
        for (const int first : {0, 5, 100, 470})
            for (const int apart : {1, 8, 16, 32, 64, 96, 224})
                for (int bit = 0; bit < 64; ++bit) {
                    const int second = first + apart;
                    if (second >= 511)
                        continue;
                    sealed[size_t(first * 8 + bit / 8)] ^= uint8_t(1 << (bit % 8));
                    sealed[size_t(second * 8 + bit / 8)] ^= uint8_t(1 << (bit % 8));
                    held += PageSealHoldsAs(sealed.data(), 4096, 3, form) ? 1 : 0;
                    ++tried;
                    sealed[size_t(first * 8 + bit / 8)] ^= uint8_t(1 << (bit % 8));
                    sealed[size_t(second * 8 + bit / 8)] ^= uint8_t(1 << (bit % 8));
                }
        EXPECT_GT(tried, 1500);
        EXPECT_EQ(held, 0);
    }
}
