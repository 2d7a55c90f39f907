/*
 * Holds the constant table behind the batch operations and answers lookups in it. An operation
 * reaches its row directly by its enum value, while a command id is searched for row by row. What
 * the dialog must read of the goods is derived from the columns a row lists, so the table stays
 * the one place to edit.
 */
#include "batchedit/BatchOperations.h"

namespace batchedit {

namespace {

using enum EOperation;
using enum EKeptGoods;

// Rows must stand in the order of the EOperation values, because GetBatchOperation uses the value
// as index: Pictures is 4 and so is the fifth row. Raising kOperationCount without adding a row
// still compiles, but leaves a zeroed row at the end. EShownValue stays qualified because it
// shares names such as Title with EOperation.
constexpr std::array<SBatchOperation, kOperationCount> kOperations = {{
    {Title, 32925, {u"Title"}, u"TxtDescr_PageTitle_Name", All, EShownValue::Title},
    {Price, 32926, {u"Price"}, u"TxtDescr_PageTitle_Price", WithoutSkuRows, EShownValue::Money},
    {Category,
     32929,
     {u"CategoryId", u"Properties", u"InputPropIds", u"InputPropStr"},
     u"",
     OfFirstGoodsCategory,
     EShownValue::CategoryPath},
    {Properties,
     33146,
     {u"Properties", u"InputPropIds", u"InputPropStr", u"Description"},
     u"",
     OfFirstGoodsCategory,
     EShownValue::CategoryPath},
    {Pictures, 32934, {u"ImgStatus"}, u"", All, EShownValue::None},
    {StuffStatus, 32933, {u"StuffStatus"}, u"TxtDescr_PageTitle_StuffState", All, EShownValue::StuffStatus},
    {Release, 32942, {u"StartDate", u"ApproveStatus"}, u"", All, EShownValue::Release},
    {Location, 32931, {u"Prov", u"City"}, u"", All, EShownValue::City},
    {ShippingPayer,
     32943,
     {u"ShippingOption", u"PostPageId"},
     u"TxtDescr_PageTitle_PostFeeBear",
     All,
     EShownValue::ShippingPayer},
    {AuctionType, 32935, {u"AuctionType"}, u"TxtDescr_PageTitle_SaleType", All, EShownValue::AuctionType},
    {ShopCategories, 32944, {u"ShopCategoryIds"}, u"", All, EShownValue::ShopCategoryNames},
    {Quantity, 33034, {u"Quantity"}, u"", WithoutSkuRows, EShownValue::Integer},
    {Duration, 32937, {u"Duration"}, u"TxtDescr_PageTitle_Durtion", All, EShownValue::Days},
    {EmsFee, 32966, {u"EMSPostFee"}, u"TxtDescr_PageTitle_EMSFee", NotAuction, EShownValue::Money},
    {ExpressFee, 32965, {u"FastPostFee"}, u"TxtDescr_PageTitle_FastFee", NotAuction, EShownValue::Money},
    {OrdinaryPostFee, 32967, {u"OrdinaryPostFee"}, u"TxtDescr_PageTitle_OrdinaryFee", NotAuction, EShownValue::Money},
    {PostageTemplate, 33064, {u"PostPageId"}, u"", NotAuction, EShownValue::PostageTemplateName},
    {Description, 33008, {u"Description"}, u"", All, EShownValue::None},
    {Increment, 33011, {u"Increment"}, u"TxtDescr_PageTitle_Increment", All, EShownValue::Money},
    {ActionPoint,
     33086,
     {u"Action_Point"},
     u"TxtDescr_PageTitle_ActionPoint",
     ActionPointCategories,
     EShownValue::Integer},
    {SellerCode, 33088, {u"SellerCode"}, u"TxtDescr_PageTitle_SellerCode", All, EShownValue::SellerCode},
    {AutoFill, 33151, {u"AutoFill"}, u"TxtDescr_PageTitle_AutoFill", AutoFillCategories, EShownValue::AutoFill},
}};

}  // namespace

const std::array<SBatchOperation, kOperationCount>& BatchOperations() { return kOperations; }

// The index is not checked, so pass only declared EOperation values.
const SBatchOperation& GetBatchOperation(EOperation operation) { return kOperations[static_cast<size_t>(operation)]; }

// Command ids do not follow the row order, hence the scan: 32934 gives Pictures, an id in no row
// gives nullopt. Ids must stay unique, as the first match wins.
std::optional<EOperation> FindOperationByCommand(int commandId) {
    for (const SBatchOperation& entry : kOperations)
        if (entry.CommandId == commandId)
            return entry.Operation;
    return std::nullopt;
}

EGoodsRead GoodsReadFor(EOperation operation) {
    // Properties qualifies as well as Description, since its row lists that column fourth; Price,
    // with no such column, reads goods without descriptions.
    for (const std::u16string_view column : GetBatchOperation(operation).Columns)
        if (column == u"Description")
            return EGoodsRead::Whole;
    return EGoodsRead::WithoutDescription;
}

}  // namespace batchedit
