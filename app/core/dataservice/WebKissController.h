#pragma once
// The network controller as the data service uses it, with the one look-up it needs beyond the
// controller's own operations: the pages of the items on sale and in the warehouse with each item's outer
// id (the seller's own code), title and creation time, so that an item whose add answer was lost can be
// found again.
//
// Same threads and failures as the controller (Network/NetworkController.h).

#include "Network/NetworkController.h"

#include <QString>

#include <cstdint>
#include <vector>

// One item of a page: its ids, outer id, title and creation time (the marketplace's local time text).
struct SItemOuterId {
    QString iid;
    int64_t num_iid = 0;
    QString outer_id;
    QString title;
    QString created;
};

class CWebKissController : public CNetworkController {
public:
    // Items on a page.
    static constexpr int32_t kItemPageSize = 200;

    // One page of the items on sale (`onsale`) or in the warehouse, asking fields
    // "iid,num_iid,outer_id,title,created";
    // the items are appended. A status other than 200 raises CXException (HTTPCTLERR_GET_NUMBERID).
    void GetItemPageWithOuterIds(bool onsale, int32_t pageNo, std::vector<SItemOuterId>& items, int32_t& total,
                                 QString& code, QString& message);
};
