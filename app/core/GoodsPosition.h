#pragma once
// Where goods stand on the marketplace, and so which built-in group holds them here: on sale
// (OnlineSelling), in the warehouse (OnlineStorage) or held by the marketplace for the seller's action
// (Contraband). A download's criteria name one of them or all; the group tree is told which one changed
// (CAppNotifier::updateGroupTree); a finished upload files its goods by it. Plain values; any thread.

#include <cstdint>

enum EGoodsPosition : int32_t {
    GoodsPositionSelling = 1,
    GoodsPositionStorage = 2,
    GoodsPositionHeld = 3,  // stored into Contraband
    GoodsPositionAll = 5,   // a download's criteria only: the three above
};

// The shop category told with a position when the whole built-in group changed, its children too.
inline constexpr int64_t kWholeGroupTree = -1;
