#include "goodscsv/GoodsCsvLines.h"

#include "common/CatalogueError.h"
#include "common/ErrorMsgs.h"
#include "platform/AnsiCodec.h"

#include <QFile>
#include <QIODevice>
#include <QStringView>

#include <cstring>

namespace {

constexpr qint64 kChunkBytes = 1 << 16;

// The offset of the first line feed at or after `from` (a whole UTF-16 unit at an even offset in a Unicode
// file), or -1. The bytes are read through a const pointer: indexing the buffer itself would check for
// sharing at every byte.
qsizetype FindLineFeed(const QByteArray& buffer, qsizetype from, bool unicode) {
    const char* const data = buffer.constData();
    const qsizetype size = buffer.size();
    const qsizetype unit = unicode ? 2 : 1;
    while (from + unit <= size) {
        const void* found = std::memchr(data + from, '\n', std::size_t(size - from));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char*>(found) - data;
        if (!unicode)
            return at;
        if ((at - from) % 2 == 0 && at + 1 < size && data[at + 1] == '\0')
            return at;
        // The byte was the high half of another character, or the line feed's second byte is not read yet.
        from = at + 1 + ((at - from) % 2 == 0 ? 1 : 0);
    }
    return -1;
}

}  // namespace

CGoodsCsvLineReader::CGoodsCsvLineReader(QIODevice& device, bool unicode)
    : m_device(device), m_unicode(unicode), m_position(device.pos()) {}

bool CGoodsCsvLineReader::Fill() {
    if (m_atEnd)
        return false;
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kChunkBytes);
    const qint64 read = m_device.read(m_buffer.data() + had, kChunkBytes);
    if (read < 0) {
        m_buffer.resize(had);
        const QFile* file = qobject_cast<const QFile*>(&m_device);
        RaiseCatalogueError(QStringLiteral("GoodsCsvLines"), __LINE__, QStringLiteral("DISKERR_READ_FILE"),
                            m_device.errorString(), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::ReadFile,
                            {file ? file->fileName() : QString(), int32_t(file ? file->error() : 0)});
    }
    m_buffer.resize(had + read);
    if (read == 0)
        m_atEnd = true;
    return read > 0;
}

bool CGoodsCsvLineReader::ReadLine(QString& line, QString& lineEnd) {
    const qsizetype unit = m_unicode ? 2 : 1;
    qsizetype searchFrom = m_start;
    while (true) {
        qsizetype feed = FindLineFeed(m_buffer, searchFrom, m_unicode);
        if (feed < 0) {
            searchFrom = m_buffer.size() - m_start;
            searchFrom -= searchFrom % unit;
            if (Fill()) {
                searchFrom += m_start;
                continue;
            }
            // The file's end: what is left is the last line.
            const qsizetype left = m_buffer.size() - m_start;
            if (left < unit)
                return false;
            feed = m_buffer.size() - left % unit;
            lineEnd.clear();
        } else {
            lineEnd = QStringLiteral("\n");
        }
        qsizetype end = feed;
        if (!lineEnd.isEmpty() && end - unit >= m_start && m_buffer[end - unit] == '\r' &&
            (!m_unicode || m_buffer[end - unit + 1] == '\0')) {
            end -= unit;
            lineEnd = QStringLiteral("\r\n");
        }
        const char* data = m_buffer.constData() + m_start;
        const qsizetype bytes = end - m_start;
        if (m_unicode) {
            // Into the caller's text, whose buffer the next line reuses.
            line.resize(0);
            line.append(reinterpret_cast<const QChar*>(data), bytes / 2);
        } else {
            line = platform::FromAnsi(data, bytes);
        }
        const qsizetype consumed = (lineEnd.isEmpty() ? m_buffer.size() : feed + unit) - m_start;
        m_position += consumed;
        m_start += consumed;
        return true;
    }
}

namespace goodscsv {

namespace {

// Walks the raw fields of a row as SplitCsvRow splits them and hands each one's place in the row to `take`;
// true when the row ends inside a quoted field. The row is read once, a character at a time, through a plain
// pointer: its fields are short, and a search call per quote and separator cost more than the whole walk.
template <class Take>
bool WalkCsvFields(QStringView row, QChar separator, Take take) {
    const char16_t* const text = row.utf16();
    const qsizetype size = row.size();
    const char16_t split = separator.unicode();
    qsizetype start = 0;
    while (true) {
        qsizetype at = start;
        if (at < size && text[at] == u'"') {
            // A quoted field runs to its closing quote; two quotes inside stand for one and do not close it.
            ++at;
            while (true) {
                while (at < size && text[at] != u'"')
                    ++at;
                if (at == size) {
                    take(start, size);
                    return true;
                }
                if (at + 1 < size && text[at + 1] == u'"') {
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
        }
        // Outside the quotes (and after them) a quote is a character of the field.
        while (at < size && text[at] != split)
            ++at;
        if (at == size) {
            take(start, size);
            return false;
        }
        take(start, at);
        start = at + 1;
    }
}

}  // namespace

QStringList SplitCsvRow(const QString& row, QChar separator, bool& open) {
    QStringList fields;
    const QChar* const text = row.constData();
    open = WalkCsvFields(QStringView(row), separator, [&](qsizetype start, qsizetype end) {
        fields << (end > start ? QString(text + start, end - start) : QString());
    });
    return fields;
}

bool SplitCsvRowViews(QStringView row, QChar separator, std::vector<QStringView>& fields) {
    fields.clear();
    return WalkCsvFields(row, separator,
                         [&](qsizetype start, qsizetype end) { fields.push_back(row.mid(start, end - start)); });
}

bool IsBlankCsvLine(const QString& line, QChar separator) {
    for (const QChar c : line) {
        if (c != separator)
            return false;
    }
    return true;
}

}  // namespace goodscsv
