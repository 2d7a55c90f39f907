#pragma once
// The comparison of one item as the marketplace held it before a step and after it: every field the
// stand-in keeps for the item, each leaf of its record by its path ("title", "location.city",
// "skus.sku[2].outer_id", "item_imgs.item_img[0].id"), compared exactly as text. Nothing is left out but
// what the step's rules name, each with its reason (SetAside.h holds the one list of them).

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace roundtrip {

// One field a step exists to change, and why.
struct SSetAside {
    enum class EKind {
        Field,                        // the field of that path, wholly
        DescriptionPictureAddresses,  // only the picture addresses (src values) inside "desc"
    };
    EKind kind = EKind::Field;
    std::string field;  // the path, for EKind::Field
    std::string reason;
    // The items it holds for, told by the item before the step; unset: every item.
    std::function<bool(const nlohmann::json& before)> holdsFor;
};

struct SCompareRules {
    std::vector<SSetAside> setAside;
};

struct SFieldDifference {
    std::string field;  // the path of the leaf
    std::string before;
    std::string after;
};

struct SItemComparison {
    std::vector<SFieldDifference> differences;
    size_t compared = 0;         // fields compared
    size_t setAsideNamed = 0;    // fields a rule set aside
    size_t setAsideUnnamed = 0;  // leaves of either record neither compared nor set aside by a rule
};

// Every leaf of the item by its path, as text (a text as it stands, any other value as JSON); an array
// also gives its length under "<path>.size", an empty object "{}" under its own path.
std::map<std::string, std::string> ItemFields(const nlohmann::json& item);

// Every field that differs between the two, in path order; a field only one of them has counts too.
SItemComparison CompareItem(const nlohmann::json& before, const nlohmann::json& after, const SCompareRules& rules);

// The description with every picture address (the value of a src attribute) replaced by "*".
std::string MaskPictureAddresses(const std::string& html);

// The description as the stand-in at `baseUrl` hands it out: the picture addresses its data names by their
// place made absolute ("i1/..." on its picture host, "/website/..." on the other web site under the host
// name "localhost", any other "/..." on the stand-in itself), as the program reads and sends them back.
std::string AbsoluteDescription(const std::string& html, const std::string& baseUrl);

}  // namespace roundtrip
