/*
 * Builds the starting market from a JSON data file and lays the file's settings over existing
 * ones. LoadMarketData parses the document and takes the members in file order: LoadMember checks
 * a member's own fields, then the picture, item and trade steps work on that member's shop before
 * it is moved into the result. Pictures of all members share one map keyed by path, so a path may
 * occur once in the whole file. A failed check throws DataError with the place in the document and
 * ends the load. ApplyDataSettings is a separate step for the settings object that LoadMarketData
 * hands out.
 */
#include "sandbox/DataLoader.h"

#include "sandbox/ShopGenerator.h"
#include "sandbox/TradeGenerator.h"
#include "sandbox/WireText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace zvsandbox {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& path) {
    // Binary mode matters because picture files are read here as well as JSON: text mode on
    // Windows would change line ends inside the image bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns a reference into object, so object must outlive its use. The type must match exactly: a
// key holding null is refused like an absent one, and 5.0 is no integer. The parser stores 1001 as
// number_unsigned, which differs from number_integer, so integers get the second test below.
const json& Require(const json& object, const char* key, json::value_t type, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->type() != type) {
        // Unsigned and signed integers are both integers to the file's author.
        if (it != object.end() && type == json::value_t::number_integer && it->is_number_integer())
            return *it;
        throw DataError(where + ": \"" + key + "\" is missing or has the wrong type");
    }
    return *it;
}

