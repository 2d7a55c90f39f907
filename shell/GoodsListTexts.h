#pragma once
// The 25 display texts of one goods row of the goods list, made from its record when the row enters the
// list's cache: catalogue words for the codes, the money, count and date formats of the catalogue, the
// category path and the shop-category names of the logged-in member. The formats come from the catalogue
// file, so they go through the checked formatters only.
//
// Made on the UI thread (the list reads its rows there); the context holds a catalogue snapshot.

#include "common/MainLanguage.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <array>
#include <cstdint>

class ICategories;
class IShopCategories;
class ILoginedUser;

inline constexpr int kGoodsListTextSlots = 25;
using GoodsListTexts = std::array<QString, kGoodsListTextSlots>;

// What the texts depend on besides the record.
struct SGoodsListTextContext {
    ref_ptr<CMainLanguage> Catalogue;
    // A seller with a UserType other than 0 or bit 0x10 or 0x20 of Is_Service_W_Shop: "new" means new.
    bool Privileged = false;
    ICategories* Categories = nullptr;          // null: no category paths
    IShopCategories* ShopCategories = nullptr;  // null: no shop-category names

    // The installed catalogue and the member (null: nobody logged in).
    static SGoodsListTextContext ForMember(ILoginedUser* member);
};

// Fills the texts of the slots 0..24 from the record.
void MakeGoodsListTexts(const SGoodsRecord& goods, const SGoodsListTextContext& context, GoodsListTexts& texts);
