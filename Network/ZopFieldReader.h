#pragma once
// Reading the fields of one answer object into a record: the converter's typed getters with the value
// each field takes when its key is absent, and the conversions the records need (amounts, id texts,
// 64-bit integers kept in 32-bit fields). Every fault goes to the parse call's ZopValueFaults.

#include "Network/ZopAnswerText.h"
#include "Network/ZopJsonConverter.h"
#include "Network/ZopValueFaults.h"

#include <QString>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

class ZopFieldReader {
public:
    ZopFieldReader(const ZopJsonValue& object, ZopValueFaults& faults) : m_object(object), m_faults(faults) {}

    // An empty object, to read from when a wrapping object is absent: every field then takes its value
    // for an absent key.
    static const ZopJsonValue& EmptyObject();

    // Stores into `out` only when the key is present.
    bool Get(std::string_view key, QString& out) const {
        return ZopJsonConverter::GetString(m_object, key, out, &m_faults);
    }
    bool Get(std::string_view key, int32_t& out) const {
        return ZopJsonConverter::GetInt(m_object, key, out, &m_faults);
    }
    bool Get(std::string_view key, int64_t& out) const {
        return ZopJsonConverter::GetInt64(m_object, key, out, &m_faults);
    }
    bool Get(std::string_view key, bool& out) const { return ZopJsonConverter::GetBool(m_object, key, out, &m_faults); }

    // The value, or the value of an absent key.
    QString Text(std::string_view key) const {
        QString value;
        Get(key, value);
        return value;
    }
    int32_t Int(std::string_view key) const {
        int32_t value = 0;
        Get(key, value);
        return value;
    }
    int64_t Int64(std::string_view key) const {
        int64_t value = 0;
        Get(key, value);
        return value;
    }
    bool Bool(std::string_view key) const {
        bool value = false;
        Get(key, value);
        return value;
    }
    // Read as a 64-bit integer, kept in a 32-bit field: the low 32 bits (a value that does not fit is noted).
    int32_t Int64Low32(std::string_view key, int32_t absent = 0) const {
        int64_t value = absent;
        Get(key, value);
        return Low32(key, value);
    }
    // An amount as the answer wrote it: a text as it stands, a JSON number as its digits (so that a number
    // where a text belongs is still seen, and judged, by the caller); empty when absent.
    QString AmountText(std::string_view key) const {
        QString text = Text(key);  // a number is noted as the wrong type all the same
        if (m_object.is_object()) {
            const auto found = m_object.find(key);
            if (found != m_object.end() && found->is_number())
                return QString::fromStdString(found->dump());
        }
        return text;
    }
    // An amount text as a double; 0.0 when absent or not a number.
    double Amount(std::string_view key) const {
        bool outOfRange = false;
        const double value = AmountFromText(Text(key), &outOfRange);
        if (outOfRange)
            m_faults.Note(key, ZopValueFaults::AmountOutOfRange);
        return value;
    }
    // A 64-bit integer as its decimal digits; "0" when absent.
    QString IdText(std::string_view key) const { return ::IdText(Int64(key)); }

    // The member object or array, or null.
    const ZopJsonValue* Object(std::string_view key) const {
        const ZopJsonValue* value = nullptr;
        ZopJsonConverter::GetObject(m_object, key, value, &m_faults);
        return value;
    }
    const ZopJsonValue* Array(std::string_view key) const {
        const ZopJsonValue* value = nullptr;
        ZopJsonConverter::GetArray(m_object, key, value, &m_faults);
        return value;
    }

    // The low 32 bits of a value read as 64-bit, noted when it does not fit.
    int32_t Low32(std::string_view key, int64_t value) const {
        if (value < INT32_MIN || value > INT32_MAX)
            m_faults.Note(key, ZopValueFaults::CutToLow32Bits);
        return int32_t(uint32_t(uint64_t(value)));
    }

    ZopValueFaults& Faults() const { return m_faults; }

private:
    const ZopJsonValue& m_object;
    ZopValueFaults& m_faults;
};

// Calls `read` with a reader of each element, in array order, of the array `arrayKey` inside the object
// `objectKey` of `parent` (the usual wrapping of a list in an answer). A missing object or array gives no
// elements; an element that is not an object is noted and skipped.
template <class ReadElement>
void ForEachListElement(const ZopFieldReader& parent, std::string_view objectKey, std::string_view arrayKey,
                        ReadElement&& read) {
    const ZopJsonValue* wrapper = parent.Object(objectKey);
    if (!wrapper)
        return;
    const ZopJsonValue* array = ZopFieldReader(*wrapper, parent.Faults()).Array(arrayKey);
    if (!array)
        return;
    for (const ZopJsonValue& element : *array) {
        if (!element.is_object()) {
            parent.Faults().Note(arrayKey, ZopValueFaults::ElementNotObject);
            continue;
        }
        read(ZopFieldReader(element, parent.Faults()));
    }
}
