#pragma once
// The comparison of one item as the marketplace held it before a step and after it: every field the
// stand-in keeps for the item, each leaf of its record by its path ("title", "location.city",
// "skus.sku[2].outer_id", "item_imgs.item_img[0].id"), compared exactly as text. A leaf whose values differ
// is a difference unless a rule of the step names it with its reason (SetAside.h holds the one list of
// them); every leaf set aside is kept with that reason.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace roundtrip {

// One field a step exists to change, and why.
struct SSetAside {
    enum class EKind {
        Field,                  // the field of that path, wholly
        MovedPictureAddresses,  // in "desc", each picture address the step moved; every other character compared
    };
    EKind kind = EKind::Field;
    std::string field;  // the path, for EKind::Field
    std::string reason;
    // The items it holds for, told by the item before the step; unset: every item.
    std::function<bool(const nlohmann::json& before)> holdsFor;
};

struct SCompareRules {
    std::vector<SSetAside> setAside;
    // What the addresses of the member's picture space begin with: a moved picture's new address is one of
    // them, its old one is not.
    std::string pictureSpace;
};

struct SFieldDifference {
    std::string field;  // the path of the leaf
    std::string before;
    std::string after;
};

struct SSetAsideLeaf {
    std::string field;  // the path of the leaf
    std::string reason;
};

struct SItemComparison {
    std::vector<SFieldDifference> differences;
    std::vector<SSetAsideLeaf> setAside;  // the leaves that differ as a rule allows, each with its reason
    size_t leaves = 0;                    // the leaves of both records, counted apart from the comparison
    size_t compared = 0;  // the leaves of both records the comparison went through (a path of both: two)
};

// Every leaf of the item by its path, as text (a text as it stands, any other value as JSON); an array
// also gives its length under "<path>.size", an empty object "{}" under its own path.
std::map<std::string, std::string> ItemFields(const nlohmann::json& item);

// Every field that differs between the two, in path order; a field only one of them has counts too.
SItemComparison CompareItem(const nlohmann::json& before, const nlohmann::json& after, const SCompareRules& rules);

// Whether `after` is `before` with only picture addresses (of src and background attributes and url(...))
// changed, each from a whole address of another web site or the seller's disk (not on the marketplace whose
// picture space `space` is) to one beginning with `space`. `why` tells the first other change.
bool OnlyMovedAddressesDiffer(const std::string& before, const std::string& after, const std::string& space,
                              std::string& why);

// The description as the stand-in at `baseUrl` hands it out: the picture addresses its data names by their
// place made absolute ("i1/..." on its picture host, "/website/..." on the other web site under the host
// name "localhost", any other "/..." on the stand-in itself), as the program reads it. The round trips put
// the shop in that form before it is read (ShopFixture.h), so that no comparison makes addresses alike.
std::string AbsoluteDescription(const std::string& html, const std::string& baseUrl);

}  // namespace roundtrip
