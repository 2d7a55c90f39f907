/*
 * Compares two snapshots of the page by tying each struct's fields into a tuple of references and
 * comparing the tuples. A field added to one of these structs is noticed only once it is also
 * added to its Fields list.
 */
#include "goodseditor/UnsavedEdits.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace {

// The tuple refers to the argument's members, so it must not outlive it.
auto Fields(const SPropertyEditorValues& v) {
    return std::tie(v.InputPropIds, v.InputPropStr, v.Properties, v.ConditionText, v.MissingRequired,
                    v.RelationDescription);
}

// Two unset values are equal; an unset one differs from a set one, even if that holds only
// defaults.
bool Same(const std::optional<SPropertyEditorValues>& a, const std::optional<SPropertyEditorValues>& b) {
    return a.has_value() == b.has_value() && (!a || Fields(*a) == Fields(*b));
}

auto Fields(const SPicUnit& u) {
    return std::tie(u.GoodsId, u.PicServerId, u.PicClientId, u.Type, u.PicIndex, u.Properties, u.Name, u.Url,
                    u.ImgStatus);
}

auto Fields(const SVideoUnit& u) {
    return std::tie(u.GoodsId, u.VideoServerId, u.VideoClientId, u.VideoId, u.VideoURL, u.VideoPreviewName,
                    u.VideoStatus);
}

template <class Unit>
bool Same(const std::optional<std::map<int32_t, Unit>>& a, const std::optional<std::map<int32_t, Unit>>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // The map key is compared too, so a unit moved to another key counts as an edit. Maps of
    // different sizes are unequal.
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const auto& x, const auto& y) {
        return x.first == y.first && Fields(x.second) == Fields(y.second);
    });
}

// Text fields are compared as typed: a price changed from "10" to "10.0" is an edit.
auto Fields(const SBasicPageValues& v) {
    return std::tie(v.Title, v.SellerCode, v.StartMode, v.StartDay, v.StartTime, v.AutoFill, v.AuctionType,
                    v.ShopCategoryIds, v.CategoryId, v.Duration, v.VipDiscount, v.PointsText, v.Payer, v.PostPageId,
                    v.EmsFeeText, v.FastFeeText, v.OrdinaryFeeText, v.IncrementText, v.PriceText, v.QuantityText,
                    v.HaveGuarantee, v.HaveInvoice, v.HaveFastDeliver, v.InShopWindow, v.Location, v.StuffStatus);
}

}  // namespace

bool SameBasicPageEdits(const SBasicPageValues& a, const SBasicPageValues& b) {
    return Fields(a) == Fields(b) && Same(a.PropertyEditor, b.PropertyEditor) && Same(a.Pictures, b.Pictures) &&
           Same(a.Videos, b.Videos);
}
