#pragma once
// Whether two records of one row mapping hold the same values, field by field: for a writer that must
// know a stored row is still the one it read before it writes over it (the goods editor's save, the
// picture move). Header only; any thread.

#include "database/RowMapping.h"

#include <QString>

#include <algorithm>
#include <variant>
#include <vector>

namespace rowmap {

// Every field of the table but `skipped` holds the same value in both records (a blob by its bytes).
template <class R>
bool SameFields(const CFieldTable<R>& table, const R& a, const R& b, const QString& skipped = QString()) {
    for (const SField<R>& field : table.Fields()) {
        if (field.Name == skipped)
            continue;
        const bool same =
            std::visit([&](auto member) { return detail::SameValue(a.*member, b.*member); }, field.Member);
        if (!same)
            return false;
    }
    return true;
}

// The same rows in the same order, every field compared.
template <class R>
bool SameRows(const CFieldTable<R>& table, const std::vector<R>& a, const std::vector<R>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](const R& x, const R& y) { return SameFields(table, x, y); });
}

}  // namespace rowmap
