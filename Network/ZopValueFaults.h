#pragma once
// What one answer held that did not fit the record it was read into: a value of another JSON type than
// the one read, an integer beyond the 64-bit signed range, an integer cut to the low 32 bits of its field,
// a list element that is not an object, an amount beyond the range of a double, an error answer without
// its code. The converter writes them as one line of its log after the answer, so that such an answer is
// neither fatal nor silent. Only the keys and the kinds are kept, never a value: the log holds no data of
// buyers or members.
//
// One object serves one parse call and lives on that call's stack, so calls on several threads never
// share one.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class ZopValueFaults {
public:
    enum Kind {
        WrongType,         // `expected` and `found` name the JSON kinds
        BeyondInt64,       // an integer outside the signed 64-bit range: read as absent
        CutToLow32Bits,    // an integer outside the signed 32-bit range of its field: low 32 bits kept
        ElementNotObject,  // a list element that is not an object: skipped
        AmountOutOfRange,  // an amount text beyond the range of a double: read as 0.0
        ErrorWithoutCode,  // an error answer without an integer "code": a failure all the same
    };

    void Note(std::string_view key, Kind kind, const char* expected = nullptr, const char* found = nullptr);

    bool IsEmpty() const { return m_entries.empty(); }

    // One log line: the answer's root key, then each distinct key and kind once, in the order first met.
    QString Describe(std::string_view rootKey) const;

private:
    struct Entry {
        std::string key;
        Kind kind;
        const char* expected;
        const char* found;
    };
    static constexpr size_t kMaxEntries = 32;  // one broken field repeated over a long list stays one entry

    std::vector<Entry> m_entries;
    int m_notListed = 0;
};
