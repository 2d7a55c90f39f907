#include "app/core/dataservice/RootCategory.h"

#include <set>

namespace {

// Far above any real category depth; ends a walk over a store that hands out ever new parents.
constexpr int kMaxCategoryDepth = 1000;

}  // namespace

int64_t FindRootCategoryId(IGoodsStoreLookups& store, int64_t categoryId) {
    std::set<int64_t> seen{categoryId};
    int64_t current = categoryId;
    for (int depth = 0; depth < kMaxCategoryDepth; ++depth) {
        int64_t parent = 0;
        store.GetParentCategoryId(current, parent);
        if (parent <= 0 || !seen.insert(parent).second)
            return current;
        current = parent;
    }
    return current;
}
