#pragma once
// Comparing two records field by field through a store's field table, each failure naming its field.

#include "database/RowMapping.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

namespace test {

// Every field of the table but those named in `except`; `where` follows the field's name in a failure.
template <class R>
void ExpectSameFields(const rowmap::CFieldTable<R>& table, const R& actual, const R& expected,
                      const QStringList& except = {}, const QString& where = {}) {
    for (const rowmap::SField<R>& field : table.Fields()) {
        if (except.contains(field.Name))
            continue;
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(actual.*member)>;
                const std::string name = (field.Name + where).toStdString();
                if constexpr (std::is_same_v<Value, sqlite3xx::SQLite3Blob>)
                    EXPECT_EQ((actual.*member).ToByteArray(), (expected.*member).ToByteArray()) << name;
                else
                    EXPECT_EQ(actual.*member, expected.*member) << name;
            },
            field.Member);
    }
}

}  // namespace test
