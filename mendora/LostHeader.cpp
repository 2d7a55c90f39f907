#include "mendora/LostHeader.h"

#include "dbcommon/PageChecksum.h"
#include "mendora/PageBytes.h"
#include "mendora/PageReader.h"

#include <QFile>
#include <QStringDecoder>

#include <sqlite3.h>

#include <cstring>

namespace {

using pagebytes::Big16;
using pagebytes::Big32;

// Pages after page 1 looked at for the first b-tree page, and the b-tree-looking pages that may fail to
// fit (a pointer-map page starts with a kind's byte) before a form and size are given up.
constexpr uint32_t kPagesLookedAt = 4096;
constexpr int kMisfitsAllowed = 8;

void PutBig16(QByteArray& bytes, int at, uint32_t value) {
    bytes[at] = char(uint8_t(value >> 8));
    bytes[at + 1] = char(uint8_t(value));
}

void PutBig32(QByteArray& bytes, int at, uint32_t value) {
    PutBig16(bytes, at, value >> 16);
    PutBig16(bytes, at + 2, value & 0xFFFF);
}

// Whether the b-tree page fits a page of `size` usable bytes (the page's own size less the bytes the file
// reserves at its end): its cell pointers lie in its content area, and its
// cells, free blocks and fragmented bytes fill that area to the byte. Under the wrong size or form the
// cells end elsewhere, or the bytes are no page at all.
// `at` is where the page's b-tree header starts: 100 on page 1, after the file header.
bool BtreePageFits(const QByteArray& page, int32_t size, int at = 0) {
    const uint8_t kind = uint8_t(page[at]);
    const bool interior = kind == 2 || kind == 5;
    if (!pagebytes::IsBtreeKind(kind))
        return false;
    const int header = at + (interior ? 12 : 8);
    const uint32_t cells = Big16(page, at + 3);
    const uint32_t rawStart = Big16(page, at + 5);
    const int64_t contentStart = rawStart == 0 ? 65536 : rawStart;
    if (header + int64_t(cells) * 2 > contentStart || contentStart > size || (interior && Big32(page, at + 8) == 0))
        return false;
    int64_t used = uint8_t(page[at + 7]);
    for (uint32_t c = 0; c < cells; ++c) {
        const int cellAt = int(Big16(page, header + int(c) * 2));
        pagebytes::SCellPayload cell;
        if (cellAt < contentStart || !pagebytes::ReadCell(page, kind, cellAt, size, cell) ||
            (interior && Big32(page, cellAt) == 0))
            return false;
        used += cell.End - cellAt;
    }
    uint32_t freeBlock = Big16(page, at + 1);
    for (uint32_t previous = 0; freeBlock != 0; previous = freeBlock, freeBlock = Big16(page, int(freeBlock))) {
        if (freeBlock < contentStart || freeBlock <= previous || freeBlock + 4 > uint32_t(size))
            return false;
        const uint32_t blockSize = Big16(page, int(freeBlock) + 2);
        if (blockSize < 4 || freeBlock + blockSize > uint32_t(size))
            return false;
        used += blockSize;
    }
    return used == size - contentStart && (cells > 0 || kind == 13);
}

// Whether under the form the first b-tree page after page 1 fits `size`.
bool FormAndSizeFit(QFile& file, EDbFileForm form, int32_t size) {
    const qint64 pages = file.size() / size;
    int misfits = 0;
    for (qint64 page = 2; page <= pages && page <= kPagesLookedAt; ++page) {
        const QByteArray bytes = ReadFileBytes(file, (page - 1) * size, size, form);
        if (bytes.size() != size || !pagebytes::IsBtreeKind(uint8_t(bytes[0])))
            continue;
        // A page that holds its checksum has the checksum's bytes reserved at its end.
        const bool sealed = PageSealHolds(reinterpret_cast<const uint8_t*>(bytes.constData()), size, uint32_t(page));
        if (BtreePageFits(bytes, size - (sealed ? kPageChecksumBytes : 0)))
            return true;
        if (++misfits >= kMisfitsAllowed)
            return false;
    }
    return false;
}

// SQLite's text encoding of the file, told by its stored texts: UTF-16 texts are rarely valid UTF-8
// without NUL bytes, and the byte order shows in where the zero bytes of ASCII characters fall.
int TextEncodingOfRows(const QString& path, EDbFileForm form) {
    CPageReader reader;
    if (!reader.Open(path, form))
        return 1;
    int64_t utf8 = 0;
    int64_t other = 0;
    int64_t zerosAtEven = 0;
    int64_t zerosAtOdd = 0;
    int leaves = 0;
    for (uint32_t page = 2; page <= reader.PageCount() && leaves < 64; ++page) {
        if (!reader.IsTableLeaf(page))
            continue;
        ++leaves;
        for (const SPageRow& row : reader.LeafRows(page)) {
            for (const SPageValue& value : row.Values) {
                if (value.Type != 3 || value.Bytes.size() < 2)
                    continue;
                QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                const QString text = decoder(value.Bytes);
                const bool valid = !decoder.hasError() && !value.Bytes.contains('\0');
                valid ? ++utf8 : ++other;
                for (qsizetype i = 0; i < value.Bytes.size(); ++i)
                    if (value.Bytes[i] == '\0')
                        ++(i % 2 == 0 ? zerosAtEven : zerosAtOdd);
            }
        }
    }
    if (other <= utf8)
        return 1;
    return zerosAtEven > zerosAtOdd ? 3 : 2;
}

}  // namespace

