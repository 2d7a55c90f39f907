#include "mendora/RepairDatabase.h"

#include "common/XException.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PageCodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr int kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes

}  // namespace

QByteArray ReadFileBytes(QFile& file, qint64 offset, int count, EDbFileForm form) {
    if (!file.seek(offset))
        return {};
    QByteArray bytes = file.read(count);
    if (form == EDbFileForm::Scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(bytes.constData()),
                       reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), uint32_t(offset));
    return bytes;
}

bool WriteFileBytes(QFile& file, qint64 offset, QByteArray bytes, EDbFileForm form) {
    if (form == EDbFileForm::Scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(bytes.constData()),
                       reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), uint32_t(offset));
    return file.seek(offset) && file.write(bytes) == bytes.size();
}

namespace {

// A page whose checksum holds by chance is one in 2^64; a few damaged pages among the first must not
// hide the form.
constexpr uint32_t kPagesTried = 32;

// Whether one of the pages after page 1 (at most kPagesTried) holds its seal read in the form.
bool AnyFirstPageSealedAs(QFile& file, int32_t pageSize, EDbFileForm form) {
    const uint32_t pages = uint32_t(std::min<qint64>(file.size() / pageSize, kPagesTried + 1));
    for (uint32_t page = 2; page <= pages; ++page) {
        const QByteArray bytes = ReadFileBytes(file, qint64(page - 1) * pageSize, pageSize, form);
        if (bytes.size() == pageSize &&
            PageSealHolds(reinterpret_cast<const uint8_t*>(bytes.constData()), pageSize, page))
            return true;
    }
    return false;
}

// Whether a page among the first ones or a sample spread over the file holds its seal read in the form:
// no page of a store of the other form does, whatever its page 1 says.
bool AnySampledPageSealedAs(QFile& file, int32_t pageSize, EDbFileForm form) {
    if (AnyFirstPageSealedAs(file, pageSize, form))
        return true;
    constexpr qint64 kSpread = 64;
    const qint64 pages = file.size() / pageSize;
    for (qint64 page = kPagesTried + 2; page <= pages; page += std::max<qint64>(1, pages / kSpread)) {
        const QByteArray bytes = ReadFileBytes(file, (page - 1) * pageSize, pageSize, form);
        if (bytes.size() == pageSize &&
            PageSealHolds(reinterpret_cast<const uint8_t*>(bytes.constData()), pageSize, uint32_t(page)))
            return true;
    }
    return false;
}

}  // namespace

bool PagesCarryChecksums(QFile& file, int32_t pageSize, EDbFileForm form) {
    return AnyFirstPageSealedAs(file, pageSize, form);
}

