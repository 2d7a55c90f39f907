#pragma once
// The batch editor's operation table: the 22 changes a seller can make to many goods at once, each with
// the goods-list command that opens it, the goods columns its save writes, the catalogue key of its page
// caption, which of the selected goods it may change and how the list shows a goods' value. The table is
// data; the dialog and the apply rules look an operation up here. Any thread.

#include "database/GoodsRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace batchedit {

enum class EOperation : uint8_t {
    Title = 0,
    Price = 1,
    Category = 2,
    Properties = 3,
    Pictures = 4,
    StuffStatus = 5,
    Release = 6,
    Location = 7,
    ShippingPayer = 8,
    AuctionType = 9,
    ShopCategories = 10,
    Quantity = 11,
    Duration = 12,
    EmsFee = 13,
    ExpressFee = 14,
    OrdinaryPostFee = 15,
    PostageTemplate = 16,
    Description = 17,
    Increment = 18,
    ActionPoint = 19,
    SellerCode = 20,
    AutoFill = 21,
};
inline constexpr int kOperationCount = 22;

// Which of the selected goods an operation keeps; every other goods is dropped before the list fills.
enum class EKeptGoods : uint8_t {
    All,
    WithoutSkuRows,         // goods with SKU rows keep their per-SKU prices and quantities
    OfFirstGoodsCategory,   // category and properties change within one category only
    NotAuction,             // postage applies to fixed-price goods only
    ActionPointCategories,  // the category offers rebates, or the member is a mall seller
    AutoFillCategories,     // the category offers a recharge type
};

// How the list's current and new value columns show a goods' field.
enum class EShownValue : uint8_t {
    Title,
    Money,
    CategoryPath,
    None,  // the picture and description operations show no value columns
    StuffStatus,
    Release,
    City,
    ShippingPayer,
    AuctionType,
    ShopCategoryNames,
    Integer,
    Days,
    PostageTemplateName,
    SellerCode,
    AutoFill,
};

struct SBatchOperation {
    EOperation Operation;
    int CommandId;
    // The goods columns the save writes, in order; unused entries are empty.
    std::array<std::u16string_view, 4> Columns;
    // The catalogue key (section "BatEditMainDlg") of the page caption; empty where the page names itself.
    std::u16string_view CaptionKey;
    EKeptGoods Kept;
    EShownValue Shown;
};

// Every operation, in index order.
const std::array<SBatchOperation, kOperationCount>& BatchOperations();

const SBatchOperation& GetBatchOperation(EOperation operation);
// The operation a goods-list command opens; none for any other command.
std::optional<EOperation> FindOperationByCommand(int commandId);
// What the dialog reads of the selected goods: their descriptions only for an operation whose save writes
// the description (the only operations that read it). The others list thousands of goods without them, and
// the store refuses to write a description from a record read so.
EGoodsRead GoodsReadFor(EOperation operation);

}  // namespace batchedit
