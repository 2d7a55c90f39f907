// The product server's pushes: a short Chinese label of the push's status in the main window's status
// bar. The product-server framework calls the handler on its own thread, one push at a time.

#include "Network/NetworkController.h"

#include "Network/MainWindowStatus.h"
#include "Network/ZopLogText.h"
#include "Network/ZopNotifyLog.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace {

// The table is built on the first call and afterwards handed out by reference. The language makes
// the first initialisation of a local static thread-safe, and the map is only read from then on,
// so looking up a label needs no lock on whichever thread the push arrives.
const QHash<QString, QString>& StatusLabels() {
    static const QHash<QString, QString> labels = [] {
        // Each row pairs a status name with its label. The lookup compares names exactly, case and
        // spelling included, so a row whose name is altered no longer matches the status it was
        // written for.
        static const char16_t* const entries[][2] = {
            {u"TradeConfirmPaid", u"确认付款"},
            {u"TradeCreate", u"购买宝贝"},
            {u"TradeEnableOrder", u"设置订单状态为可用"},
            {u"TradePaid", u"完成付款"},
            {u"TradeRefunded", u"全额退款成功"},
            {u"TradeShipAndConfirmPay", u"确认收货"},
            {u"TradeShipped", u"发货"},
            {u"TradeCloseAndModifyDetailOrder", u"关闭子订单"},
            {u"TradeCreateSuccess", u"创建交易成功"},
            {u"TradeDelayComfirmpaidSuccess", u"延长超时时间"},
            {u"TradeEnableOrderSuccess", u"设置订单为可用状态"},
            {u"TradeModifyFeeSuccess", u"修改交易费用"},
            {u"TradePaidSuccess", u"支付成功"},
            {u"TradePartlyConfirm", u"子订单打款成功"},
            {u"TradePartlyRefund", u"子订单退款成功"},
            {u"TradeShippedSuccess", u"发货完成"},
            {u"TradeClose", u"交易关闭"},
            {u"TradeSuccess", u"交易成功"},
            {u"TradeTimeoutRemind", u"子订单超时提醒"},
            {u"RefundSuccess", u"退款成功"},
            {u"RefundClose", u"退款关闭"},
            {u"RefundCreated", u"买家申请退款，退款创建成功"},
            {u"RefundSellerAgreeAgreement", u"卖家同意退款协议"},
            {u"RefundSellerRefuseAgreement", u"卖家拒绝退款协议"},
            {u"RefundBuyerModifiedAgreement", u"买家修改退款协议"},
            {u"RefundBuyerReturnGoods", u"买家退货给卖家"},
            {u"RefundCreateMessage", u"发表留言"},
            {u"RefundBlockMessage", u"屏蔽留言"},
            {u"RefundNeedStaffInter", u"需要客服介入，停止退款超时"},
            {u"StaffTakeRefundTask", u"客服申领退款任务"},
            {u"StaffFinishFirstReview", u"客服初审完成"},
            {u"StaffModifyGoodsStatusToBuyerReceiveGoods", u"客服修改货物状态为买家已经收到货"},
            {u"StaffModifyGoodsStatusToBuyerReturnGoods", u"客服修改货物状态为买家已经退货"},
            {u"StaffAdminCheckedFail", u"客服复审失败"},
            {u"StaffCloseRefund", u"客服关闭退款操作"},
            {u"StaffPunish", u"客服处罚"},
            {u"RefundTimeoutRemind", u"退款超时"},
            {u"TradeRated", u"评价状态已修改"},
            {u"TradeMemoModified", u"买卖家交易备注修改"},
            {u"ItemAdd", u"卖家新发布商品(包括发布到仓库中)"},
            {u"ItemUpdate", u"卖家编辑商品"},
            {u"ItemUpshelf", u"卖家手动从仓库中上架"},
            {u"ItemDownshelf", u"卖家手动下架"},
            {u"ItemDelete", u"卖家手动删除"},
            {u"ItemDiscountOrInvoiceOrWarrantyOrFreightPayerUpdate", u"编辑折扣、发票、保修、闪电发货、谁承担运费等"},
            {u"ItemEditByStaff", u"客服编辑商品但不改变状态"},
            {u"ItemPunishDownshelfByStaff", u"客服下架"},
            {u"ItemPunishDeleteByStaff", u"客服删除"},
            {u"ItemRecommend", u"卖家橱窗推荐商品"},
            {u"ItemUnRecommend", u"卖家取消橱窗推荐商品"},
        };
        // The size of the whole array divided by the size of one row is the number of rows: with
        // 8-byte pointers, 800 / 16 = 50. Adding or removing a row stops the build until this
        // number is changed too.
        static_assert(sizeof entries / sizeof entries[0] == 50, "50 push statuses have a label");
        QHash<QString, QString> map;
        // Inserting a name that is already there replaces its label, so of two rows with the same
        // name the later one would win, and the row count above would not notice it.
        for (const auto& entry : entries)
            map.insert(QString::fromUtf16(entry[0]), QString::fromUtf16(entry[1]));
        return map;
    }();
    return labels;
}

}  // namespace

// The name doubles as the default of the lookup: "TradePaid" gives its Chinese label, a status
// without a row is shown under its own name, and an empty name gives an empty label.
QString CNetworkController::ZopNotifyLabel(const QString& statusName) {
    return StatusLabels().value(statusName, statusName);
}

void CNetworkController::OnZopNotify(const QString& text) {
    // The push's "obj_status"; empty for a text that is not such an object (the disconnection text).
    QString statusName;
    ZopJsonValue root;
    // A text that cannot be read skips the lookup and is still handled to the end: the label is
    // then empty, the log line starts with " : " and the status bar receives an empty text.
    if (ReadZopJson(text, root))
        ZopJsonConverter::GetString(root, "obj_status", statusName);
    const QString display = ZopNotifyLabel(statusName);
    // Pushes carry buyers' trade data: the log keeps the push's shape, not the persons in it.
    WriteZopNotifyLog(display + QStringLiteral(" : ") + ZopAnswerTextForLog(text));
    SendMainWindowStatusText(display);
}
