#pragma once
// Goods as sellers' real shops hold them and the demo shop's generator never makes: separators and
// full-width characters in every text a seller types on the marketplace, outer ids of every length it
// takes, the fields a client never shows (second_kill, auto_fill "no_mark"...), a property alias that alone
// carries a seller value's name, titles and descriptions with spaces and tabs where they stand, input
// properties in an order of neither their ids nor their category's; and, in the goods after the first 64,
// control characters in titles, outer ids and descriptions, descriptions with entities (one without its
// semicolon, references to characters a document cannot hold), CDATA, comments, upper-case tags, attributes
// quoted every way, nesting a parser would mend, relative and protocol-relative picture addresses, shop
// categories the seller no longer has, blanks around a typed property text, a pair of a property the
// catalogue no longer lists, a province without a city and a city without a province. Every value is one
// the marketplace holds and its lists carry: no ";", "," or second ":" in a value name or an SKU outer id.
// A round trip over them shows what a client's writers change.
//
// Made from the demo shop's seed by a generator of their own (GenerateShopVariant), so that they join the
// demo shop without changing any of its items, ids or pictures.

#include "sandbox/ShopGenerator.h"

namespace zvsandbox {

inline constexpr int kFidelityGoodsCount = 80;

GeneratedShop GenerateFidelityGoods(const nlohmann::json& seed, const Member& member);

}  // namespace zvsandbox
