/*
 * Makes a whole shop of goods and pictures from a JSON seed, the same one each time for the same
 * seed, member and count. The seed is checked and read into plain records, then one builder makes
 * the items in index order. All items draw from one generator and add to one picture list, so an
 * added, removed or moved draw changes what follows it. Only the seller's own values in other
 * places than the first pair come from a separate generator for each item. Ids are a base from the
 * seed plus a running part, and a variant moves the bases so that its ids stay apart from the demo
 * shop's.
 */
#include "sandbox/ShopGenerator.h"

#include "sandbox/DataLoader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace zvsandbox {

namespace {

using nlohmann::json;

// SplitMix64: small, fast and the same everywhere, unlike the standard library's distributions.
class Prng {
public:
    explicit Prng(uint64_t seed) : m_state(seed) {}

    // The state moves by a fixed odd step and wraps at 2^64; the shifts and multiplications only
    // scramble the copy handed out. Changing any constant changes every generated shop.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; n must be at least 1.
    int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
    // Draws once whatever the percentage: 0 is never true and 100 always is, as the draw lies
    // between 0 and 99.
    bool Percent(int percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& list) {
        // The list must not be empty, or Below would divide by zero. ReadSeed refuses empty lists
        // where a pick is certain; the other callers test for emptiness first.
        return list[static_cast<size_t>(Below(static_cast<int64_t>(list.size())))];
    }

private:
    uint64_t m_state;
};

struct SaleValue {
    int64_t vid = 0;
    std::string name;
    // Other names a seller may show for the value; Item uses them only for the first value of an
    // item's first sale property.
    std::vector<std::string> aliases;
};

struct SaleProp {
    int64_t pid = 0;
    std::string name;
    std::vector<SaleValue> values;
    // Names for values that have no listed id; on an item they get negative ids.
    std::vector<std::string> customValues;
};

struct KeyProp {
    int64_t pid = 0;
    std::vector<int64_t> vids;
};

struct Category {
    int64_t cid = 0;
    std::vector<std::string> nouns;
    std::vector<KeyProp> keyProps;
    // In whole yuan, both ends included; Item turns them into cents.
    int64_t priceLow = 1;
    int64_t priceHigh = 1;
    // Ids of entries in Seed::saleProps. Their order is the order of the pairs in a SKU, and the
    // first one is the one that may get an alias, a custom value and property pictures.
    std::vector<int64_t> saleProps;
    int64_t middleSaleProp = 0;  // a sale property only the seller's own values give, between the others
    std::string desc;
};

// The seed file read into plain records.
struct Seed {
    uint64_t prngSeed = 0;
    int64_t numIidBase = 0;
    int64_t pictureIdBase = 0;
    int64_t mediaIdBase = 0;
    std::string pictureSegment;
    int64_t modifiedFrom = 0;
    int64_t modifiedDays = 1;
    int64_t timingFrom = 0;
    int mainPicturesMin = 1;  // main pictures of an item, both ends included
    int mainPicturesMax = 5;
    // Percentages by name, each between 0 and 100; a name that is absent counts as 0, so its
    // feature does not occur.
    json share;
    std::vector<std::string> openings, styles, closings, outerIdPrefixes;
    std::vector<std::pair<std::string, std::string>> locations;  // state, city
    std::vector<Category> categories;
    std::vector<SaleProp> saleProps;
    uint64_t sellerValuesSeed = 0;  // the generator of the seller's own values, apart from the main one
};

// Never returns, so the checks below need no else branch and a value used after a check has passed
// it.
[[noreturn]] void Bad(const std::string& what) { throw DataError("shop seed: " + what); }

const json& Field(const json& object, const char* key, json::value_t type, const std::string& where) {
    const auto it = object.find(key);
    // The JSON library gives a parsed 5 the type number_unsigned and a parsed -5 number_integer.
    // Comparing types directly would refuse every positive number, so whole numbers are asked for
    // with is_number_integer, which takes both.
    const bool integer = type == json::value_t::number_integer;
    if (it == object.end() || (integer ? !it->is_number_integer() : it->type() != type))
        Bad(where + ": \"" + key + "\" is missing or has the wrong type");
    return *it;
}

// The key must be there even when the list may be empty; nonEmpty is for lists that are picked
// from without a further test.
std::vector<std::string> Texts(const json& object, const char* key, const std::string& where, bool nonEmpty) {
    std::vector<std::string> texts;
    for (const json& entry : Field(object, key, json::value_t::array, where)) {
        if (!entry.is_string())
            Bad(where + ": \"" + key + "\" must list texts");
        texts.push_back(entry.get<std::string>());
    }
    if (nonEmpty && texts.empty())
        Bad(where + ": \"" + key + "\" must not be empty");
    return texts;
}

std::vector<int64_t> Numbers(const json& object, const char* key, const std::string& where) {
    std::vector<int64_t> numbers;
    for (const json& entry : Field(object, key, json::value_t::array, where)) {
        if (!entry.is_number_integer())
            Bad(where + ": \"" + key + "\" must list whole numbers");
        numbers.push_back(entry.get<int64_t>());
    }
    return numbers;
}

// "YYYY-MM-DD hh:mm:ss" read and written as UTC, so that the shop does not depend on the time zone.
int64_t ParseTime(const std::string& text, const std::string& where) {
    std::tm tm{};
    int consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 6. Comparing
    // it with the text's length refuses trailing characters, such as "2024-03-01 10:00:00x".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()))
        Bad(where + ": \"" + text + "\" is not a time \"YYYY-MM-DD hh:mm:ss\"");
    // The C library counts years from 1900 and months from 0: 2024 and 3 become 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&tm));
}

std::string TimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Stops with a DataError at the first fault found. The ranges checked here are what the builder
// relies on: lists to pick from have entries, and the spans given to Below are at least 1. The
// sale properties are read before the categories, because each category is checked against them.
Seed ReadSeed(const json& root) {
    const std::string top = "seed";
    if (!root.is_object())
        Bad("the document must be an object");
    Seed seed;
    seed.prngSeed = static_cast<uint64_t>(Field(root, "prng_seed", json::value_t::number_integer, top).get<int64_t>());
    seed.numIidBase = Field(root, "num_iid_base", json::value_t::number_integer, top).get<int64_t>();
    // Item only adds to this base, so no item id fits into 32 bits.
    if (seed.numIidBase <= (int64_t(1) << 32) || seed.numIidBase > (int64_t(1) << 60))
        Bad("\"num_iid_base\" must lie above 2^32 and below 2^60");
    seed.pictureIdBase = Field(root, "picture_id_base", json::value_t::number_integer, top).get<int64_t>();
    seed.mediaIdBase = Field(root, "media_id_base", json::value_t::number_integer, top).get<int64_t>();
    if (seed.pictureIdBase <= 0 || seed.mediaIdBase <= 0 || seed.pictureIdBase > (int64_t(1) << 50) ||
        seed.mediaIdBase > (int64_t(1) << 50))
        Bad("\"picture_id_base\" and \"media_id_base\" must be positive and below 2^50");
    seed.pictureSegment = Field(root, "picture_segment", json::value_t::string, top).get<std::string>();
    // The length is tested first, so that both characters exist when they are looked at.
    if (seed.pictureSegment.size() != 2 || seed.pictureSegment[0] != 'i' || seed.pictureSegment[1] < '1' ||
        seed.pictureSegment[1] > '8')
        Bad("\"picture_segment\" must be one of i1 to i8");
    seed.modifiedFrom = ParseTime(Field(root, "modified_from", json::value_t::string, top).get<std::string>(), top);
    seed.modifiedDays = Field(root, "modified_days", json::value_t::number_integer, top).get<int64_t>();
    // At least one day keeps the span of the modified time positive. The longest, 36500 days, is
    // over 3 billion seconds and needs the 64-bit number it is held in.
    if (seed.modifiedDays < 1 || seed.modifiedDays > 36500)
        Bad("\"modified_days\" must lie between 1 and 36500");
    seed.timingFrom = ParseTime(Field(root, "timing_from", json::value_t::string, top).get<std::string>(), top);
    // Optional: without it an item has 1 to 5 main pictures. The least must not exceed the most,
    // as Item draws from their difference plus 1.
    if (const auto pictures = root.find("main_pictures"); pictures != root.end()) {
        if (!pictures->is_array() || pictures->size() != 2 || !(*pictures)[0].is_number_integer() ||
            !(*pictures)[1].is_number_integer())
            Bad("\"main_pictures\" must be [least, most]");
        seed.mainPicturesMin = (*pictures)[0].get<int>();
        seed.mainPicturesMax = (*pictures)[1].get<int>();
        if (seed.mainPicturesMin < 1 || seed.mainPicturesMax < seed.mainPicturesMin || seed.mainPicturesMax > 20)
            Bad("\"main_pictures\" must lie between 1 and 20, the least first");
    }
    // Derived from the main seed when the file names none. The constant is not zero, so the two
    // seeds differ.
    seed.sellerValuesSeed = seed.prngSeed ^ 0x5E11E4u;
    if (const auto own = root.find("seller_values_seed"); own != root.end()) {
        if (!own->is_number_integer())
            Bad("\"seller_values_seed\" must be a number");
        seed.sellerValuesSeed = static_cast<uint64_t>(own->get<int64_t>());
    }
    seed.share = Field(root, "share", json::value_t::object, top);
    for (const auto& [key, value] : seed.share.items())
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 100)
            Bad("share \"" + key + "\" must be a percentage");

