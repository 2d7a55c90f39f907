/*
 * Converts goods properties between ';'-separated text, pair maps and a blob of 8-byte records.
 * Text is cut by SplitItems and mostly checked by ParsePair; ParseMultiValuePropertyString and
 * SplitBySemicolon read the items themselves and accept malformed ones. Blob reading goes through
 * ForEachBlobPair. The blob functions and PropertyBlobToString replace their target, while
 * ParsePropertyString, ParseMultiValuePropertyString and SplitBySemicolon add to what it already
 * holds. No state is kept between calls.
 */
#include "common/PropertyStrings.h"

#include "common/LeadingInt.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace {

// Filtered on reading only: the writers store such an id like any other, and the record is then
// left out when the blob is read.
constexpr int32_t kSkippedId = 0x7FFFFFFF;
constexpr qsizetype kRecordSize = 8;

// The text is a view into the string being split, so an item must not outlive that string.
struct SItem {
    QStringView text;
    bool followedBySemicolon;
};

// The items of a ';'-separated text: every piece before a ';' (empty ones included), and the piece after
// the last ';' when it is not empty.
std::vector<SItem> SplitItems(QStringView text) {
    std::vector<SItem> items;
    qsizetype start = 0;
    // "a;;b" gives "a", "" and "b", the last one unflagged; "a;" gives just "a", flagged. The flag
    // is what tells "a;" from "a".
    for (;;) {
        const qsizetype semicolon = text.indexOf(u';', start);
        if (semicolon < 0)
            break;
        items.push_back({text.mid(start, semicolon - start), true});
        start = semicolon + 1;
    }
    if (start < text.size())
        items.push_back({text.mid(start), false});
    return items;
}

int32_t ReadInt32(const char* bytes) {
    uint32_t value = 0;
    // Goes from the highest byte down: 01 02 00 00 gives 0x0201, that is 513. The cast to unsigned
    // char keeps bytes from 0x80 up from being sign-extended into the bits above them.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return int32_t(value);
}

void AppendInt32(QByteArray& out, int32_t value) {
    const auto bits = uint32_t(value);
    // Shifting the value, rather than copying its memory, gives the same byte order on every host
    // and matches ReadInt32.
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(bits >> (8 * i)));
}

bool ParsePair(QStringView item, int32_t& propertyId, int32_t& valueId) {
    const qsizetype colon = item.indexOf(u':');
    // A missing colon (-1) and a leading one (0) both fail the first test.
    if (colon <= 0 || colon == item.size() - 1)
        return false;
    const int32_t pid = LeadingInt32(item.left(colon));
    const int32_t vid = LeadingInt32(item.mid(colon + 1));
    // A literal 0 and a text that reads as 0 are refused alike. The outputs are assigned only
    // after this test, so a failed call leaves them untouched.
    if (pid == 0 || vid == 0)
        return false;
    propertyId = pid;
    valueId = vid;
    return true;
}

}  // namespace

bool ParsePropertyPair(const QString& item, int32_t& propertyId, int32_t& valueId) {
    return ParsePair(item, propertyId, valueId);
}

void ParsePropertyString(const QString& text, PropertyPairMap& pairs) {
    for (const SItem& item : SplitItems(text)) {
        int32_t pid = 0;
        int32_t vid = 0;
        if (ParsePair(item.text, pid, vid))
            pairs.emplace(pid, vid);
    }
}

QString JoinPropertyString(const PropertyPairMap& pairs) {
    std::vector<std::pair<int32_t, int32_t>> sorted(pairs.begin(), pairs.end());
    // The map orders by property id alone, so the values are sorted here: 5:9 inserted before 5:2
    // still comes out as "5:2;5:9".
    std::sort(sorted.begin(), sorted.end());
    QString text;
    for (const auto& [pid, vid] : sorted) {
        if (!text.isEmpty())
            text += u';';
        text += QString::number(pid) + u':' + QString::number(vid);
    }
    return text;
}

namespace {

// Hands each pair of a property blob to take, in the blob's order, leaving out the skipped ones.
template <typename Take>
void ForEachBlobPair(const QByteArray& blob, Take take) {
    // The division drops an incomplete last record: 20 bytes give 2 records, and the last 4 bytes
    // are never read.
    const qsizetype records = blob.size() / kRecordSize;
    for (qsizetype i = 0; i < records; ++i) {
        const char* record = blob.constData() + i * kRecordSize;
        const int32_t pid = ReadInt32(record);
        const int32_t vid = ReadInt32(record + 4);
        if (pid != kSkippedId && vid != kSkippedId)
            take(pid, vid);
    }
}

}  // namespace

void ReadPropertyBlob(const QByteArray& blob, PropertyPairMap& pairs) {
    pairs.clear();
    ForEachBlobPair(blob, [&pairs](int32_t pid, int32_t vid) { pairs.emplace(pid, vid); });
}

void WritePropertyBlob(const PropertyPairMap& pairs, QByteArray& blob) {
    QByteArray records;
    records.reserve(qsizetype(pairs.size()) * kRecordSize);
    for (const auto& [pid, vid] : pairs) {
        AppendInt32(records, pid);
        AppendInt32(records, vid);
    }
    blob = std::move(records);
}

// The blob of an item's properties keeps the pairs in the order the marketplace gave them: an upload sends
// them back in that order, not sorted.
void PropertyStringToBlob(const QString& text, QByteArray& blob) {
    // Written straight from the text, because a PropertyPairMap in between would reorder the pairs
    // by property id.
    QByteArray records;
    for (const SItem& item : SplitItems(text)) {
        int32_t pid = 0;
        int32_t vid = 0;
        if (!ParsePair(item.text, pid, vid))
            continue;
        AppendInt32(records, pid);
        AppendInt32(records, vid);
    }
    blob = std::move(records);
}

void PropertyBlobToString(const QByteArray& blob, QString& text) {
    text.clear();
    ForEachBlobPair(blob, [&text](int32_t pid, int32_t vid) {
        // Tests the text, not a record index, so a skipped first record leaves no stray ';' at the
        // front.
        if (!text.isEmpty())
            text += u';';
        text += QString::number(pid) + u':' + QString::number(vid);
    });
}

void ParseMultiValuePropertyString(const QString& text, PropertyValueListMap& values) {
    for (const SItem& item : SplitItems(text)) {
        const qsizetype colon = item.text.indexOf(u':');
        // Items without a colon share id 0, so only the first of them is kept. An entry already in
        // the caller's map also wins over the text.
        const int32_t pid = colon >= 0 ? LeadingInt32(item.text.left(colon)) : 0;
        if (values.count(pid) != 0)
            continue;  // the first item of a property id wins
        const QStringView valuePart = colon >= 0 ? item.text.mid(colon + 1) : item.text;
        std::vector<int32_t> ids;
        // Empty pieces are kept so that positions hold: "7:1,,3" gives 7 the ids 1, 0 and 3, and
        // "7:" gives it a single 0.
        for (const QStringView piece : valuePart.split(u',', Qt::KeepEmptyParts))
            ids.push_back(LeadingInt32(piece));
        values.emplace(pid, std::move(ids));
    }
}

void SplitBySemicolon(const QString& text, QString& output) {
    for (const SItem& item : SplitItems(text)) {
        const qsizetype colon = item.text.indexOf(u':');
        // Cuts at the first colon only: "1:red;2:a:b;" appends "red;a:b;".
        output += colon >= 0 ? item.text.mid(colon + 1) : item.text;
        if (item.followedBySemicolon)
            output += u';';
    }
}
