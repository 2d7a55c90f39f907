#pragma once
// Builds a member's demo shop of many items from a seed file (sandbox/data/shop-seed.json): word lists
// for the titles, the categories with their properties, price ranges, the sale properties with their
// values, aliases and custom values, the shares of each kind of item, and the seed of a small generator
// of its own. The same seed gives the same shop on every run and every machine, and the first n items
// of a larger shop are those of the smaller one.
//
// Every item has one to five main pictures (pic_url names one of them, not always the first), some
// have property pictures and a video with its preview picture; the pictures are small BMP files of
// their own content that the picture host serves, and some are shared by several items. Its description
// shows its first main picture and a picture of its own on the other web site (OtherWebSite.h).

#include "sandbox/Marketplace.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zvsandbox {

struct GeneratedShop {
    nlohmann::json items = nlohmann::json::array();
    std::vector<Picture> pictures;
};

// Reads and checks a seed file; throws DataError naming what is wrong.
nlohmann::json LoadShopSeed(const std::string& path);

// `count` items for the member (from 0 to kMaxGeneratedItems); the member's shop categories become the
// items' seller_cids.
GeneratedShop GenerateShop(const nlohmann::json& seed, const Member& member, int count);

inline constexpr int kMaxGeneratedItems = 20000;

// `count` items made as GenerateShop makes them but by a generator of their own (`variant`, 1 to 15, mixed
// into the seed): their item, media and picture ids and picture paths lie past those of any shop
// GenerateShop makes, so that both sets live in one shop.
GeneratedShop GenerateShopVariant(const nlohmann::json& seed, const Member& member, int count, int variant);

// Whether a picture path is one the generator makes for the member (so that a new shop can replace
// the pictures of the old one).
bool IsGeneratedPicturePath(const nlohmann::json& seed, const Member& member, const std::string& path);

}  // namespace zvsandbox
