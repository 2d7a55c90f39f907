// The goods of hard values: every kind a writer might change is held by some item of theirs, as the
// marketplace keeps it, so that a round trip over them takes each kind through every writer.

#include "SandboxTest.h"

#include <functional>
#include <string>

namespace {

using nlohmann::json;

// Fills the demo shop with nothing but the goods of hard values, reads them back through the
// control interface and runs a table of named predicates over them. A kind counts as covered when
// at least one item satisfies its predicate, and one item may cover several kinds.
class FidelityGoods : public SandboxTest {};

// An absent field reads as empty text, so a predicate that looks for something is simply false for
// that item.
std::string Text(const json& item, const char* field) { return item.value(field, std::string()); }

// The check for the key comes first because reading a missing key of a const json object is
// undefined. An absent location and an absent part both read as empty.
std::string LocationPart(const json& item, const char* part) {
    return item.contains("location") ? item["location"].value(part, std::string()) : std::string();
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return true;
    return false;
}

TEST_F(FidelityGoods, HoldEveryKindOfValueAWriterMightChange) {
    // Zero ordinary items plus the hard goods leaves exactly those 80 in the shop.
    const json answer =
        Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", 0}, {"fidelity_goods", true}});
    ASSERT_EQ(answer.value("items", -1), 80) << answer.dump();
    const json items = Sandbox().ControlGet("/__control/items?nick=demoseller").value("items", json::array());
    ASSERT_EQ(items.size(), 80u);

    struct SKind {
        const char* name;
        std::function<bool(const json&)> heldBy;
    };
    // The returned predicate keeps the pointer, not a copy of the text, so pass string literals
    // only.
    const auto descHolds = [](const char* piece) {
        return [piece](const json& item) { return Text(item, "desc").find(piece) != std::string::npos; };
    };
    // The property test puts semicolons around the whole list, so the pair is found at either end
    // too, while 17777777:8888888 does not match.
    const SKind kinds[] = {
        {"a control character in a title", [](const json& i) { return HasControlCharacter(Text(i, "title")); }},
        {"a control character in an outer id", [](const json& i) { return HasControlCharacter(Text(i, "outer_id")); }},
        {"a control character in a description", [](const json& i) { return HasControlCharacter(Text(i, "desc")); }},
        {"an entity without its semicolon", descHolds("5 &lt 6")},
        {"a reference to the character 0", descHolds("&#0;")},
        {"a reference to a lone surrogate", descHolds("&#xD800;")},
        {"CDATA", descHolds("<![CDATA[")},
        {"a relative picture address unquoted", descHolds("src=i1/")},
        {"a relative background address", descHolds("background=\"i1/")},
        {"a protocol-relative picture address", descHolds("src=\"//")},
        {"a pair of a property the catalogue does not list",
         [](const json& i) { return (";" + Text(i, "props") + ";").find(";7777777:8888888;") != std::string::npos; }},
        {"a province without a city",
         [](const json& i) { return !LocationPart(i, "state").empty() && LocationPart(i, "city").empty(); }},
        {"a city without a province",
         [](const json& i) { return LocationPart(i, "state").empty() && !LocationPart(i, "city").empty(); }},
        {"a shop category the seller does not have",
         [](const json& i) { return Text(i, "seller_cids").find(",999999,") != std::string::npos; }},
        {"an input property's text with blanks around it",
         [](const json& i) {
             const std::string text = Text(i, "input_str");
             return !text.empty() && text.front() == ' ' && text.back() == ' ';
         }},
    };
    for (const SKind& kind : kinds) {
        size_t holding = 0;
        for (const json& item : items)
            holding += kind.heldBy(item) ? 1 : 0;
        // An expectation rather than an assertion, so that one run names every kind no item holds.
        EXPECT_GE(holding, 1u) << kind.name;
    }
}

}  // namespace
