#pragma once
// The items of a member's shop as the item methods of the gateway work on them: finding the member of
// the session and the item a request names, handing out new ids, reading picture addresses back to
// their place on the picture host, and the item as an answer gives it (only the fields asked for, with
// picture addresses on the host). Callers hold the marketplace's lock.

#include "sandbox/ZopMethods.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvsandbox {

// The error codes of item requests the marketplace itself refuses.
namespace zop_error {
inline constexpr int kItemServiceError = 530;
}  // namespace zop_error

Member& SessionMember(MarketState& state, const ZopCall& call);

// The member's list of items (made an empty list when the shop has none).
nlohmann::json& ShopItemList(Member& member);

// The member's item named by num_iid (when given) or iid; throws MissingArgument when neither is
// given and InvalidArgument when no such item exists.
nlohmann::json& FindItem(Member& member, const ZopCall& call);

// A new numeric item id above 2^32 and above every item's; a new id for an item picture or video.
// Both are read from the members' item indexes (Member::itemIndex), which these functions keep true:
// NoteAddedItem after an item was appended to a member's list, InvalidateItemIndex after any other change
// of the list (items removed, the list replaced, an item's ids changed), NoteMediaId for a picture or
// video id a request chose itself.
int64_t NewNumIid(const MarketState& state);
int64_t NewMediaId(const MarketState& state);
void NoteAddedItem(Member& member);
void InvalidateItemIndex(Member& member);
void NoteMediaId(const MarketState& state, int64_t id);

// The path below the picture host that a picture address names: "i1/..." as it stands, or an address
// with a picture-server segment "/i1/" to "/i8/" cut there; nullopt for anything else.
std::optional<std::string> PictureHostPath(std::string_view address);

// The item with only the fields of a "fields" list (names separated by commas, blanks around them
// ignored; "item_img", "prop_img", "sku", "location" and "video.<field>" name the nested lists), its
// picture and page addresses made absolute, those of the pictures its description shows too.
nlohmann::json ItemAnswer(const Marketplace& market, const nlohmann::json& item, const std::string& fields);

// The names of a "fields" list, trimmed, empty names dropped.
std::vector<std::string> FieldNames(const std::string& fields);

}  // namespace zvsandbox
