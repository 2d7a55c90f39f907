#pragma once
// The command ids of the goods list's own commands (its context menu and keys) and the tables of its
// batch-edit and attribute commands, shared by the list, the main menu that shows the same popup, and
// their tests.

#include <cstdint>

namespace goodslist {

inline constexpr int kBlankTemplateCmd = 35000;
inline constexpr int kLastTemplateCmd = 44999;
inline constexpr int kCopyCmd = 32890;
inline constexpr int kCopyKeyCmd = 57634;
inline constexpr int kCutCmd = 32891;
inline constexpr int kCutKeyCmd = 57635;
inline constexpr int kPasteCmd = 32889;
inline constexpr int kPasteKeyCmd = 57637;
inline constexpr int kDeleteCmd = 32845;
// The main menu's "delete" of the edit menu.
inline constexpr int kEditClearCmd = 57632;
inline constexpr int kSelectAllCmd = 57642;
inline constexpr int kCheckCmd = 33018;
inline constexpr int kUncheckCmd = 33019;
inline constexpr int kToggleCheckCmd = 33020;
inline constexpr int kClearChecksCmd = 33021;
inline constexpr int kOpenItemPageCmd = 33119;
inline constexpr int kCopyItemLinkCmd = 33120;
inline constexpr int kImportDatabaseCmd = 32970;
inline constexpr int kExportCsvCmd = 32955;
inline constexpr int kImportCsvCmd = 32956;
inline constexpr int kImportCsvOverCmd = 33116;
inline constexpr int kUpdateSelectedCmd = 33153;
inline constexpr int kPictureMoveCmd = 33097;

// The batch editor's commands and the page each opens first.
struct SBatchEditCommand {
    int Id;
    const char16_t* Caption;
    int Page;
};
inline constexpr SBatchEditCommand kBatchEditCommands[] = {
    {32925, u"名称(&N)...", 0},
    {32926, u"价格(&P)...", 1},
    {32929, u"类目(&C)...", 2},
    {33146, u"属性(&G)...", 3},
    {32934, u"图片(&I)...", 4},
    {32933, u"新旧程度(&X)...", 5},
    {32942, u"立即/定时/进仓库(&A)...", 6},
    {32931, u"地区(&D)...", 7},
    {32943, u"运费承担(&F)...", 8},
    {32935, u"出售方式(&M)...", 9},
    {32944, u"店铺内类目(&S)...", 10},
    {33034, u"宝贝数量(&U)...", 11},
    {32937, u"有效期(&Y)...", 12},
    {32966, u"EMS邮费(&E)...", 13},
    {32965, u"快递邮费(&K)...", 14},
    {32967, u"平邮邮费(&O)...", 15},
    {33064, u"邮费模版(&L)", 16},
    {33008, u"宝贝描述(&R)...", 17},
    {33011, u"拍卖加价幅度(&B)...", 18},
    {33086, u"返点比例(&J)...", 19},
    {33088, u"商家编码(&Z)...", 20},
    {33151, u"代充类型(&H)...", 21},
};
// The rebate page needs a mall seller or the shop service for it.
inline constexpr int kRebateBatchCmd = 33086;

// The attribute commands: each writes one column of the selected goods. Those without a caption have no
// menu item.
struct SAttributeCommand {
    int Id;
    const char16_t* Caption;
    const char* Column;
    int64_t Value;
};
inline constexpr SAttributeCommand kAttributeCommands[] = {
    {32946, u"有发票", "HaveInvoice", 1},
    {32992, u"无发票", "HaveInvoice", 0},
    {32947, u"有保修", "HaveGuarantee", 1},
    {32993, u"无保修", "HaveGuarantee", 0},
    {32948, u"支持闪电发货", "HaveFastDeliver", 1},
    {33000, u"不支持闪电发货", "HaveFastDeliver", 0},
    {32994, u"自动重发", "AutoRepost", 1},
    {32995, u"不使用自动重发", "AutoRepost", 0},
    {32996, u"推荐", "InShopWindow", 1},
    {32997, u"不推荐", "InShopWindow", 0},
    {33047, u"参与会员打折", "Rebate", 1},
    {33048, u"不参与会员打折", "Rebate", 0},
    {32998, nullptr, "ApproveStatus", -2},
    {32999, nullptr, "ApproveStatus", 0},
};
inline constexpr int kFastDeliverOnCmd = 32948;
inline constexpr int kFastDeliverOffCmd = 33000;
inline constexpr int kNotInShopWindowCmd = 32997;

// The batch-edit popup's caption in the main menu and in the list's context menu, and its popup of the
// attribute commands.
inline constexpr const char16_t* kBatchEditMenuCaption = u"批量编辑宝贝(&B)";
inline constexpr const char16_t* kBatchEditPopupCaption = u"批量编辑(&B)";
inline constexpr const char16_t* kOtherAttributesCaption = u"其它(&Q)";

const SBatchEditCommand* FindBatchEditCommand(int id);
const SAttributeCommand* FindAttributeCommand(int id);

}  // namespace goodslist