    const json& words = Field(root, "title_words", json::value_t::object, top);
    seed.openings = Texts(words, "openings", "title_words", true);
    seed.styles = Texts(words, "styles", "title_words", true);
    seed.closings = Texts(words, "closings", "title_words", true);
    seed.outerIdPrefixes = Texts(root, "outer_id_prefixes", top, true);
    for (const json& entry : Field(root, "locations", json::value_t::array, top)) {
        if (!entry.is_object())
            Bad("a location must be an object");
        seed.locations.emplace_back(Field(entry, "state", json::value_t::string, "locations").get<std::string>(),
                                    Field(entry, "city", json::value_t::string, "locations").get<std::string>());
    }
    if (seed.locations.empty())
        Bad("\"locations\" must not be empty");

    for (const json& entry : Field(root, "sale_props", json::value_t::array, top)) {
        const std::string where = "sale_props";
        if (!entry.is_object())
            Bad("a sale property must be an object");
        SaleProp prop;
        prop.pid = Field(entry, "pid", json::value_t::number_integer, where).get<int64_t>();
        prop.name = Field(entry, "name", json::value_t::string, where).get<std::string>();
        for (const json& value : Field(entry, "values", json::value_t::array, where)) {
            if (!value.is_object())
                Bad("a sale property value must be an object");
            SaleValue v;
            v.vid = Field(value, "vid", json::value_t::number_integer, where).get<int64_t>();
            // The sign is the mark by which SellerValues and Item tell a listed value from a
            // seller's own, so a listed id of 0 or less would be mistaken.
            if (v.vid <= 0)
                Bad(where + ": a listed value id must be positive (custom values get negative ids)");
            v.name = Field(value, "name", json::value_t::string, where).get<std::string>();
            v.aliases = Texts(value, "aliases", where, false);
            prop.values.push_back(std::move(v));
        }
        // Item takes at least one value of each sale property it offers.
        if (prop.values.empty())
            Bad(where + ": a sale property needs values");
        prop.customValues = Texts(entry, "custom_values", where, false);
        seed.saleProps.push_back(std::move(prop));
    }