namespace {

QByteArray ReadPlain(QFile& file, qint64 offset, int count, EDbFileForm form) {
    return ReadFileBytes(file, offset, count, form);
}

bool WritePlain(QFile& file, qint64 offset, const QByteArray& bytes, EDbFileForm form) {
    return WriteFileBytes(file, offset, bytes, form);
}

bool HasMagic(const QByteArray& header) {
    return header.size() >= 16 && std::memcmp(header.constData(), kMagic, 16) == 0;
}

// Bytes 21 to 23 are fixed by the file format (64, 32, 32) and survive a damaged magic.
bool HasFixedFractions(const QByteArray& header) {
    return header.size() >= 24 && uint8_t(header[21]) == 64 && uint8_t(header[22]) == 32 && uint8_t(header[23]) == 32;
}

uint32_t ReadBig32(const QByteArray& bytes, int at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

void WriteBig32(QByteArray& bytes, int at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(uint8_t(value >> (24 - 8 * i)));
}

int32_t PageSizeOf(const QByteArray& header) {
    const uint32_t raw = (uint32_t(uint8_t(header[16])) << 8) | uint8_t(header[17]);
    const uint32_t size = raw == 1 ? 65536 : raw;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return 0;
    return int32_t(size);
}

bool IsBtreePageType(uint8_t type) { return type == 2 || type == 5 || type == 10 || type == 13; }

}  // namespace

EDbFileForm DetectDbFileForm(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() < kHeaderSize)
        return EDbFileForm::Unknown;
    const QByteArray plain = ReadPlain(file, 0, kHeaderSize, EDbFileForm::Plain);
    const QByteArray scrambled = ReadPlain(file, 0, kHeaderSize, EDbFileForm::Scrambled);
    // A plain page 1 over scrambled pages: an earlier version journaled a scrambled store's pages plain,
    // and a SQLite that played that journal back wrote them so. The pages after it tell the form.
    if (HasMagic(plain) && PageSizeOf(plain) != 0 && uint8_t(plain[20]) == kPageChecksumBytes &&
        AnySampledPageSealedAs(file, PageSizeOf(plain), EDbFileForm::Scrambled))
        return EDbFileForm::Scrambled;
    if (HasMagic(plain))
        return EDbFileForm::Plain;
    if (HasMagic(scrambled))
        return EDbFileForm::Scrambled;
    if (HasFixedFractions(plain))
        return EDbFileForm::Plain;
    if (HasFixedFractions(scrambled))
        return EDbFileForm::Scrambled;
    return EDbFileForm::Unknown;
}

DbPageTransform PageTransformOf(EDbFileForm form) { return form == EDbFileForm::Scrambled ? ScrambleDbPage : nullptr; }

uint32_t RecordedPageCount(const QString& path, EDbFileForm form) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = ReadPlain(file, 0, kHeaderSize, form);
    if (header.size() != kHeaderSize || ReadBig32(header, 92) != ReadBig32(header, 24))
        return 0;
    return ReadBig32(header, 28);
}

int32_t HeaderPageSize(const QString& path, EDbFileForm form) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = ReadPlain(file, 0, kHeaderSize, form);
    return header.size() == kHeaderSize ? PageSizeOf(header) : 0;
}

bool RestoreFirstPageForm(const QString& path, EDbFileForm form) {
    QFile file(path);
    if (form != EDbFileForm::Scrambled || !file.open(QIODevice::ReadWrite))
        return true;
    const QByteArray plainFirst = ReadPlain(file, 0, kHeaderSize, EDbFileForm::Plain);
    if (!HasMagic(plainFirst) || PageSizeOf(plainFirst) == 0)
        return true;
    const QByteArray page = ReadPlain(file, 0, PageSizeOf(plainFirst), EDbFileForm::Plain);
    if (page.size() != PageSizeOf(plainFirst) ||
        !PageSealHolds(reinterpret_cast<const uint8_t*>(page.constData()), int(page.size()), 1))
        return true;
    return WriteFileBytes(file, 0, page, form) && file.flush();
}

EFirstPageSeal FirstPageSeal(const QString& path, EDbFileForm form) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return EFirstPageSeal::NotSealed;
    const QByteArray header = ReadPlain(file, 0, kHeaderSize, form);
    if (header.size() != kHeaderSize || !HasMagic(header) || PageSizeOf(header) == 0 ||
        uint8_t(header[20]) != kPageChecksumBytes)
        return EFirstPageSeal::NotSealed;
    const int32_t pageSize = PageSizeOf(header);
    const QByteArray page = ReadPlain(file, 0, pageSize, form);
    if (page.size() != pageSize)
        return EFirstPageSeal::Broken;
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.constData());
    if (PageSealHolds(bytes, pageSize, 1))
        return EFirstPageSeal::Holds;
    static const uint8_t kZeros[kPageChecksumBytes] = {};
    return std::memcmp(bytes + pageSize - kPageChecksumBytes, kZeros, kPageChecksumBytes) == 0 ? EFirstPageSeal::Zeros
                                                                                               : EFirstPageSeal::Broken;
}

