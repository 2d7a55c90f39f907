#pragma once
// The parameters of one ZOP request sent as a form body: a map from name to a typed value, kept in the
// order of the names' UTF-16 code units (case-sensitive, no locale). The map yields the two texts a
// request needs: the sign base, over which the network controller computes the signature, and the
// URL-encoded body.
//
// A map belongs to the one request (and thread) that builds it, re-signing and resending included.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <variant>

// One parameter value: text, boolean, integer (64-bit), real, or unset (the value that element access
// creates for a name that was not there).
class ZopParamValue {
public:
    ZopParamValue() = default;
    explicit ZopParamValue(const QString& text) : m_value(text) {}
    explicit ZopParamValue(bool value) : m_value(value) {}
    explicit ZopParamValue(int64_t value) : m_value(value) {}
    explicit ZopParamValue(double value) : m_value(value) {}

    // The value's text form: a text as it is; "true" or "false"; decimal digits with a leading "-" for
    // a negative integer; a real with two decimals; empty when unset.
    QString ToString() const;

    bool IsUnset() const { return std::holds_alternative<std::monostate>(m_value); }

private:
    std::variant<std::monostate, QString, bool, int64_t, double> m_value;
};

// Orders names by their UTF-16 code units, so "api_key" < "format" < "sign" and "Sign" < "sign".
struct Utf16CodeUnitLess {
    bool operator()(QStringView left, QStringView right) const;
};

class ZopParamMap {
public:
    using Entries = std::map<QString, ZopParamValue, Utf16CodeUnitLess>;

    // Inserts the name or replaces its value in place.
    void Set(const QString& name, const QString& value) { (*this)[name] = ZopParamValue(value); }
    void Set(const QString& name, bool value) { (*this)[name] = ZopParamValue(value); }
    void Set(const QString& name, int32_t value) { (*this)[name] = ZopParamValue(int64_t(value)); }
    void Set(const QString& name, int64_t value) { (*this)[name] = ZopParamValue(value); }
    // A narrow literal would otherwise turn into a boolean.
    void Set(const QString& name, const char* value) = delete;

    // The value stored under the name; an absent name is first inserted with an unset value.
    ZopParamValue& operator[](const QString& name) { return m_entries[name]; }

    // The value text under the name, or empty when the name is absent (nothing is inserted).
    QString Value(const QString& name) const;
    bool Contains(const QString& name) const { return m_entries.count(name) != 0; }

    // Every name followed directly by its value text, in name order, leaving out the entry named exactly
    // "sign": a map that already carries a signature can be signed again after a change.
    QString BuildSignBase() const;
    // "name=value" for every entry in name order ("sign" included), joined by "&": names as they are,
    // values percent-encoded as UTF-8 (CURLEncode::EncodeUtf8). The text is ASCII.
    QString BuildQuery() const;

    const Entries& GetEntries() const { return m_entries; }

private:
    Entries m_entries;
};
