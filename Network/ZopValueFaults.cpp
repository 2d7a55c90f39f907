/*
 * Collects what did not fit while one answer is read and turns it into a log line. Note keeps
 * distinct pairs of key and kind up to a limit and counts the rest, and Describe writes both out.
 */
#include "Network/ZopValueFaults.h"

// The key is copied, but `expected` and `found` are kept as pointers, so they must outlive this
// object, as string literals do.
void ZopValueFaults::Note(std::string_view key, Kind kind, const char* expected, const char* found) {
    for (const Entry& entry : m_entries) {
        if (entry.kind == kind && entry.key == key)
            return;
    }
    // Counts calls, not distinct faults: once the list is full, an unlisted pair met on five
    // elements adds 5.
    if (m_entries.size() >= kMaxEntries) {
        ++m_notListed;
        return;
    }
    m_entries.push_back(Entry{std::string(key), kind, expected, found});
}

QString ZopValueFaults::Describe(std::string_view rootKey) const {
    QString line = QStringLiteral("unexpected values in ") +
                   QString::fromUtf8(rootKey.data(), qsizetype(rootKey.size())) + QStringLiteral(":");
    bool first = true;
    for (const Entry& entry : m_entries) {
        line += first ? QStringLiteral(" ") : QStringLiteral("; ");
        first = false;
        line += QString::fromStdString(entry.key);
        switch (entry.kind) {
        case WrongType:
            line += QStringLiteral(" is %1 where %2 belongs, read as absent")
                        .arg(QString::fromLatin1(entry.found), QString::fromLatin1(entry.expected));
            break;
        case BeyondInt64:
            line += QStringLiteral(" is an integer beyond 64 bits, read as absent");
            break;
        // For example 4294967301, which is 2^32 + 5, is kept as 5.
        case CutToLow32Bits:
            line += QStringLiteral(" is an integer beyond 32 bits, its low 32 bits kept");
            break;
        case ElementNotObject:
            line += QStringLiteral(" has an element that is not an object, skipped");
            break;
        case AmountOutOfRange:
            line += QStringLiteral(" is an amount out of range, read as 0");
            break;
        case ErrorWithoutCode:
            line += QStringLiteral(" missing from an error answer, read as a failure");
            break;
        }
    }
    if (m_notListed > 0)
        line += QStringLiteral("; and %1 more").arg(m_notListed);
    return line;
}