bool MendDbHeader(const QString& path, EDbFileForm form) {
    QFile file(path);
    if (form == EDbFileForm::Unknown || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray header = ReadPlain(file, 0, kHeaderSize, form);
    if (header.size() != kHeaderSize)
        return false;
    const QByteArray before = header;
    std::memcpy(header.data(), kMagic, 16);
    int32_t pageSize = PageSizeOf(header);
    if (pageSize == 0) {
        // The b-tree page after page 1 starts with its kind at its first byte; the size that puts a
        // b-tree page there and divides the file is taken, the usual size first.
        for (const int32_t candidate : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
            const QByteArray next = ReadPlain(file, candidate, 1, form);
            if (next.size() == 1 && IsBtreePageType(uint8_t(next[0])) && file.size() % candidate == 0) {
                pageSize = candidate;
                break;
            }
        }
        if (pageSize == 0)
            return false;
        header[16] = char(pageSize == 65536 ? 0 : uint8_t(pageSize >> 8));
        header[17] = char(pageSize == 65536 ? 1 : uint8_t(pageSize & 0xFF));
    }
    if (PagesCarryChecksums(file, pageSize, form))
        header[20] = char(kPageChecksumBytes);
    // The page layer offers no WAL; a file marked for it could not be opened.
    header[18] = 1;
    header[19] = 1;
    header[21] = char(64);
    header[22] = char(32);
    header[23] = char(32);
    // A file cut inside a page: the part of its last page is left out. Completed with zeros, as SQLite
    // reads a short page, its cells would come back with values that were never stored.
    const qint64 size = file.size();
    if (size % pageSize != 0 && !file.resize(size / pageSize * pageSize))
        return false;
    const uint32_t filePages = uint32_t(file.size() / pageSize);
    if (ReadBig32(header, 28) != filePages) {
        // SQLite refuses a count past the file's end; the count is made the file's and marked valid.
        WriteBig32(header, 28, filePages);
        WriteBig32(header, 92, ReadBig32(header, 24));
    }
    if (header != before && !WritePlain(file, 0, header, form))
        return false;
    return file.flush();
}

sqlite3xx::SQLite3Database OpenRepairDatabase(const QString& path, EDbFileForm form, ERepairOpen use) {
    SetPageCodec(PageTransformOf(form));
    sqlite3xx::SQLite3Database db;
    // The damaged file is read as it is: the page reader tells which of its pages changed and leaves
    // their rows out, while SQLite must read on past them to the rows that did not.
    std::optional<CUncheckedPageReads> unchecked;
    if (use == ERepairOpen::Damaged)
        unchecked.emplace();
    try {
        db.Open(path);
    } catch (const CXException&) {
        // The open's probe reads the schema, and one row SQLite cannot compile fails it for the whole
        // file. Read with the schema writable, SQLite passes over such rows; the repair replays each row
        // alone, so a bad one costs only its own object.
        if (use != ERepairOpen::Damaged || !db.IsOpen())
            throw;
        db.Exec(QStringLiteral("PRAGMA writable_schema = ON;"));
        db.Prepare(QStringLiteral("select * from sqlite_master limit 1"));
    }
    if (use == ERepairOpen::Damaged)
        db.Exec(QStringLiteral("PRAGMA writable_schema = ON;"));
    db.Exec(QStringLiteral("PRAGMA synchronous = OFF;"));
    db.Exec(QStringLiteral("PRAGMA cache_size = 65536;"));
    db.Exec(QStringLiteral("PRAGMA cell_size_check = ON;"));
    return db;
}

EJournalFit HotJournalFit(const QString& path, EDbFileForm form, const QString& journal, bool* torn) {
    QFile log(journal);
    if (!log.open(QIODevice::ReadOnly))
        return EJournalFit::None;
    static const char kJournalMagic[] = {char(0xd9), char(0xd5), char(0x05), char(0xf9),
                                         char(0x20), char(0xa1), char(0x63), char(0xd7)};
    const QByteArray header = log.read(28);
    // A journal whose header was cleared (or never written) is not played back.
    if (header.size() < 28 || std::memcmp(header.constData(), kJournalMagic, 8) != 0)
        return EJournalFit::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return EJournalFit::Foreign;
    const QByteArray first = ReadFileBytes(file, 0, kHeaderSize, form);
    const int32_t pageSize = first.size() == kHeaderSize && HasMagic(first) ? PageSizeOf(first) : 0;
    const uint32_t pagesBefore = ReadBig32(header, 16);
    const uint32_t sector = ReadBig32(header, 20);
    // The sizes: the journal's pages are the file's, and the file held at least the pages it had before.
    if (pageSize == 0 || ReadBig32(header, 24) != uint32_t(pageSize) || sector < 512 || sector > 65536 ||
        (sector & (sector - 1)) != 0 || pagesBefore == 0 || qint64(pagesBefore) * pageSize > file.size())
        return EJournalFit::Foreign;
    const uint32_t pagesNow = uint32_t(file.size() / pageSize);
    // The page images, segment by segment (each sync of the journal starts a new one at a sector boundary,
    // under a header of its own): each must be of a page the file had, and page 1's must be the file's own
    // first page as it was before the writer's change counter step. Only page numbers and page 1's header
    // are read.
    const qint64 recordSize = qint64(pageSize) + 8;
    bool hadFirst = false;
    bool cut = false;
    for (qint64 segment = 0; segment + 28 <= log.size();) {
        if (!log.seek(segment))
            return EJournalFit::Foreign;
        const QByteArray head = log.read(28);
        if (head.size() < 28 || std::memcmp(head.constData(), kJournalMagic, 8) != 0)
            break;
        const uint32_t records = ReadBig32(head, 8);
        const qint64 available = std::max<qint64>(0, (log.size() - segment - sector) / recordSize);
        // A count of 0 (or all ones) leaves the records to the journal's end.
        const bool counted = records != 0 && records != 0xFFFFFFFFu;
        cut = cut || (counted && qint64(records) > available);
        const qint64 count = counted ? std::min<qint64>(records, available) : available;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 at = segment + sector + i * recordSize;
            if (!log.seek(at))
                return EJournalFit::Foreign;
            const QByteArray number = log.read(4);
            if (number.size() != 4)
                break;
            const uint32_t page = ReadBig32(number, 0);
            if (page == 0 || page > pagesBefore)
                return EJournalFit::Foreign;
            if (page != 1)
                continue;
            hadFirst = true;
            QByteArray image = log.read(kHeaderSize);
            if (image.size() != kHeaderSize)
                break;
            // This version journals a scrambled store's images scrambled, an earlier one plain.
            if (!HasMagic(image) && form == EDbFileForm::Scrambled)
                ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(image.constData()),
                               reinterpret_cast<uint8_t*>(image.data()), kHeaderSize, 0);
            const uint32_t before = ReadBig32(image, 24);
            const uint32_t now = ReadBig32(first, 24);
            if (!HasMagic(image) || PageSizeOf(image) != pageSize || image.mid(18, 6) != first.mid(18, 6) ||
                ReadBig32(image, 56) != ReadBig32(first, 56) || (now != before && now != before + 1))
                return EJournalFit::Foreign;
            // Its page count, where valid, is the journal's count of the pages before.
            if (ReadBig32(image, 92) == before && ReadBig32(image, 28) != pagesBefore)
                return EJournalFit::Foreign;
        }
        if (!counted || cut)
            break;
        const qint64 end = segment + sector + qint64(records) * recordSize;
        segment = (end + sector - 1) / sector * sector;
    }
    if (torn != nullptr)
        *torn = cut;
    // A writer that changed no page 1 allocated no page: the file is still its size before.
    if (!hadFirst && pagesNow != pagesBefore)
        return EJournalFit::Foreign;
    return EJournalFit::Fits;
}