    for (const json& entry : Field(root, "categories", json::value_t::array, top)) {
        const std::string where = "categories";
        if (!entry.is_object())
            Bad("a category must be an object");
        Category cat;
        cat.cid = Field(entry, "cid", json::value_t::number_integer, where).get<int64_t>();
        cat.nouns = Texts(entry, "nouns", where, true);
        for (const json& key : Field(entry, "key_props", json::value_t::array, where)) {
            if (!key.is_object())
                Bad("a key property must be an object");
            KeyProp prop{Field(key, "pid", json::value_t::number_integer, where).get<int64_t>(),
                         Numbers(key, "vids", where)};
            if (prop.vids.empty())
                Bad(where + ": a key property needs values");
            cat.keyProps.push_back(std::move(prop));
        }
        const std::vector<int64_t> price = Numbers(entry, "price", where);
        // Lowest at least 1 and highest not below it keep the draw of the price valid: [10, 10]
        // leaves exactly one price, 10.00.
        if (price.size() != 2 || price[0] < 1 || price[1] < price[0] || price[1] > 10000000)
            Bad(where + ": \"price\" must be [lowest, highest] in whole yuan");
        cat.priceLow = price[0];
        cat.priceHigh = price[1];
        cat.saleProps = Numbers(entry, "sale_props", where);
        // After this check FindSaleProp finds every property a category names.
        for (const int64_t pid : cat.saleProps) {
            bool known = false;
            for (const SaleProp& prop : seed.saleProps)
                known = known || prop.pid == pid;
            if (!known)
                Bad(where + ": the sale property " + std::to_string(pid) + " is not among \"sale_props\"");
        }
        if (const auto middle = entry.find("middle_sale_prop"); middle != entry.end()) {
            if (!middle->is_number_integer())
                Bad(where + ": \"middle_sale_prop\" must be a property id");
            cat.middleSaleProp = middle->get<int64_t>();
            bool withCustom = false;
            // Custom values are needed because the middle pair can only take its name from them;
            // two properties are needed so that there is a place between the first and the next.
            for (const SaleProp& prop : seed.saleProps)
                withCustom = withCustom || (prop.pid == cat.middleSaleProp && !prop.customValues.empty());
            if (!withCustom || cat.saleProps.size() < 2)
                Bad(where +
                    ": the middle sale property must be among \"sale_props\" with custom values, in a "
                    "category of two sale properties or more");
        }
        cat.desc = Field(entry, "desc", json::value_t::string, where).get<std::string>();
        seed.categories.push_back(std::move(cat));
    }
    if (seed.categories.empty())
        Bad("\"categories\" must not be empty");
    return seed;
}

// Works in whole cents, so nothing is rounded: 1205 becomes "12.05". The amount must not be
// negative, since the remainder would then carry a sign of its own.
std::string Money(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

// A picture of the other web site (OtherWebSite.h) for the item's description, its own bytes an item.
std::string OtherSitePicture(int64_t numIid) { return "/website/gen/item-" + std::to_string(numIid) + ".jpg"; }

std::string Hex32(Prng& rng) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(rng.Next()),
                  static_cast<unsigned long long>(rng.Next()));
    return text;
}

