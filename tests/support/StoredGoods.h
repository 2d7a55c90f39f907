#pragma once
// One goods as the member's goods store holds it (the goods row with every column, its SKU rows, its
// picture rows and its videos), read whole, and the differences between two such reads field by field,
// for tests that prove a writer left a goods as it was. Header only: the including program links the
// database library.

#include "database/UserDB.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace test {

struct SStoredGoods {
    bool Found = false;
    SGoodsRecord Goods;
    std::vector<SSkuUnit> Skus;
    std::vector<SPicUnit> Pictures;
    std::vector<SVideoUnit> Videos;
};

inline SStoredGoods ReadStoredGoods(CUserDB& store, const QString& clientId) {
    SStoredGoods stored;
    int64_t rowId = 0;
    stored.Found = store.GetGoodsByClientId(clientId, stored.Goods, rowId);
    store.GetSkuUnitsByGoodsId(clientId, stored.Skus);
    store.GetPicUnitProperty(clientId, stored.Pictures);
    store.GetVideoUnits(clientId, stored.Videos);
    // Rows in a fixed order: the store's own order is not what a writer promises to keep.
    std::sort(stored.Skus.begin(), stored.Skus.end(),
              [](const SSkuUnit& a, const SSkuUnit& b) { return a.Properties < b.Properties; });
    std::sort(stored.Pictures.begin(), stored.Pictures.end(), [](const SPicUnit& a, const SPicUnit& b) {
        return std::tie(a.Type, a.PicIndex, a.Properties, a.PicClientId) <
               std::tie(b.Type, b.PicIndex, b.Properties, b.PicClientId);
    });
    std::sort(stored.Videos.begin(), stored.Videos.end(),
              [](const SVideoUnit& a, const SVideoUnit& b) { return a.VideoClientId < b.VideoClientId; });
    return stored;
}

namespace storedgoods {

template <class R>
QString FieldText(const R& record, const rowmap::FieldMember<R>& member) {
    return std::visit(
        [&](auto pointer) -> QString {
            const auto& value = record.*pointer;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, sqlite3xx::SQLite3Blob>)
                return QString::fromLatin1(value.ToByteArray().toHex());
            else if constexpr (std::is_same_v<T, bool>)
                return value ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(value, 'g', 17);
            else
                return QString::number(value);
        },
        member);
}

// "<where>.<field>: <before> -> <after>" for every field that differs.
template <class R>
void AppendFieldDifferences(const QString& where, const rowmap::CFieldTable<R>& table, const R& before, const R& after,
                            QStringList& differences) {
    for (const rowmap::SField<R>& field : table.Fields()) {
        const QString was = FieldText(before, field.Member);
        const QString is = FieldText(after, field.Member);
        if (was != is)
            differences << where + u'.' + field.Name + QStringLiteral(": ") + was + QStringLiteral(" -> ") + is;
    }
}

template <class R>
void AppendRowDifferences(const QString& what, const rowmap::CFieldTable<R>& table, const std::vector<R>& before,
                          const std::vector<R>& after, QStringList& differences) {
    if (before.size() != after.size())
        differences << what + QStringLiteral(" rows: %1 -> %2").arg(before.size()).arg(after.size());
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        AppendFieldDifferences(what + QStringLiteral("[%1]").arg(i), table, before[i], after[i], differences);
}

}  // namespace storedgoods

// Every field in which the two reads differ; empty when the goods is as it was.
inline QStringList StoredGoodsDifferences(const SStoredGoods& before, const SStoredGoods& after) {
    QStringList differences;
    if (before.Found != after.Found)
        differences << QStringLiteral("goods row: %1 -> %2").arg(before.Found).arg(after.Found);
    storedgoods::AppendFieldDifferences(QStringLiteral("goods"), GoodsFields(), before.Goods, after.Goods, differences);
    storedgoods::AppendRowDifferences(QStringLiteral("sku"), SkuUnitFields(), before.Skus, after.Skus, differences);
    storedgoods::AppendRowDifferences(QStringLiteral("picture"), PicUnitFields(), before.Pictures, after.Pictures,
                                      differences);
    storedgoods::AppendRowDifferences(QStringLiteral("video"), VideoUnitFields(), before.Videos, after.Videos,
                                      differences);
    return differences;
}

}  // namespace test
