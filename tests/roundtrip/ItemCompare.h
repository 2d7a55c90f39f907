#pragma once
// The comparison of one item as the marketplace held it before a step and after it: every field a seller
// sees of an item, field by field, each difference named by its field. What a step exists to change is
// left out by the step's rules.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace roundtrip {

// What a step may change: each flag lets one kind of field differ (or be compared otherwise).
struct SCompareRules {
    // The addresses of the description's pictures (a picture move puts them into the picture space): the
    // description is compared with every picture address masked.
    bool descriptionPictureAddresses = false;
    // Fields left out of the comparison altogether (the names of ItemFields below).
    std::vector<std::string> fieldsChanged;
};

struct SFieldDifference {
    std::string field;  // "title", "sku[2].properties_name", "item_imgs"...
    std::string before;
    std::string after;
};

// The fields of an item as the stand-in's control listing holds it, each as one text: the top-level
// fields, every SKU's pairs, names, quantity, price and outer id ("sku[i].<field>" and "skus" for their
// count), the main pictures in their order, the property pictures, the videos and the description.
std::map<std::string, std::string> ItemFields(const nlohmann::json& item, const SCompareRules& rules);

// Every field that differs between the two, in field order; a field only one of them has counts too.
std::vector<SFieldDifference> CompareItem(const nlohmann::json& before, const nlohmann::json& after,
                                          const SCompareRules& rules);

// The description with every picture address (the value of a src attribute) replaced by "*".
std::string MaskPictureAddresses(const std::string& html);

// The description as the stand-in at `baseUrl` hands it out: the picture addresses its data names by their
// place made absolute ("i1/..." on its picture host, "/website/..." on the other web site under the host
// name "localhost", any other "/..." on the stand-in itself), as the program reads and sends them back.
std::string AbsoluteDescription(const std::string& html, const std::string& baseUrl);

}  // namespace roundtrip
