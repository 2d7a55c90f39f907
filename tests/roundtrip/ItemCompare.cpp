/*
 * Compares an item record as it was with the record as it came back, leaf by leaf. Both JSON
 * values are flattened into maps from path to text and joined on the path. A pair that differs
 * ends up either set aside under one of the caller's rules, with that rule's reason, or listed as
 * a difference. The description gets a finer check, which finds the picture addresses in both HTML
 * texts and accepts a change only where an address moved into the picture space. A separate leaf
 * count accompanies the result, so that a leaf lost in flattening can be noticed.
 */
#include "ItemCompare.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace roundtrip {

namespace {

using nlohmann::json;

// Paths join object keys with dots and array positions in brackets, so {"a":[{"b":1}]} yields
// "a.size" = "1" and "a[0].b" = "1". Leaves are added to the map passed in; a second leaf with the
// same path overwrites the first.
void Flatten(const json& value, const std::string& path, std::map<std::string, std::string>& leaves) {
    if (value.is_object() && !value.empty()) {
        for (const auto& [key, child] : value.items())
            Flatten(child, path.empty() ? key : path + "." + key, leaves);
    } else if (value.is_array()) {
        // The size is a leaf of its own, so an empty array still leaves a trace and a changed
        // length shows up even apart from its elements.
        leaves[path + ".size"] = std::to_string(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            Flatten(value[i], path + "[" + std::to_string(i) + "]", leaves);
    } else {
        // Strings are stored raw, without JSON quotes or escapes, because the description is later
        // scanned as HTML. An empty object lands here too and is stored as "{}".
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
        // Starts at one for the ".size" leaf that Flatten writes for each array: [5,6] counts 3.
        size_t count = 1;
        for (const json& child : value)
            count += CountLeaves(child);
        return count;
    }
    return 1;
}

// A rule without a condition applies to every item. The condition sees only the record before,
// never the one after.
bool HoldsFor(const SSetAside& rule, const json& before) { return !rule.holdsFor || rule.holdsFor(before); }

// The path must match in full: a rule for "a" does not cover "a.b" or "a[0]". The first matching
// rule wins, and the pointer returned is into rules, so it lives only as long as they do.
const SSetAside* FieldRule(const SCompareRules& rules, const std::string& path, const json& before) {
    for (const SSetAside& rule : rules.setAside)
        if (rule.kind == SSetAside::EKind::Field && rule.field == path && HoldsFor(rule, before))
            return &rule;
    return nullptr;
}

const SSetAside* MovedAddressesRule(const SCompareRules& rules, const json& before) {
    for (const SSetAside& rule : rules.setAside)
        if (rule.kind == SSetAside::EKind::MovedPictureAddresses && HoldsFor(rule, before))
            return &rule;
    return nullptr;
}

// Only the text is lowered, so word must be given in lower case. Text that ends before the word
// does is no match.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// Where the picture addresses of the text stand: the values of src and background attributes (quoted or
// not) and the addresses in url(...) (quoted, quoted by "&quot;", or not).
std::vector<std::pair<size_t, size_t>> AddressSpans(const std::string& html) {
    // Each span is a start and an end offset, the end exclusive, without the quotes. They come in
    // text order and do not overlap, which OnlyMovedAddressesDiffer needs to walk the text between
    // them.
    std::vector<std::pair<size_t, size_t>> spans;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (size_t i = 0; i < html.size(); ++i) {
        const bool attribute = StartsWithNoCase(html, i, "src") || StartsWithNoCase(html, i, "background");
        const bool url = StartsWithNoCase(html, i, "url(");
        // The character before must not be a letter, digit or hyphen, so the "src" in "data-src"
        // is not taken.
        if ((!attribute && !url) ||
            (i > 0 && (std::isalnum(static_cast<unsigned char>(html[i - 1])) || html[i - 1] == '-')))
            continue;
        size_t at = i + (url ? 4 : StartsWithNoCase(html, i, "src") ? 3 : 10);
        while (at < html.size() && blank(html[at]))
            ++at;
        if (!url) {
            // The style property "background:url(...)" stops here, since a colon follows the word;
            // the scan then goes on and finds its "url(" by itself.
            if (at >= html.size() || html[at] != '=')
                continue;
            ++at;
            while (at < html.size() && blank(html[at]))
                ++at;
        }
        std::string close;
        if (html.compare(at, 6, "&quot;") == 0) {
            close = "&quot;";
            at += 6;
        } else if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
            close = std::string(1, html[at]);
            ++at;
        }
        size_t end = at;
        if (!close.empty())
            end = html.find(close, at);
        else
            while (end < html.size() && !blank(html[end]) && html[end] != '>' && !(url && html[end] == ')'))
                ++end;
        // A quote that is never closed ends the search; the spans found so far are kept.
        if (end == std::string::npos)
            break;
        spans.emplace_back(at, end);
        i = end;
    }
    return spans;
}

// The host of a whole address ("http://host:port/..." gives "host"); empty for any other.
std::string HostOf(const std::string& address) {
    const size_t at = address.find("://");
    if (at == std::string::npos)
        return std::string();
    // The port is cut off with the path, so two addresses that differ only in port count as the
    // same host.
    const size_t end = address.find_first_of(":/", at + 3);
    return address.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

// Whether the address names a picture the member's shop does not hold: one of another web site (with its
// scheme or without it) or of the seller's disk. An address relative to the item's page, or on the host of
// the marketplace whose picture space `space` is, is the marketplace's, which the move leaves where it is.
bool IsOtherSiteAddress(const std::string& address, const std::string& space) {
    // An address without a scheme gets one only so that the tests below and HostOf can read it.
    const std::string whole = address.rfind("//", 0) == 0 ? "http:" + address : address;
    if (whole.rfind("file://", 0) == 0)
        return true;
    if (whole.rfind("http://", 0) != 0 && whole.rfind("https://", 0) != 0)
        return false;
    // With no picture space given there is no host to compare with, so no web address counts as
    // another site's; a file address has already been accepted above.
    return !space.empty() && HostOf(whole) != HostOf(space);
}

}  // namespace

// Fills why only when it returns false. Texts without any picture address must be identical, as
// the comparison after the loop then covers them whole.
bool OnlyMovedAddressesDiffer(const std::string& before, const std::string& after, const std::string& space,
                              std::string& why) {
    const auto was = AddressSpans(before);
    const auto is = AddressSpans(after);
    if (was.size() != is.size()) {
        why = std::to_string(was.size()) + " picture addresses became " + std::to_string(is.size());
        return false;
    }
    // Each text has its own position, because a moved address may be longer or shorter than the
    // old one and shifts all that follows.
    size_t from = 0;
    size_t to = 0;
    for (size_t i = 0; i < was.size(); ++i) {
        if (before.compare(from, was[i].first - from, after, to, is[i].first - to) != 0) {
            why = "the text before picture address " + std::to_string(i + 1) + " changed";
            return false;
        }
        const std::string old = before.substr(was[i].first, was[i].second - was[i].first);
        const std::string moved = after.substr(is[i].first, is[i].second - is[i].first);
        // An address may stay as it was; if it changed, the old one must be another site's and the
        // new one must begin with the picture space.
        if (old != moved && (!IsOtherSiteAddress(old, space) || moved.rfind(space, 0) != 0)) {
            why = "picture address \"" + old + "\" became \"" + moved + "\", not a move into the picture space";
            return false;
        }
        from = was[i].second;
        to = is[i].second;
    }
    if (before.compare(from, std::string::npos, after, to, std::string::npos) != 0) {
        why = "the text after the last picture address changed";
        return false;
    }
    return true;
}

// Rewrites only quoted src values, keeping the attribute's spelling and its quotes; other text is
// copied as it stands.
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
        // Tested before the general leading slash, which would otherwise put these addresses under
        // baseUrl. A path such as "i3/a.jpg" becomes baseUrl + "/imgextra/i3/a.jpg", and an
        // address starting with "//" is left alone.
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
    // Holds pointers into was and is, which must therefore outlive it; a null pointer means that
    // side has no such leaf.
    std::map<std::string, std::pair<const std::string*, const std::string*>> paths;
    for (const auto& [path, value] : was)
        paths[path].first = &value;
    for (const auto& [path, value] : is)
        paths[path].second = &value;
    const std::string none = "(none)";
    for (const auto& [path, values] : paths) {
        // Counts leaves on each side, not paths: a path found in both records adds 2, so the sum
        // can be held against result.leaves.
        result.compared += (values.first ? 1 : 0) + (values.second ? 1 : 0);
        if (values.first && values.second && *values.first == *values.second)
            continue;
        // A field rule also covers a leaf that appeared or vanished, not just a changed value.
        if (const SSetAside* rule = FieldRule(rules, path, before)) {
            result.setAside.push_back({path, rule->reason});
            continue;
        }
        const std::string& a = values.first ? *values.first : none;
        const std::string& b = values.second ? *values.second : none;
        // Needs both texts, and a rule that allows moved addresses; without either, a changed
        // description is reported below as a plain difference.
        if (path == "desc" && values.first && values.second) {
            if (const SSetAside* rule = MovedAddressesRule(rules, before)) {
                std::string why;
                if (OnlyMovedAddressesDiffer(a, b, rules.pictureSpace, why)) {
                    result.setAside.push_back({path, rule->reason});
                    continue;
                }
                result.differences.push_back({path + " (" + why + ")", a, b});
                continue;
            }
        }
        result.differences.push_back({path, a, b});
    }
    // Counted apart from the paths: a leaf the paths lost (two leaves of one path) shows as a gap.
    result.leaves = CountLeaves(before) + CountLeaves(after);
    return result;
}

}  // namespace roundtrip
