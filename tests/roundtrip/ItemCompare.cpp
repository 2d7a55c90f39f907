#include "ItemCompare.h"

#include <algorithm>
#include <regex>

namespace roundtrip {

namespace {

using nlohmann::json;

void Flatten(const json& value, const std::string& path, std::map<std::string, std::string>& leaves) {
    if (value.is_object() && !value.empty()) {
        for (const auto& [key, child] : value.items())
            Flatten(child, path.empty() ? key : path + "." + key, leaves);
    } else if (value.is_array()) {
        leaves[path + ".size"] = std::to_string(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            Flatten(value[i], path + "[" + std::to_string(i) + "]", leaves);
    } else {
        leaves[path] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

// The leaves of a record counted apart from Flatten: what the comparison must account for.
size_t CountLeaves(const json& value) {
    if (value.is_object() && !value.empty()) {
        size_t count = 0;
        for (const auto& [key, child] : value.items())
            count += CountLeaves(child);
        return count;
    }
    if (value.is_array()) {
        size_t count = 1;
        for (const json& child : value)
            count += CountLeaves(child);
        return count;
    }
    return 1;
}

bool HoldsFor(const SSetAside& rule, const json& before) { return !rule.holdsFor || rule.holdsFor(before); }

const SSetAside* FieldRule(const SCompareRules& rules, const std::string& path, const json& before) {
    for (const SSetAside& rule : rules.setAside)
        if (rule.kind == SSetAside::EKind::Field && rule.field == path && HoldsFor(rule, before))
            return &rule;
    return nullptr;
}

bool MasksPictures(const SCompareRules& rules, const json& before) {
    for (const SSetAside& rule : rules.setAside)
        if (rule.kind == SSetAside::EKind::DescriptionPictureAddresses && HoldsFor(rule, before))
            return true;
    return false;
}

}  // namespace

std::string MaskPictureAddresses(const std::string& html) {
    static const std::regex kSource(R"((src\s*=\s*)("[^"]*"|'[^']*'|[^\s>]+))", std::regex::icase);
    return std::regex_replace(html, kSource, "$1\"*\"");
}

std::string AbsoluteDescription(const std::string& html, const std::string& baseUrl) {
    static const std::regex kSource(R"~((src=)(["'])([^"']*)\2)~", std::regex::icase);
    std::string otherSite = baseUrl;
    if (const size_t at = otherSite.find("127.0.0.1"); at != std::string::npos)
        otherSite.replace(at, 9, "localhost");
    std::string out;
    auto from = html.cbegin();
    for (std::sregex_iterator it(html.begin(), html.end(), kSource), end; it != end; ++it) {
        const std::smatch& match = *it;
        out.append(from, match[0].first);
        std::string address = match[3].str();
        if (address.rfind("/website/", 0) == 0)
            address = otherSite + address;
        else if (!address.empty() && address[0] == '/' && address.rfind("//", 0) != 0)
            address = baseUrl + address;
        else if (address.size() > 3 && address[0] == 'i' && address[1] >= '1' && address[1] <= '8' && address[2] == '/')
            address = baseUrl + "/imgextra/" + address;
        out += match[1].str() + match[2].str() + address + match[2].str();
        from = match[0].second;
    }
    out.append(from, html.cend());
    return out;
}

std::map<std::string, std::string> ItemFields(const json& item) {
    std::map<std::string, std::string> fields;
    Flatten(item, std::string(), fields);
    return fields;
}

SItemComparison CompareItem(const json& before, const json& after, const SCompareRules& rules) {
    const std::map<std::string, std::string> was = ItemFields(before);
    const std::map<std::string, std::string> is = ItemFields(after);
    SItemComparison result;
    const bool masked = MasksPictures(rules, before);
    std::map<std::string, std::pair<const std::string*, const std::string*>> paths;
    for (const auto& [path, value] : was)
        paths[path].first = &value;
    for (const auto& [path, value] : is)
        paths[path].second = &value;
    for (const auto& [path, values] : paths) {
        if (FieldRule(rules, path, before)) {
            ++result.setAsideNamed;
            continue;
        }
        ++result.compared;
        const std::string none = "(none)";
        std::string a = values.first ? *values.first : none;
        std::string b = values.second ? *values.second : none;
        if (masked && path == "desc") {
            if (a != b)
                ++result.setAsideNamed;  // the addresses are set aside, the rest is compared
            a = MaskPictureAddresses(a);
            b = MaskPictureAddresses(b);
        }
        if (!values.first || !values.second || a != b)
            result.differences.push_back({path, a, b});
    }
    // Every leaf of both records is a path above (an array's length one more), compared or set aside by
    // a named rule; one that is neither was left out unnamed.
    const size_t leaves = CountLeaves(before) + CountLeaves(after);
    size_t accounted = 0;
    for (const auto& [path, values] : paths)
        accounted += (values.first ? 1 : 0) + (values.second ? 1 : 0);
    result.setAsideUnnamed = leaves > accounted ? leaves - accounted : 0;
    return result;
}

}  // namespace roundtrip
