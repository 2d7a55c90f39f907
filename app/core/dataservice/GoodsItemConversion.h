#pragma once
// The conversions between the member's goods records and the marketplace's items: a downloaded item into
// a goods record with its SKU and picture rows, and a goods record with its SKU rows into the item that
// is published. Pure functions: no store, no network; any thread.
//
// Texts are copied as they are and compared exactly, case included. Amounts are read with the answers'
// decimal reading (a text that is not a number gives 0) and written with two decimals.

#include "Network/ZopItem.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The approve state of a goods that is put on sale at its StartDate.
inline constexpr int32_t kApproveTimedListing = -1010;
// The approve state of a goods kept in the shop's warehouse.
inline constexpr int32_t kApproveInStock = -2;
// The recharge mark of a goods the marketplace holds as "no_mark" (0 is its other text of no mark, "").
inline constexpr int32_t kAutoFillNoMark = 3;

// An amount with two decimals ("12.50").
QString FormatAmount(double value);

// Whether a picture address is on the web: it begins with "http:" or "https:", in any case. Such an
// address can be sent to the marketplace as it stands; anything else is a local file.
bool IsWebPictureAddress(const QString& address);

// Fills the goods record from the item. ClientId, UploadStatus, PaymentOption, SyncStatus, otherInfo,
// GoodsGroupId, GoodsGroupPath and UploadFailedMsg keep what the record held.
void ConvertItemToGoods(const ZopItem& item, SGoodsRecord& goods);

// Fills the item's fields from the goods record (not its SKUs, pictures or main picture address).
void ConvertGoodsToItem(const SGoodsRecord& goods, ZopItem& item);

// The value id of the last pair of a properties text ("pid:vid;pid:vid"): the number after the last ':'
// of the part behind the last ';'. Nothing when the text holds no ';' or that part is not a number.
bool LastPairValueId(const QString& properties, int64_t& valueId);

// A downloaded SKU as a SKU row: Extension "1" for a text of several pairs whose last value is the
// seller's own (a negative value id), else "0". GoodsId stays empty for the caller.
SSkuUnit ConvertItemSku(const ZopItemSku& sku);

// The names of a SKU's values of the seller's own: of its property names ("pid:vid:property:value"
// entries joined by ';'), the entry of every pair of the properties with a negative value id, in the order
// of the pairs. A pair without an entry has no name to send.
QString SellerValueNames(const QString& properties, const QString& propertyNames);

// A SKU row as it is published, by a full publish and by an update alike: its properties whole, every pair
// where it stands, and the names of its values of the seller's own (SellerValueNames), which the
// marketplace takes as the names of those pairs. A value of the seller's own sent without its name would
// be named by its id.
ZopItemSku MakePublishSku(const SSkuUnit& unit);

// The marketplace names a value by the item's alias of it before any name an SKU sends: an alias entry
// of a seller's own value (a negative value id) that still holds the value's old name would undo the
// seller's renaming of it. Every such entry takes the name the item's SKUs send for that value (the
// seller's current name); the other entries, and the text when nothing differs, stay as they are.
void AlignSellerValueAliases(ZopItem& item);

// The first amount of the item that is not a plain amount ("price", "sku.price"...), as its field name and
// text; false when every amount reads. Such an amount would otherwise be stored as 0.
bool FindUnreadableAmount(const ZopItem& item, QString& field, QString& text);

// The marketplace's SKU lists join their entries with ',' and ';' and part a seller value's name from its
// property with a ':': a value holding one of them would be cut or read as another, so the goods is
// refused before anything is sent. The first such value of the item, if any: an SKU outer id with ',' or
// ';' or a second ':', or a name of a seller's own value or an alias with ';', ',' or ':'.
enum class EListField {
    SkuOuterId,       // an SKU's outer id
    SellerValueName,  // the name of a seller's own value
    PropertyAlias,    // an entry of the item's property alias
};
struct SUncarriedValue {
    EListField field = EListField::SkuOuterId;
    QString value;
    QChar character;
};
// The field as the seller knows it.
QString ListFieldText(EListField field);
// `units` are the goods' SKU rows, whose names the item's SKUs were made from (a ';' typed in a name shows
// there, as an entry that does not begin with its pair).
std::optional<SUncarriedValue> FindUncarriedListValue(const ZopItem& item, const std::vector<SSkuUnit>& units);

// The refusal of such a goods: the goods by its title, the field, the value and the character.
QString UncarriedValueText(const QString& title, const SUncarriedValue& value);

// One downloaded picture as a picture row: `name` is the picture file's name (the MD5 of its content).
// An item picture at the item's main picture address gets PicIndex 0, and its Url is emptied when its file
// name (after the last '/') begins with "T1"; any other item picture takes `nextItemIndex`, which then
// counts up from 1; a property picture gets PicIndex 0 and its properties. PicClientId is left for the
// caller.
SPicUnit MakeDownloadedPicture(const ZopItemImage& image, const QString& mainPictureUrl, const QString& name,
                               int32_t& nextItemIndex);
