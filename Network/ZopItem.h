#pragma once
// One marketplace item as "zanvel.item.get" answers it and as the publish operation builds it, with its
// pictures, SKUs and videos, and the identifier pairs of the on-sale and warehouse pages. Prices and fees
// stay texts here; the data service turns them into numbers.

#include <QString>

#include <cstdint>
#include <vector>

struct ZopItemImage {
    QString iid;          // set by the publish operation only: the item the picture belongs to
    int64_t num_iid = 0;  // set by the publish operation only
    QString id;           // the decimal form of the picture's integer id
    int32_t type = 0;     // 0 an item picture, 1 a property picture
    int32_t position = 0;
    QString url;
    QString properties;  // property pictures only
};

struct ZopItemSku {
    QString properties;
    int32_t quantity = 0;
    QString price;
    QString outer_id;
    QString properties_name;
};

struct ZopItemVideo {
    int64_t video_id = 0;
    int64_t id = 0;
    QString url;
    QString previewurl;
};

struct ZopItemLocation {
    QString city;
    QString state;
};

struct ZopItem {
    QString iid;
    int64_t num_iid = 0;
    QString detail_url;
    QString title;
    QString outer_id;
    QString nick;
    QString type;
    int64_t cid = 0;
    QString seller_cids;
    QString props;
    QString desc;
    QString pic_url;
    int32_t num = 0;
    int32_t valid_thru = 0;
    QString list_time;
    bool is_timing = false;
    QString stuff_status;
    ZopItemLocation location;
    QString price;
    QString post_fee;
    QString express_fee;
    QString ems_fee;
    int32_t postage_id = 0;
    bool has_discount = false;
    QString freight_payer;
    bool has_invoice = false;
    bool has_warranty = false;
    bool is_lightning_consignment = false;
    bool has_showcase = false;
    bool auto_repost = false;
    QString modified;
    QString increment;
    QString approve_status;
    int32_t auction_point = 0;
    QString property_alias;
    QString input_pids;
    QString input_str;
    std::vector<ZopItemImage> images;  // item pictures, then property pictures
    std::vector<ZopItemSku> skus;
    std::vector<ZopItemVideo> videos;
    QString auto_fill;
    bool violation = false;
    QString sales_channel;  // no answer fills it; the publish operation does
    QString pic_path;       // no answer fills it; the publish operation's main picture address
};

// One element of the on-sale and warehouse pages; also the item-number record of a numeric-id look-up.
struct ZopOnsaleItemRecord {
    QString iid;
    int64_t num_iid = 0;
};
