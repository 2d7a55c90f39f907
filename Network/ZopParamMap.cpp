/*
 * Turns one request's parameters into the text to sign and the body to send. Both walk the same
 * ordered map and use the same text form of each value, so the signature covers what is sent. The
 * sign base takes values unencoded; only the body percent-encodes them.
 */
#include "Network/ZopParamMap.h"

#include "common/UrlEncode.h"

#include <algorithm>

namespace {

const QString kSignName = QStringLiteral("sign");

}  // namespace

QString ZopParamValue::ToString() const {
    struct Visitor {
        QString operator()(std::monostate) const { return QString(); }
        QString operator()(const QString& text) const { return text; }
        QString operator()(bool value) const { return value ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(int64_t value) const { return QString::number(value); }
        // 12.5 gives "12.50", with a point in every locale.
        QString operator()(double value) const { return QString::number(value, 'f', 2); }
    };
    return std::visit(Visitor{}, m_value);
}

bool Utf16CodeUnitLess::operator()(QStringView left, QStringView right) const {
    // A name that begins another one sorts first: "num" before "num_iid".
    return std::lexicographical_compare(left.utf16(), left.utf16() + left.size(), right.utf16(),
                                        right.utf16() + right.size());
}

QString ZopParamMap::Value(const QString& name) const {
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second.ToString() : QString();
}

QString ZopParamMap::BuildSignBase() const {
    QString base;
    for (const auto& [name, value] : m_entries) {
        // format=json, sign=AB, v=2.0 give "formatjsonv2.0"; a name "Sign" would stay in.
        if (name == kSignName)
            continue;
        base += name;
        base += value.ToString();
    }
    return base;
}

QString ZopParamMap::BuildQuery() const {
    QString query;
    bool first = true;
    for (const auto& [name, value] : m_entries) {
        if (!first)
            query += u'&';
        first = false;
        query += name;
        query += u'=';
        query += CURLEncode::EncodeUtf8(value.ToString());
    }
    return query;
}
