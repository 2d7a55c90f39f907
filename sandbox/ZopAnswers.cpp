/*
 * Turns call parameters into checked values and cuts stored records down to what a call may see.
 * Parameter readers return a value or a fallback, or throw an error that names the parameter, so
 * method handlers need no checks of their own for form. Time texts are checked by converting them
 * to seconds, and the same UTC rule is used to format them again. Member lookup works on the state
 * passed in and hands back a reference into it.
 */
#include "sandbox/ZopAnswers.h"

#include "sandbox/ShopItems.h"

#include <charconv>
#include <ctime>

namespace zvsandbox {

namespace {

using nlohmann::json;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The result must be checked before value is used: "12x" stores 12 and still returns false. A
// number too large for 64 bits is refused as well.
bool ReadNumber(const std::string& text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::set<std::string> FieldList(const std::string& list) {
    const std::vector<std::string> names = FieldNames(list);
    return {names.begin(), names.end()};
}

// With the prefix "orders." the key "oid" is looked up as "orders.oid". An empty set differs from
// nullopt and selects nothing. Values are copied whole, so a nested record needs its own call to
// be filtered.
json SelectFields(const json& record, const std::optional<std::set<std::string>>& fields, const std::string& prefix) {
    json selected = json::object();
    if (!record.is_object())
        return selected;
    for (const auto& [key, value] : record.items()) {
        if (key.empty() || key[0] == '_')
            continue;
        if (!fields || fields->count(prefix + key))
            selected[key] = value;
    }
    return selected;
}

std::optional<std::set<std::string>> CallFields(const ZopCall& call) {
    // Presence decides, not content: an empty "fields" parameter still counts as a list and does
    // not open up the whole record.
    if (!call.Has("fields"))
        return std::nullopt;
    return FieldList(call.Param("fields"));
}

std::optional<int64_t> ParseTimeText(const std::string& text) {
    // Exactly "YYYY-MM-DD hh:mm:ss".
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    // sizeof counts the terminating zero, so the required length is 20 - 1 = 19.
    if (text.size() != sizeof kShape - 1)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i])
            return std::nullopt;
    }
    // The shape check has left only digits at these positions, so stoi cannot throw.
    const auto number = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    // timegm would quietly carry minute 75 into the next hour, which the date comparison below
    // would not notice. Years before 1970 are refused too, so the result is never negative.
    if (parts.tm_year < 70 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 59)
        return std::nullopt;
    // timegm rewrites parts, so the copy keeps what was asked. "2024-02-30" comes back as 1 March
    // and is refused; month 00 is -1 here and comes back as 11, which also differs.
    const std::tm asked = parts;
    const int64_t seconds = timegm(&parts);
    // timegm moves a day past the month's end into the next month; such a date does not exist.
    if (parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;
    return seconds;
}

std::string FormatTimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r is the counterpart of timegm; localtime_r would shift the text by the machine's
    // zone. Zero gives "1970-01-01 00:00:00".
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::optional<std::string> TimeParam(const ZopCall& call, const std::string& name) {
    const std::string text = call.Param(name);
    if (text.empty())
        return std::nullopt;
    if (!ParseTimeText(text))
        throw InvalidArgument(name, "参数 " + name + " 必须是 yyyy-MM-dd HH:mm:ss 格式的时间");
    // The text itself is returned, not the seconds. Its fixed width and leading zeros let plain
    // string comparison order such times.
    return text;
}

int64_t RangedParam(const ZopCall& call, const std::string& name, int64_t fallback, int64_t low, int64_t high) {
    const std::optional<int64_t> value = call.Int64Param(name);
    // The fallback is returned without a range check, so a caller may choose one outside low and
    // high.
    if (!value)
        return fallback;
    if (*value < low || *value > high)
        throw InvalidArgument(
            name, "参数 " + name + " 必须在 " + std::to_string(low) + " 到 " + std::to_string(high) + " 之间");
    return *value;
}

// Order and duplicates are kept. With a limit of 2, "5,,7, " gives 5 and 7, because empty entries
// do not count.
std::vector<int64_t> IdListParam(const ZopCall& call, const std::string& name, size_t limit) {
    const std::string list = call.Param(name);
    std::vector<int64_t> ids;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = Trimmed(list.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        int64_t id = 0;
        if (!ReadNumber(entry, id) || id <= 0)
            throw InvalidArgument(name, "参数 " + name + " 必须是以逗号分隔的正整数");
        // Tested before the push, so exactly limit numbers pass and the next one is refused.
        if (ids.size() == limit)
            throw InvalidArgument(name, "参数 " + name + " 最多 " + std::to_string(limit) + " 个");
        ids.push_back(id);
    }
    if (ids.empty())
        throw MissingArgument(name);
    return ids;
}

Member& CallMember(MarketState& state, const ZopCall& call) {
    Member* member = FindMember(state, call.sessionNick);
    if (!member)
        throw ZopError{zop_error::kInvalidSession, "Invalid session", "session-not-exist", "会话无效"};
    // The reference points into state, so it must not be used after the Locked callback that
    // supplied the state.
    return *member;
}

// The double braces make an object with one member; single braces would make an array of two
// elements.
json Wrapped(const char* entry, json list) { return json{{entry, std::move(list)}}; }

}  // namespace zvsandbox