// PNG and the zlib checksum want the highest byte first: 12 is written as 00 00 00 0C.
void PutBe(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t Crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        // Shifts out one bit a round. The bracket 0u - (crc & 1u) is all ones when the lowest bit
        // is set and 0 otherwise, so the polynomial is applied only for a set bit, without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(std::string_view bytes) {
    // The first sum starts at 1 and the second adds up the first after each byte. For the single
    // byte 97 both become 98, giving 0x00620062. Reducing at every step keeps them far from
    // overflow.
    uint32_t a = 1, b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<uint8_t>(byte)) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void PutPngChunk(std::string& png, std::string_view type, std::string_view data) {
    // The length counts the data alone, while the checksum covers type and data together; a reader
    // refuses the chunk if either is taken differently.
    PutBe(png, static_cast<uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    png += typed;
    PutBe(png, Crc32(typed));
}

// A 12 x 12 true-colour PNG of its own: a colour from the picture's number, a diagonal stripe, and the
// number itself in the first pixels, so that no two pictures have the same bytes. PNG because the
// marketplace takes only JPEG, PNG and GIF pictures, and a client re-sends what it downloaded. The pixels
// go in one stored deflate block (no compression), which every PNG reader takes and needs no zlib here.
std::string PictureBytes(uint64_t number) {
    constexpr int kSide = 12;
    std::string rows;  // each row: filter type 0, then red, green, blue per pixel
    // The number goes through the generator first, so that neighbouring pictures get unrelated
    // colours. Three bytes of the one draw serve as red, green and blue.
    Prng colour(number * 7919 + 17);
    const uint64_t base = colour.Next();
    for (int y = 0; y < kSide; ++y) {
        rows.push_back(static_cast<char>(0));
        for (int x = 0; x < kSide; ++x) {
            // Every fourth diagonal is shown in the inverse colour: a channel of 200 becomes 55
            // there.
            const bool stripe = (x + y) % 4 == 0;
            for (int c = 0; c < 3; ++c) {
                unsigned value = static_cast<unsigned>((base >> (8 * c)) & 0xFF);
                if (stripe)
                    value = 255 - value;
                rows.push_back(static_cast<char>(value));
            }
        }
    }
    // Starts at 1 to leave the first row's filter byte at 0. The eight bytes fill two pixels and
    // two channels of the third, lowest byte first, and hold the whole number, so different
    // numbers give different rows. This must come before the Adler-32 value is taken.
    for (int i = 0; i < 8; ++i)
        rows[1 + i] = static_cast<char>((number >> (8 * i)) & 0xFF);

    std::string deflated = "\x78\x01";  // zlib header: deflate, 32 KiB window, no dictionary
    deflated.push_back('\x01');         // the last block, stored
    // A stored block states its length and the inverse of it, lowest byte first. The 12 rows of 1
    // + 36 bytes make 444, or 0x01BC, with the inverse 0xFE43, written BC 01 43 FE. The field has
    // 16 bits, so a picture of more than 65535 bytes of rows would need several blocks.
    const auto length = static_cast<uint16_t>(rows.size());
    const auto inverse = static_cast<uint16_t>(~length);
    deflated.push_back(static_cast<char>(length & 0xFF));
    deflated.push_back(static_cast<char>(length >> 8));
    deflated.push_back(static_cast<char>(inverse & 0xFF));
    deflated.push_back(static_cast<char>(inverse >> 8));
    deflated += rows;
    // Taken over the rows before packing, without the block's header, and written highest byte
    // first, unlike the length above.
    PutBe(deflated, Adler32(rows));

    std::string header;
    PutBe(header, static_cast<uint32_t>(kSide));
    PutBe(header, static_cast<uint32_t>(kSide));
    // The length is given because the text holds zero bytes, at the first of which it would
    // otherwise end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits per sample, RGB, no interlace

    std::string png("\x89PNG\r\n\x1A\n", 8);
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", deflated);
    PutPngChunk(png, "IEND", {});
    return png;
}

// A sale property of an item with the values it offers: value id and the name the seller shows.
struct Offered {
    // Points into the seed's list of sale properties, so the seed must stay alive and unchanged
    // while items are built.
    const SaleProp* prop;
    std::vector<std::pair<int64_t, std::string>> values;
};

// Builds the items of one shop and gathers their pictures. It holds references to the seed and the
// member, which must outlive it. Item has to be called in index order, each index once: its draws
// continue where the last item stopped, and it may reuse pictures of earlier items.
class ShopBuilder {
public:
    ShopBuilder(const Seed& seed, const Member& member, int64_t firstPicture = 0)
        : m_seed(seed), m_member(member), m_rng(seed.prngSeed), m_firstPicture(firstPicture) {
        // Seller categories without a whole number as their id are passed over. If none is left,
        // the items get an empty seller_cids and no draw is made for it.
        const json& cats = member.shop.contains("seller_cats") ? member.shop["seller_cats"] : json::array();
        if (cats.is_array())
            for (const json& cat : cats)
                if (cat.is_object() && cat.contains("cid") && cat["cid"].is_number_integer())
                    m_sellerCids.push_back(cat["cid"].get<int64_t>());
    }

    json Item(int index);
    std::vector<Picture>& Pictures() { return m_pictures; }

private:
    // An absent share gives 0; the draw against it is still made, with the answer no.
    int Share(const char* key) const { return m_seed.share.value(key, 0); }
    std::vector<Offered> SellerValues(const std::vector<Offered>& offered, const Category& cat, int index,
                                      std::set<std::string>& converted);
    std::string NewPicture(const std::string& title);
    std::string AnyPicture(const std::string& title);
    int64_t NextMediaId() { return m_seed.mediaIdBase + m_nextMedia++; }
    const SaleProp& FindSaleProp(int64_t pid) const {
        for (const SaleProp& prop : m_seed.saleProps)
            if (prop.pid == pid)
                return prop;
        return m_seed.saleProps.front();  // the seed check makes this unreachable
    }

    const Seed& m_seed;
    const Member& m_member;
    Prng m_rng;
    std::vector<int64_t> m_sellerCids;
    std::vector<Picture> m_pictures;
    int64_t m_nextMedia = 0;
    int64_t m_firstPicture = 0;  // the number of the builder's first picture, after another builder's
};

std::string ShopBuilder::NewPicture(const std::string& title) {
    // Numbers follow the length of the picture list, so a picture must be added to the list before
    // the next is made. In a builder that starts at 0 the third picture has number 2, the id base
    // + 2 and a path ending in /g2.png.
    const int64_t number = m_firstPicture + static_cast<int64_t>(m_pictures.size());
    Picture picture;
    picture.id = m_seed.pictureIdBase + number;
    picture.path =
        m_seed.pictureSegment + "/" + std::to_string(m_member.userId) + "/g" + std::to_string(number) + ".png";
    picture.ownerNick = m_member.nick;
    picture.title = title;
    picture.created = TimeText(m_seed.modifiedFrom);
    // Drawn from the id and not from the number in the path, so that pictures with different ids
    // differ in their bytes.
    picture.bytes = PictureBytes(static_cast<uint64_t>(picture.id));
    m_pictures.push_back(std::move(picture));
    return m_pictures.back().path;
}

// Some goods with SKUs and no value of the seller's own get them elsewhere than in the first pair: the
// last pair; the first and the last, so that one SKU holds two; every value; or a middle pair, of a
// property only the seller's values give. Decided by a generator of their own, so that every other draw,
// item, picture and id of the shop stays what it was. The pairs that custom values replace go into
// `converted`.
std::vector<Offered> ShopBuilder::SellerValues(const std::vector<Offered>& offered, const Category& cat, int index,
                                               std::set<std::string>& converted) {
    std::vector<Offered> result = offered;
    // A negative id means that Item has already given this item a custom value; it then stays as
    // it is.
    for (const Offered& entry : offered)
        for (const auto& value : entry.values)
            if (value.first < 0)
                return result;
    // Seeded from the index, so the outcome for an item does not depend on how many draws earlier
    // items made. The multiplication may wrap, which is harmless for unsigned numbers.
    Prng rng(m_seed.sellerValuesSeed + static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull);
    if (offered.empty() || !rng.Percent(Share("seller_values_of_sku_items")))
        return result;
    // Counts down from -1, so each custom value of an item has an id of its own. Starting there is
    // possible because the item has no custom value yet.
    int64_t nextVid = -1;
    std::map<int64_t, std::vector<std::string>> names;  // pid -> the custom names still free, shuffled
    // Copies and shuffles a property's custom names when it is first asked for, then takes them
    // from the end. No list entry is used twice on an item, and the answer is empty once they run
    // out.
    const auto nameOf = [&](const SaleProp& prop) -> std::optional<std::string> {
        auto [it, added] = names.emplace(prop.pid, prop.customValues);
        std::vector<std::string>& free = it->second;
        if (added)
            for (size_t i = free.size(); i > 1; --i)
                std::swap(free[i - 1], free[static_cast<size_t>(rng.Below(static_cast<int64_t>(i)))]);
        if (free.empty())
            return std::nullopt;
        std::string name = free.back();
        free.pop_back();
        return name;
    };
    const auto convert = [&](size_t p, size_t v) {
        auto& [vid, shown] = result[p].values[v];
        // Case 1 names the same pair twice when the item has one property with one value; the
        // second call stops here.
        if (vid < 0)
            return;
        const std::optional<std::string> name = nameOf(*result[p].prop);
        // Without a free name the listed value stays. With three values and two custom names, case
        // 2 therefore converts two of them.
        if (!name)
            return;
        // Recorded before the id is overwritten, since the caller looks for the pair under its
        // listed id.
        converted.insert(std::to_string(result[p].prop->pid) + ":" + std::to_string(vid));
        vid = nextVid--;
        shown = *name;
    };
    // Each kind has a chance of one in four. In a category without a middle property the fourth
    // falls back to the first, which then comes up half the time.
    int kind = static_cast<int>(rng.Below(4));
    if (kind == 3 && cat.middleSaleProp == 0)
        kind = 0;
    const size_t last = result.size() - 1;
    switch (kind) {
    case 0:
        convert(last, result[last].values.size() - 1);
        break;
    case 1:
        convert(0, 0);
        convert(last, result[last].values.size() - 1);
        break;
    case 2:
        for (size_t p = 0; p < result.size(); ++p)
            for (size_t v = 0; v < result[p].values.size(); ++v)
                convert(p, v);
        break;
    default: {
        const SaleProp& middle = FindSaleProp(cat.middleSaleProp);
        // The added pair stands second and offers a single value, so it lengthens every SKU but
        // leaves their number unchanged. It replaces nothing, so `converted` stays empty.
        if (const std::optional<std::string> name = nameOf(middle))
            result.insert(result.begin() + 1, Offered{&middle, {{nextVid--, *name}}});
        break;
    }
    }
    return result;
}

std::string ShopBuilder::AnyPicture(const std::string& title) {
    // May reuse a picture of an earlier item, property pictures and video previews included. The
    // very first picture is made without a draw, as there is nothing to share.
    if (!m_pictures.empty() && m_rng.Percent(Share("shared_picture")))
        return m_pictures[static_cast<size_t>(m_rng.Below(static_cast<int64_t>(m_pictures.size())))].path;
    return NewPicture(title);
}

// Makes one item in the marketplace's JSON form and adds its pictures to the builder's list. The
// order is fixed by need: sale properties give the SKUs, the SKUs the quantity, and the pictures
// must exist before the description and picture fields can name them.
json ShopBuilder::Item(int index) {
    Prng& rng = m_rng;
    const Category& cat = rng.Pick(m_seed.categories);
    // Each index has 16 ids to itself, so ids are unique and rise with the index, but with gaps:
    // index 3 gets base + 48 to base + 63.
    const int64_t numIid = m_seed.numIidBase + int64_t(index) * 16 + rng.Below(16);
    char number[32];
    std::snprintf(number, sizeof number, "%05d", index + 1);
    const std::string title = rng.Pick(m_seed.openings) + " " + rng.Pick(m_seed.styles) + rng.Pick(cat.nouns) + " " +
                              rng.Pick(m_seed.closings) + " 第" + number + "号";
    const bool onsale = rng.Percent(Share("onsale"));
    // Only goods in stock can be timed, and the draw is made only for them.
    const bool timing = !onsale && rng.Percent(Share("timing_of_instock"));
    const std::string outerId =
        rng.Percent(Share("empty_outer_id")) ? std::string() : rng.Pick(m_seed.outerIdPrefixes) + "-" + number;
    const int64_t modified = m_seed.modifiedFrom + rng.Below(m_seed.modifiedDays * 86400);
    // The + 1 includes the highest price: for 10 to 20 yuan the draw is 0 to 1000 cents, giving
    // 10.00 to 20.00.
    const int64_t priceCents = cat.priceLow * 100 + rng.Below((cat.priceHigh - cat.priceLow) * 100 + 1);

    std::string sellerCids;
    if (!m_sellerCids.empty()) {
        // The set sorts the ids and drops a second pick equal to the first. With 11 and 12 the
        // text is ",11,12,", with a comma at both ends.
        std::set<int64_t> chosen{rng.Pick(m_sellerCids)};
        if (rng.Percent(30))
            chosen.insert(rng.Pick(m_sellerCids));
        for (const int64_t cid : chosen)
            sellerCids += "," + std::to_string(cid);
        sellerCids += ",";
    }
    std::vector<std::string> props;
    for (const KeyProp& key : cat.keyProps)
        props.push_back(std::to_string(key.pid) + ":" + std::to_string(rng.Pick(key.vids)));

    // Sale properties: the values each property offers, the SKUs their combinations.
    std::vector<Offered> offered;
    std::string propertyAlias;
    if (!cat.saleProps.empty() && rng.Percent(Share("with_skus"))) {
        // Both are decided once for the item, before its properties, and take effect only on the
        // first of them.
        const bool custom = rng.Percent(Share("custom_value_of_sku_items"));
        const bool alias = rng.Percent(Share("alias_of_sku_items"));
        for (const int64_t pid : cat.saleProps) {
            const SaleProp& prop = FindSaleProp(pid);
            Offered entry{&prop, {}};
            // Shuffles positions and takes from the front, so an item does not offer the same
            // entry twice. The seed's own list keeps its order.
            std::vector<size_t> order(prop.values.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            for (size_t i = order.size(); i > 1; --i)
                std::swap(order[i - 1], order[static_cast<size_t>(rng.Below(static_cast<int64_t>(i)))]);
            // One to three values, never more than the property has: with two values the draw is 0
            // or 1 and the result 1 or 2.
            const size_t take = 1 + static_cast<size_t>(rng.Below(std::min<int64_t>(3, order.size())));
            for (size_t i = 0; i < take; ++i) {
                const SaleValue& value = prop.values[order[i]];
                std::string shown = value.name;
                // While `offered` is empty this is the first property, so an item has at most one
                // alias, on the first value of its first pair.
                if (alias && offered.empty() && i == 0 && !value.aliases.empty()) {
                    shown = rng.Pick(value.aliases);
                    propertyAlias = std::to_string(prop.pid) + ":" + std::to_string(value.vid) + ":" + shown;
                }
                entry.values.emplace_back(value.vid, shown);
                props.push_back(std::to_string(prop.pid) + ":" + std::to_string(value.vid));
            }
            // The custom value comes on top of the listed ones and is left out of `props`, which
            // names only listed pairs. Its -1 also keeps SellerValues from adding others.
            if (custom && offered.empty() && !prop.customValues.empty())
                entry.values.emplace_back(-1, rng.Pick(prop.customValues));
            offered.push_back(std::move(entry));
        }
    }
    // Values of the seller's own in other places than the first pair; the pairs they replace leave the
    // item's properties and its alias.
    std::set<std::string> converted;
    const std::vector<Offered> skuOffered = SellerValues(offered, cat, index, converted);
    for (const std::string& pair : converted) {
        props.erase(std::remove(props.begin(), props.end(), pair), props.end());
        // The colon after the pair keeps 1:2 from matching an alias that belongs to 1:23.
        if (propertyAlias.rfind(pair + ":", 0) == 0)
            propertyAlias.clear();
    }
    json skus = json::array();
    int64_t quantity = 0;
    if (!skuOffered.empty()) {
        // One position for each property, counted like the digits of a number with the last
        // turning fastest. Two values times three give six SKUs: 0-0, 0-1, 0-2, 1-0, 1-1, 1-2.
        std::vector<size_t> at(skuOffered.size(), 0);
        for (int k = 1;; ++k) {
            std::string properties, names;
            for (size_t p = 0; p < skuOffered.size(); ++p) {
                const auto& [vid, shown] = skuOffered[p].values[at[p]];
                const std::string pair = std::to_string(skuOffered[p].prop->pid) + ":" + std::to_string(vid);
                properties += (p ? ";" : "") + pair;
                names += (p ? ";" : "") + pair + ":" + skuOffered[p].prop->name + ":" + shown;
            }
            // From 0 to 79, so a single SKU may be sold out. The item's quantity is the sum, which
            // has to match its SKUs.
            const int64_t skuQuantity = rng.Below(80);
            quantity += skuQuantity;
            skus.push_back({{"properties", properties},
                            {"quantity", skuQuantity},
                            {"price", Money(priceCents + rng.Below(3) * 500)},
                            {"outer_id", outerId.empty() ? std::string() : outerId + "-" + std::to_string(k)},
                            {"properties_name", names}});
            size_t p = skuOffered.size();
            // Moves the last position on; one that reaches its end goes back to 0 and carries to
            // the one before. If the carry runs past the first, every combination has been made
            // and p is 0.
            while (p > 0 && ++at[p - 1] == skuOffered[p - 1].values.size())
                at[--p] = 0;
            if (p == 0)
                break;
        }
    } else {
        quantity = 1 + rng.Below(200);
    }

    // Pictures: main pictures (some shared with other items), property pictures of the colours, a video.
    const int pictureCount =
        m_seed.mainPicturesMin + static_cast<int>(rng.Below(m_seed.mainPicturesMax - m_seed.mainPicturesMin + 1));
    std::vector<std::string> paths;
    for (int i = 0; i < pictureCount; ++i) {
        // A shared picture can be one the item already has; it is then replaced by a new one,
        // whose path is unlike all others, so the rest of the check cannot match again.
        std::string path = AnyPicture(title);
        for (const std::string& taken : paths)
            if (taken == path)
                path = NewPicture(title);
        paths.push_back(path);
    }
    json itemImgs = json::array();
    for (size_t i = 0; i < paths.size(); ++i)
        itemImgs.push_back({{"id", NextMediaId()}, {"position", static_cast<int>(i)}, {"url", paths[i]}});
    // Picks among the second to the last picture, so the main picture really differs from the
    // first in the list. With a single picture there is nothing to draw.
    const std::string picUrl = paths.size() > 1 && rng.Percent(Share("pic_url_not_first"))
                                   ? paths[1 + static_cast<size_t>(rng.Below(static_cast<int64_t>(paths.size()) - 1))]
                                   : paths.front();
    json propImgs = json::array();
    // Goes through `offered` and not the SKUs' values, so that a replaced value still uses up its
    // media id and picture and later numbers do not shift. Custom values, with ids below 0, get no
    // picture.
    if (!offered.empty() && offered.front().prop->name == "颜色分类" &&
        rng.Percent(Share("prop_pictures_of_sku_items")))
        for (const auto& [vid, shown] : offered.front().values)
            if (vid > 0) {
                // A value the seller's own replaced keeps its picture and id in the shop, off the item.
                const std::string pair = std::to_string(offered.front().prop->pid) + ":" + std::to_string(vid);
                json image = {{"id", NextMediaId()}, {"position", 0}, {"url", NewPicture(title + " " + shown)}};
                if (!converted.count(pair)) {
                    image["properties"] = pair;
                    propImgs.push_back(std::move(image));
                }
            }
    json videos = json::array();
    if (rng.Percent(Share("video"))) {
        // Takes two media ids, one for the video and one for its place on the item; the video's
        // comes first and is also in its address.
        const int64_t videoId = NextMediaId();
        videos.push_back({{"video_id", videoId},
                          {"id", NextMediaId()},
                          {"url", "/video/" + std::to_string(videoId) + ".swf"},
                          {"previewurl", NewPicture(title + " 视频")}});
    }

    std::string joinedProps;
    for (const std::string& pair : props)
        joinedProps += (joinedProps.empty() ? "" : ";") + pair;
    const auto& [state, city] = rng.Pick(m_seed.locations);
    const bool sellerPays = rng.Percent(30);
    // From 5.00 to 14.99, or 0 when the seller pays; express costs 5.00 more and EMS 15.00 more.
    const int64_t postFee = sellerPays ? 0 : 500 + rng.Below(1000);
    // Repeated entries are weights: "new" comes up five times in seven. In the list below the
    // empty text has four chances in six.
    static const std::vector<std::string> kStuffStatus = {"new", "new", "new", "new", "new", "unused", "second"};
    static const std::vector<std::string> kAutoFill = {"", "", "", "", "time_card", "fee_card"};
    // The entries of a braced list are evaluated from left to right, so the draws among them
    // happen in the written order. Moving a field that draws, or adding one, changes the later
    // fields and every following item.
    json item = {
        {"iid", Hex32(rng)},
        {"num_iid", numIid},
        {"title", title},
        {"outer_id", outerId},
        {"nick", m_member.nick},
        {"type", rng.Percent(95) ? "fixed" : "auction"},
        {"cid", cat.cid},
        {"seller_cids", sellerCids},
        {"props", joinedProps},
        // The main picture on the marketplace's host and one of another web site, which a picture move
        // copies into the picture space; both made absolute when the item is handed out.
        {"desc", "<p>" + title + "</p><p>" + cat.desc + "</p><img src=\"" + paths.front() + "\"><img src=\"" +
                     OtherSitePicture(numIid) + "\">"},
        {"pic_url", picUrl},
        {"num", quantity},
        {"valid_thru", rng.Percent(50) ? 7 : 14},
        {"list_time", TimeText(timing ? m_seed.timingFrom + rng.Below(30 * 86400) : modified)},
        {"is_timing", timing},
        {"stuff_status", rng.Pick(kStuffStatus)},
        {"location", {{"state", state}, {"city", city}}},
        {"price", Money(priceCents)},
        {"post_fee", Money(postFee)},
        {"express_fee", Money(sellerPays ? 0 : postFee + 500)},
        {"ems_fee", Money(sellerPays ? 0 : postFee + 1500)},
        {"increment", "0.00"},
        {"postage_id", 0},
        {"has_discount", rng.Percent(30)},
        {"has_invoice", rng.Percent(40)},
        {"has_warranty", rng.Percent(40)},
        {"is_lightning_consignment", rng.Percent(50)},
        {"has_showcase", rng.Percent(20)},
        {"auto_repost", rng.Percent(60)},
        {"violation", rng.Percent(Share("violation"))},
        {"freight_payer", sellerPays ? "seller" : "buyer"},
        {"created", TimeText(modified)},  // never changed since it was made
        {"modified", TimeText(modified)},
        {"approve_status", onsale ? "onsale" : "instock"},
        {"auction_point", rng.Below(6)},
        {"property_alias", propertyAlias},
        {"input_pids", ""},
        {"input_str", ""},
        {"auto_fill", rng.Pick(kAutoFill)},
        {"detail_url", "/item.htm?id=" + std::to_string(numIid)},
        {"item_imgs", {{"item_img", itemImgs}}},
        {"prop_imgs", {{"prop_img", propImgs}}},
        {"skus", {{"sku", skus}}},
        {"videos", {{"video", videos}}},
    };
    // An auction sells one lot: it has no SKUs on the marketplace (its quantity stays what it was given).
    if (item["type"] == "auction")
        item["skus"]["sku"] = json::array();
    return item;
}

}  // namespace

// Reads and checks the seed once at loading, so that a faulty file is reported with its path
// before any shop is asked for. The records read here are dropped; the caller gets the JSON back,
// which the generating functions read again.
json LoadShopSeed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError("cannot read the shop seed " + path);
    json root;
    try {
        root = json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    } catch (const json::exception& e) {
        throw DataError(path + ": not a JSON document (" + e.what() + ")");
    }
    try {
        ReadSeed(root);
    } catch (const DataError& e) {
        throw DataError(path + ": " + e.what());
    }
    return root;
}

