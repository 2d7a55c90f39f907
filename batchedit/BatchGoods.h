#pragma once
// The goods a batch edit works on, without widgets: which of the selected goods an operation keeps (the
// operation table's rule, with the category features read once per category), and the mode bits the
// dialog hands an operation's apply rule. UI thread of the logged-in member.

#include "batchedit/BatchOperations.h"
#include "database/GoodsRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace batchedit {

// The mode bits of an apply rule: Save passes none; Preview asks for the new values in the list.
inline constexpr int kRefillList = 1;
inline constexpr int kShowNewValues = 2;

// Decides, goods by goods, whether an operation keeps a selected goods (EKeptGoods of the operation
// table). What the rules read comes through the functions, so that a test can count the reads; a
// category's features are read once for the whole run.
class CGoodsEligibility {
public:
    // The SKU row count of a goods, by its ClientId.
    std::function<int32_t(const QString& clientId)> skuCount;
    // Adds the features of a category (app/core/CategoryFeatures.h).
    std::function<void(int64_t categoryId, std::map<QString, QString>& features)> categoryFeatures;
    // The member's UserType (1: a mall seller).
    int32_t userType = 0;

    // Whether `goods` stays under the rule; `first` is the first loaded goods (the category rule).
    bool Keeps(EKeptGoods rule, const SGoodsRecord& goods, const SGoodsRecord& first);

private:
    const std::map<QString, QString>& Features(int64_t categoryId);

    std::map<int64_t, std::map<QString, QString>> m_features;
};

// Drops from the goods (and the list positions beside them) every goods `keeps` refuses (`first`: the
// first goods as loaded); returns how many were dropped, and adds their titles, in order, to
// `droppedTitles` when given. The goods stay where none is dropped.
int32_t FilterGoods(std::vector<SGoodsRecord>& goods, std::vector<int32_t>& positions,
                    const std::function<bool(const SGoodsRecord& goods, const SGoodsRecord& first)>& keeps,
                    QStringList* droppedTitles = nullptr);

// The line of a page's note that names the goods an operation left out: their titles, the first
// `kNamedLeftOut` of them, and how many there are when not all are named. Empty for none.
inline constexpr int kNamedLeftOut = 10;
QString NameLeftOutGoods(const QStringList& titles);

// The same by the operation table's rule of the operation.
int32_t FilterEligibleGoods(EOperation operation, CGoodsEligibility& rules, std::vector<SGoodsRecord>& goods,
                            std::vector<int32_t>& positions);

}  // namespace batchedit
