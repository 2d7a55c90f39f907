#include "goodscsv/GoodsCsvLines.h"

#include "common/CatalogueError.h"
#include "common/ErrorMsgs.h"
#include "platform/AnsiCodec.h"

#include <QFile>
#include <QIODevice>

namespace {
constexpr qint64 kChunkBytes = 1 << 16;
}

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
        qsizetype feed = -1;
        for (qsizetype at = searchFrom; at + unit <= m_buffer.size(); at += unit) {
            if (m_buffer[at] == '\n' && (!m_unicode || m_buffer[at + 1] == '\0')) {
                feed = at;
                break;
            }
        }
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
        line = m_unicode ? QString(reinterpret_cast<const QChar*>(data), bytes / 2) : platform::FromAnsi(data, bytes);
        const qsizetype consumed = (lineEnd.isEmpty() ? m_buffer.size() : feed + unit) - m_start;
        m_position += consumed;
        m_start += consumed;
        return true;
    }
}

namespace goodscsv {

QStringList SplitCsvRow(const QString& row, QChar separator, bool& open) {
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool fieldStart = true;
    for (qsizetype at = 0; at < row.size(); ++at) {
        const QChar c = row[at];
        if (inQuotes) {
            field += c;
            if (c == u'"') {
                if (at + 1 < row.size() && row[at + 1] == u'"') {
                    field += row[++at];
                } else {
                    inQuotes = false;
                }
            }
            continue;
        }
        if (c == separator) {
            fields << field;
            field.clear();
            fieldStart = true;
            continue;
        }
        if (c == u'"' && fieldStart)
            inQuotes = true;
        fieldStart = false;
        field += c;
    }
    fields << field;
    open = inQuotes;
    return fields;
}

bool IsBlankCsvLine(const QString& line, QChar separator) {
    for (const QChar c : line) {
        if (c != separator)
            return false;
    }
    return true;
}

}  // namespace goodscsv
