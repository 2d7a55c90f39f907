/*
 * Keeps one shared table of old to new property ids, read from a CSV file on the first instance()
 * call, and rewrites the ids inside packed property bytes with it. Release drops the table, so a
 * reference from instance() must not be used after it, and the next call reads the file again.
 * Load can take the lock while instance() already holds it, so the lock has to be re-entrant.
 */
#include "maintenance/PropertyIdMapTable.h"

#include "common/AppPathes.h"
#include "common/CritSec.h"
#include "common/LeadingInt.h"
#include "common/SystemErrorText.h"
#include "platform/AnsiCodec.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// Longest line the map file may have, in bytes; the rest of a longer line is read as the next line.
constexpr qsizetype kMaxLineBytes = 255;

CCritSec& TableLock() {
    static CCritSec lock;
    return lock;
}

std::unique_ptr<CPropertyIdMapTable>& TableHolder() {
    static std::unique_ptr<CPropertyIdMapTable> table;
    return table;
}

CPropertyIdMapTable::LoadFailureNotice& InstalledNotice() {
    static CPropertyIdMapTable::LoadFailureNotice notice;
    return notice;
}

// Takes the first two comma-separated fields: "12,34,x" maps 12 to 34, and "12" alone maps 12 to
// 0.
void AddLine(std::map<int32_t, int32_t>& pairs, const QByteArray& line) {
    const QString text = platform::FromAnsi(line);
    const qsizetype comma = text.indexOf(u',');
    const int32_t oldId = LeadingInt32(comma < 0 ? QStringView(text) : QStringView(text).left(comma));
    int32_t newId = 0;
    if (comma >= 0) {
        QStringView rest = QStringView(text).mid(comma + 1);
        const qsizetype next = rest.indexOf(u',');
        newId = LeadingInt32(next < 0 ? rest : rest.left(next));
    }
    pairs.emplace(oldId, newId);  // the first line of an old id counts
}

}  // namespace

CPropertyIdMapTable& CPropertyIdMapTable::instance() {
    CCritSecLock guard(TableLock());
    std::unique_ptr<CPropertyIdMapTable>& table = TableHolder();
    if (!table) {
        // The table stays even when loading fails, so an absent file is reported once and not
        // tried again until Release.
        table = std::make_unique<CPropertyIdMapTable>();
        table->Load();
    }
    return *table;
}

void CPropertyIdMapTable::Release() {
    CCritSecLock guard(TableLock());
    TableHolder().reset();
}

void CPropertyIdMapTable::InstallLoadFailureNotice(LoadFailureNotice notice) {
    CCritSecLock guard(TableLock());
    InstalledNotice() = std::move(notice);
}

QString CPropertyIdMapTable::GetMapFilePath() {
    return CAppPathes::instance().RootFolder + QStringLiteral("PropertyID_Map_Table.csv");
}

void CPropertyIdMapTable::Load() {
    m_pairs.clear();
    QFile file(GetMapFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        // The error is worked out from whether the file exists, not taken from the failed open.
        const int error = file.exists() ? EACCES : ENOENT;
        const QString text = SystemErrorText(error);
        LoadFailureNotice notice;
        {
            CCritSecLock guard(TableLock());
            notice = InstalledNotice();
        }
        if (notice)
            notice(text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    ParseLines(file.readAll());
}

void CPropertyIdMapTable::ParseLines(const QByteArray& bytes) {
    qsizetype at = 0;
    const qsizetype size = bytes.size();
    while (at < size) {
        qsizetype end = bytes.indexOf('\n', at);
        const bool ended = end >= 0;
        if (!ended)
            end = size;
        qsizetype lineEnd = end;
        bool cut = false;
        // A 300-byte line is read as 255 bytes and then 45; after a cut, reading resumes at the
        // cut itself, since no line break was reached to skip.
        if (lineEnd - at > kMaxLineBytes) {
            lineEnd = at + kMaxLineBytes;
            cut = true;
        }
        QByteArray line = bytes.mid(at, lineEnd - at);
        if (!cut && line.endsWith('\r'))
            line.chop(1);
        AddLine(m_pairs, line);
        at = cut ? lineEnd : end + 1;
    }
}

void CPropertyIdMapTable::TranslatePropertyPairs(QByteArray& properties) const {
    if (m_pairs.empty())
        return;
    // Each entry is 8 bytes, of which the first four hold the id, low byte first, and the rest
    // stay untouched. With 20 bytes, two entries are translated and the last 4 bytes are left.
    const qsizetype entries = properties.size() / 8;
    auto* data = reinterpret_cast<unsigned char*>(properties.data());
    for (qsizetype i = 0; i < entries; ++i) {
        unsigned char* entry = data + i * 8;
        uint32_t raw =
            uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16 | uint32_t(entry[3]) << 24;
        int32_t id = int32_t(raw);
        // Pairs run in rising order of old id and the search goes on after a match: with 10 to 20
        // and 20 to 30, a 10 ends as 30.
        for (const auto& [oldId, newId] : m_pairs) {
            if (id == oldId)
                id = newId;
        }
        raw = uint32_t(id);
        entry[0] = uint8_t(raw);
        entry[1] = uint8_t(raw >> 8);
        entry[2] = uint8_t(raw >> 16);
        entry[3] = uint8_t(raw >> 24);
    }
}
