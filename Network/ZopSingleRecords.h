#pragma once
// The records of the answer converter's single-operation answers: the member's user data, publish and
// picture results, picture-space uploads, service counters, one page of the goods list and one standard
// product. Texts are UTF-16; "64-bit" fields are signed 64-bit, the others signed 32-bit.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct ZopUserRecord {
    QString user_id;        // the decimal form of "user_id"
    QString nick;           // the member name the caller passed in
    int32_t user_type = 0;  // 1 "B", 0 "C", 2 any other "type"
    int32_t reserved = 0;   // no answer sets it
    int32_t item_img_num = 0;
    int32_t item_img_size = 0;
    int32_t prop_img_num = 0;
    int32_t prop_img_size = 0;
    int32_t promoted_type = 0;    // 1 "authentication", 0 "not authentication", 2 otherwise (trimmed)
    int32_t vertical_market = 0;  // 1 "shoes", 2 "3C", 3 "3C,shoes", 0 otherwise (exact)
    bool manage_book = false;
    bool consumer_protection = false;
    bool fine_goods = false;
    bool sign_consumer_protection = false;
    bool is_lightning_consignment = false;
};

// The item add and update answers; `modified` holds "created" for an add.
struct ZopItemResult {
    QString iid;
    int64_t num_iid = 0;
    QString modified;
};

struct ZopVideoResult {
    QString iid;
    int64_t num_iid = 0;
    int32_t id = 0;
    QString modified;
};

struct ZopItemImageResult {
    QString id;  // the decimal form of the integer "id"
    QString created;
    QString url;
};

struct ZopPictureResult {
    int64_t picture_id = 0;
    int64_t sizes = 0;
    int64_t picture_category_id = 0;
    QString picture_path;
    QString title;
};

// One picture for the picture space: its category, the two titles the upload sends and the local file.
struct ZopSpaceUploadRequest {
    int64_t picture_category_id = 0;
    QString image_input_title;
    QString title;
    QString filePath;
    // The picture's bytes when they are held in memory: then they are sent and `filePath` only names the
    // file part. Empty: the file at `filePath` is read.
    QByteArray content;
};

struct ZopServiceTimes {
    int64_t total = 0;
    int64_t left = 0;
};

// One element of the items download answer.
struct ZopItemIdRecord {
    QString iid;
    QString modified;
    int64_t num_iid = 0;
};

struct ZopProductRecord {
    int64_t cid = 0;
    int64_t product_id = 0;
    QString props;
    QString props_str;  // the answer by category and properties fills it from "binds"
    QString binds_str;
    QString desc;
    QString name;
    QString pic_url;
    double price = 0.0;
    int64_t status = 0;
    int64_t vertical_market = 0;
    QString sale_props;
};