// Gives the first `count` items of the seed's shop: as they are made in order, a shop of 10 begins
// with the same items as one of 100. A count of 0 gives an empty shop, and one out of range throws
// DataError.
GeneratedShop GenerateShop(const json& seedFile, const Member& member, int count) {
    if (count < 0 || count > kMaxGeneratedItems)
        throw DataError("shop seed: the number of items must lie between 0 and " + std::to_string(kMaxGeneratedItems));
    const Seed seed = ReadSeed(seedFile);
    ShopBuilder builder(seed, member);
    GeneratedShop shop;
    for (int i = 0; i < count; ++i)
        shop.items.push_back(builder.Item(i));
    shop.pictures = std::move(builder.Pictures());
    return shop;
}

// Makes another shop from the same seed file, with other goods and with ids apart from the demo
// shop's. Variant 0 is refused because its mix and offsets would be 0, which is the demo shop
// itself.
GeneratedShop GenerateShopVariant(const json& seedFile, const Member& member, int count, int variant) {
    if (count < 0 || count > kMaxGeneratedItems || variant < 1 || variant > 15)
        throw DataError("shop seed: a variant of 0 to " + std::to_string(kMaxGeneratedItems) +
                        " items numbered 1 to 15");
    Seed seed = ReadSeed(seedFile);
    // The mix differs for each variant and is never 0 here, so both generators start elsewhere
    // than in the demo shop or another variant.
    const uint64_t mix = 0xF1DE11700ull * static_cast<uint64_t>(variant);
    seed.prngSeed ^= mix;
    seed.sellerValuesSeed ^= mix;
    // Past every id and picture of the demo shop's largest size: item ids step by 16, each item takes
    // at most a few dozen media ids and pictures.
    const int64_t step = int64_t(kMaxGeneratedItems) * 64 * variant;
    // The demo shop's ids end below its base plus 16 times the largest count, which is where
    // variant 1 begins; each further variant takes the next stretch of that size.
    seed.numIidBase += int64_t(kMaxGeneratedItems) * 16 * variant;
    seed.pictureIdBase += step;
    seed.mediaIdBase += step;
    // The step is also the first picture number. A picture's path holds that number and not the
    // id, so without it a variant's paths would repeat the demo shop's for the same member.
    ShopBuilder builder(seed, member, step);
    GeneratedShop shop;
    for (int i = 0; i < count; ++i)
        shop.items.push_back(builder.Item(i));
    shop.pictures = std::move(builder.Pictures());
    return shop;
}

// Compares only the beginning, for example "i2/123/g"; what follows the g is not looked at.
// Segment and member are the same in a variant, so its pictures match too.
bool IsGeneratedPicturePath(const json& seed, const Member& member, const std::string& path) {
    const std::string prefix =
        seed.value("picture_segment", std::string()) + "/" + std::to_string(member.userId) + "/g";
    return path.rfind(prefix, 0) == 0;
}

}  // namespace zvsandbox