// Only an absent key means false; a key that is there with null or 0 is an error.
bool OptionalBool(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (!it->is_boolean())
        throw DataError(where + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

// An absent key and an empty text give the same result, so callers cannot tell them apart.
std::string OptionalString(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (!it->is_string())
        throw DataError(where + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

bool IsLowerHex32(const std::string& text) {
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A picture path must stay below the picture host and begin with a server segment i1/ .. i8/.
bool IsPicturePath(const std::string& path) {
    // The length is tested first so that the three indexes after it stay inside the text. "i1/"
    // alone is too short: at least one character must follow the server segment.
    if (path.size() < 4 || path[0] != 'i' || path[1] < '1' || path[1] > '8' || path[2] != '/')
        return false;
    // The loop runs while start <= size, not <, so that a trailing slash is caught: in "i1/a/"
    // (size 5) the segment "a" ends at 4, start becomes 5, and the empty segment found there is
    // refused. For "i1/a" the last end is 4, start becomes 5 and the loop stops.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// Reads the picture files into memory while loading and files them under their path in
// data.pictures, with the member's nick as owner. A shop without "pictures" is fine.
void LoadPictures(const json& shop, const Member& member, const fs::path& folder, const std::string& where,
                  MarketData& data) {
    const auto it = shop.find("pictures");
    if (it == shop.end())
        return;
    if (!it->is_array())
        throw DataError(where + ": \"pictures\" must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& entry = (*it)[i];
        // The position grows from caller to callee, so a message reads like "demo.json:
        // members[0].shop.pictures[2]: ...".
        const std::string at = where + ".pictures[" + std::to_string(i) + "]";
        if (!entry.is_object())
            throw DataError(at + " must be an object");
        Picture picture;
        picture.id = Require(entry, "picture_id", json::value_t::number_integer, at).get<int64_t>();
        picture.path = Require(entry, "path", json::value_t::string, at).get<std::string>();
        if (!IsPicturePath(picture.path))
            throw DataError(at + ": \"path\" must be a relative path beginning with i1/ to i8/");
        const std::string file = Require(entry, "file", json::value_t::string, at).get<std::string>();
        // Normalising first makes one look at the first component enough: "a/../../x.png" becomes
        // "../x.png" and is refused, while "a/../x.png" becomes "x.png" and passes. The test for
        // empty must come before begin() is dereferenced.
        const fs::path relative = fs::path(file).lexically_normal();
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
            throw DataError(at + ": \"file\" must name a file below the data file's folder");
        picture.bytes = ReadFile(folder / relative);
        picture.ownerNick = member.nick;
        picture.title = OptionalString(entry, "title", at);
        picture.created = OptionalString(entry, "created", at);
        if (const auto cat = entry.find("picture_category_id"); cat != entry.end()) {
            if (!cat->is_number_integer())
                throw DataError(at + ": \"picture_category_id\" must be a whole number");
            picture.categoryId = cat->get<int64_t>();
        }
        // Checked before the insertion because emplace leaves an existing entry as it is and would
        // drop the second picture without a word. The map holds the pictures of earlier members
        // too.
        if (data.pictures.count(picture.path))
            throw DataError(at + ": the path " + picture.path + " is used twice");
        data.pictures.emplace(picture.path, std::move(picture));
    }
}

// An entry {"generate": N, "seed_file": "shop-seed.json"} of a shop's items stands for N items made from
// that seed file (beside the data file); the generated items take its place and their pictures join the
// picture host.
void GenerateItems(Member& member, const fs::path& folder, const std::string& where, MarketData& data) {
    const auto it = member.shop.find("items");
    if (it == member.shop.end())
        return;
    if (!it->is_array())
        throw DataError(where + ": \"items\" must be a list");
    // A new list is built and replaces the old one after the loop, which keeps the order and the
    // indexes used in messages: [A, {"generate": 2}, B] becomes [A, g1, g2, B].
    json items = json::array();
    for (size_t i = 0; i < it->size(); ++i) {
        const json& entry = (*it)[i];
        // Anything without "generate", even an entry that is no object, is copied through
        // unchecked.
        if (!entry.is_object() || !entry.contains("generate")) {
            items.push_back(entry);
            continue;
        }
        const std::string at = where + ".items[" + std::to_string(i) + "]";
        const json& count = entry["generate"];
        // The range is tested on the 64-bit value before get<int>() below narrows it; read as an
        // int at once, 4294967297 would turn into 1 and pass. 0 is allowed and simply removes the
        // entry.
        if (!count.is_number_integer() || count.get<int64_t>() < 0 || count.get<int64_t>() > kMaxGeneratedItems)
            throw DataError(at + ": \"generate\" must be a number of items from 0 to " +
                            std::to_string(kMaxGeneratedItems));
        const std::string file = Require(entry, "seed_file", json::value_t::string, at).get<std::string>();
        const fs::path relative = fs::path(file).lexically_normal();
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
            throw DataError(at + ": \"seed_file\" must name a file below the data file's folder");
        // Kept on the member after loading. When several entries generate items, the path of the
        // last one stays.
        member.shopSeedPath = (folder / relative).string();
        GeneratedShop shop;
        // The seed code knows nothing of the data file, so its message is thrown again with the
        // position of the entry in front.
        try {
            shop = GenerateShop(LoadShopSeed(member.shopSeedPath), member, count.get<int>());
        } catch (const DataError& e) {
            throw DataError(at + ": " + e.what());
        }
        for (json& item : shop.items)
            items.push_back(std::move(item));
        for (Picture& picture : shop.pictures) {
            // Catches a clash with pictures listed by hand as well, since LoadPictures has run for
            // this member by now, and with those of earlier members.
            if (data.pictures.count(picture.path))
                throw DataError(at + ": the generated picture " + picture.path + " is there twice");
            // The key is copied out before the picture is moved from.
            const std::string path = picture.path;
            data.pictures.emplace(path, std::move(picture));
        }
    }
    *it = std::move(items);
}

// Checks and copies the member's own fields. The shop is only taken over as it stands; its
// pictures, items and trades are left to the later steps, and duplicates among members to
// LoadMarketData, which sees them all.
Member LoadMember(const json& entry, const std::string& where) {
    if (!entry.is_object())
        throw DataError(where + " must be an object");
    Member member;
    member.nick = Require(entry, "nick", json::value_t::string, where).get<std::string>();
    if (member.nick.empty() || !IsValidUtf8(member.nick) || !Utf8ToCp936(member.nick))
        throw DataError(where + ": \"nick\" must be a non-empty text that code page 936 can write");
    member.loginHash = Require(entry, "password_hash", json::value_t::string, where).get<std::string>();
    if (!IsLowerHex32(member.loginHash))
        throw DataError(where + ": \"password_hash\" must be 32 lower-case hexadecimal digits");
    member.user = Require(entry, "user", json::value_t::object, where);
    member.userId = Require(member.user, "user_id", json::value_t::number_integer, where + ".user").get<int64_t>();
    member.checkCodeRequired = OptionalBool(entry, "check_code_required", where);
    member.loginProtection = OptionalBool(entry, "login_protection", where);
    member.certificate = OptionalBool(entry, "certificate", where);
    member.verifyCode = OptionalString(entry, "verify_code", where);
    member.loginAnswer = OptionalString(entry, "login_answer", where);
    // Either of the two is enough: with "certificate" true the code may be absent, but protection
    // with neither would leave the member no second step to pass.
    if (member.loginProtection && member.verifyCode.empty() && !member.certificate)
        throw DataError(where + ": a protected member needs a \"verify_code\" or a \"certificate\"");
    if (const auto shop = entry.find("shop"); shop != entry.end()) {
        if (!shop->is_object())
            throw DataError(where + ": \"shop\" must be an object");
        member.shop = *shop;
    } else {
        // A default json value is null; setting an empty object keeps member.shop an object
        // whether or not the file has one.
        member.shop = json::object();
    }
    return member;
}

}  // namespace

MarketData LoadMarketData(const std::string& path, json* settings) {
    const fs::path file(path);
    json root;
    try {
        // Only parse errors are wrapped below. The DataError of an unreadable file is no
        // json::exception and passes through with its own message.
        root = json::parse(ReadFile(file));
    } catch (const json::exception& e) {
        throw DataError(path + ": not a JSON document (" + e.what() + ")");
    }
    if (!root.is_object())
        throw DataError(path + ": the document must be an object");

    MarketData data;
    // Read before the members, because dating their trades needs it.
    if (const auto clock = root.find("trade_clock"); clock != root.end()) {
        if (!clock->is_string())
            throw DataError(path + ": \"trade_clock\" must be a time text");
        data.tradeClock = clock->get<std::string>();
    }
    // Files named in the document are relative to its folder, not the working directory:
    // "data/demo.json" gives "data", and a bare "demo.json" has no parent, so "." stands in.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const json& members = Require(root, "members", json::value_t::array, path);
    std::set<std::string> nicks;
    std::set<int64_t> userIds;
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string where = path + ": members[" + std::to_string(i) + "]";
        Member member = LoadMember(members[i], where);
        // Nicks are compared without regard to ASCII case, so "Shop" and "shop" count as the same
        // member; the stored nick keeps its spelling.
        if (!nicks.insert(AsciiLower(member.nick)).second)
            throw DataError(where + ": the member " + member.nick + " is there twice");
        if (!userIds.insert(member.userId).second)
            throw DataError(where + ": the user id " + std::to_string(member.userId) + " is used twice");
        // The order counts: listed pictures go in before generated ones are checked against them,
        // and the trades are dated after AddSeededTrades so that the list is dated as that step
        // left it.
        LoadPictures(member.shop, member, folder, where + ".shop", data);
        GenerateItems(member, folder, where + ".shop", data);
        AddSeededTrades(member, folder, where + ".shop");
        if (const auto trades = member.shop.find("trades"); trades != member.shop.end())
            DateTradesForClock(*trades, data.tradeClock, path);
        data.members.push_back(std::move(member));
    }
    if (const auto catalog = root.find("catalog"); catalog != root.end()) {
        if (!catalog->is_object())
            throw DataError(path + ": \"catalog\" must be an object");
        data.catalog = *catalog;
    }
    // A caller that passes null skips this part, its type check included. Without "settings" in
    // the file the result is an empty object, with which ApplyDataSettings changes nothing.
    if (settings) {
        const auto it = root.find("settings");
        *settings = it == root.end() ? json::object() : *it;
        if (!settings->is_object())
            throw DataError(path + ": \"settings\" must be an object");
    }
    return data;
}

// Keys that are absent leave their setting alone. Values are stored one by one, so a throw on a
// wrong type leaves the settings before it already changed.
void ApplyDataSettings(const json& fileSettings, SandboxSettings& settings) {
    const std::string where = "settings";
    if (fileSettings.contains("app_key"))
        settings.appKey = Require(fileSettings, "app_key", json::value_t::string, where).get<std::string>();
    if (fileSettings.contains("app_secret"))
        settings.appSecret = Require(fileSettings, "app_secret", json::value_t::string, where).get<std::string>();
    // Each row ties a key to the field it fills; another 64-bit setting needs only a row here.
    const std::pair<const char*, int64_t*> numbers[] = {
        {"session_lifetime_seconds", &settings.sessionLifetimeSeconds},
        {"login_timestamp_lifetime_seconds", &settings.loginTimestampLifetimeSeconds},
        {"verify_token_lifetime_seconds", &settings.verifyTokenLifetimeSeconds},
        {"verify_page_clock_skew_seconds", &settings.verifyPageClockSkewSeconds},
    };
    for (const auto& [key, field] : numbers)
        if (fileSettings.contains(key))
            *field = Require(fileSettings, key, json::value_t::number_integer, where).get<int64_t>();
    // Read as an int, so it stands outside the table of int64_t fields.
    if (fileSettings.contains("check_code_after_failures"))
        settings.checkCodeAfterFailures =
            Require(fileSettings, "check_code_after_failures", json::value_t::number_integer, where).get<int>();
}

}  // namespace zvsandbox
