/*
 * Translates a goods record's stored codes into the editors' small numbers and back, and replaces
 * its property blob; an unknown code reads as -1, and an unknown value set leaves the field alone.
 */
#include "database/GoodsRecords.h"

#include <cstring>

int32_t SGoodsRecord::GetAuctionType() const {
    if (AuctionType == u"a")
        return 0;
    if (AuctionType == u"b")
        return 1;
    return -1;
}

void SGoodsRecord::SetAuctionType(int32_t type) {
    if (type == 0)
        AuctionType = QStringLiteral("a");
    else if (type == 1)
        AuctionType = QStringLiteral("b");
}

int32_t SGoodsRecord::GetShippingMode() const {
    // A template outranks ShippingOption: PostPageId 5 with ShippingOption 2 gives 2, not 1.
    if (PostPageId > 0)
        return 2;
    if (ShippingOption == 1)
        return 0;
    if (ShippingOption == 2)
        return 1;
    return -1;
}

void SGoodsRecord::SetShippingMode(int32_t mode) {
    // PostPageId is not touched here: after mode 2 the getter gives 2 only while PostPageId is
    // above 0.
    if (mode == 0 || mode == 2)
        ShippingOption = 1;
    else if (mode == 1)
        ShippingOption = 2;
}

namespace {

bool IsZeroToTwo(int32_t value) { return value >= 0 && value <= 2; }

}  // namespace

int32_t SGoodsRecord::GetStuffStatus() const { return IsZeroToTwo(StuffStatus) ? StuffStatus : -1; }

void SGoodsRecord::SetStuffStatus(int32_t status) {
    if (IsZeroToTwo(status))
        StuffStatus = status;
}

int32_t SGoodsRecord::GetAutoFill() const { return IsZeroToTwo(AutoFill) ? AutoFill : -1; }

void SGoodsRecord::SetAutoFill(int32_t autoFill) {
    if (IsZeroToTwo(autoFill))
        AutoFill = autoFill;
}

void SGoodsRecord::SetPropertiesBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        Properties.Attach(nullptr, 0, false);
        return;
    }
    // The blob gets a copy of its own, so the record does not depend on how long `bytes` lives.
    auto* copy = new uint8_t[size_t(bytes.size())];
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    Properties.Attach(copy, int32_t(bytes.size()), true);
}