EDbFileForm RebuildLostHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return EDbFileForm::Unknown;
    EDbFileForm form = EDbFileForm::Unknown;
    int32_t size = 0;
    for (const EDbFileForm candidateForm : {EDbFileForm::Plain, EDbFileForm::Scrambled}) {
        for (const int32_t candidate : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
            if (FormAndSizeFit(file, candidateForm, candidate)) {
                form = candidateForm;
                size = candidate;
                break;
            }
        }
        if (size != 0)
            break;
    }
    if (size == 0)
        return EDbFileForm::Unknown;
    // The header of a new file of that page size, the count of whole pages, and page 1 an empty table
    // leaf (the schema comes from the pages) unless its own b-tree page outlived the header.
    const bool sealed = PagesCarryChecksums(file, size, form);
    const int32_t usable = size - (sealed ? kPageChecksumBytes : 0);
    const bool schemaPageKept = BtreePageFits(ReadFileBytes(file, 0, size, form), usable, 100);
    QByteArray first(schemaPageKept ? 100 : 108, '\0');
    std::memcpy(first.data(), "SQLite format 3", 16);
    PutBig16(first, 16, size == 65536 ? 1 : uint32_t(size));
    if (sealed)
        first[20] = char(kPageChecksumBytes);
    first[18] = 1;
    first[19] = 1;
    first[21] = char(64);
    first[22] = char(32);
    first[23] = char(32);
    PutBig32(first, 24, 1);
    PutBig32(first, 28, uint32_t(file.size() / size));
    PutBig32(first, 40, 1);
    PutBig32(first, 44, 4);
    PutBig32(first, 56, 1);
    PutBig32(first, 92, 1);
    PutBig32(first, 96, SQLITE_VERSION_NUMBER);
    if (!schemaPageKept) {
        first[100] = char(13);
        PutBig16(first, 105, usable == 65536 ? 0 : uint32_t(usable));
    }
    if (!WriteFileBytes(file, 0, first, form) || !file.flush())
        return EDbFileForm::Unknown;
    file.close();
    const int encoding = TextEncodingOfRows(path, form);
    if (encoding != 1) {
        if (!file.open(QIODevice::ReadWrite))
            return EDbFileForm::Unknown;
        PutBig32(first, 56, uint32_t(encoding));
        if (!WriteFileBytes(file, 0, first, form) || !file.flush())
            return EDbFileForm::Unknown;
    }
    return form;
}
