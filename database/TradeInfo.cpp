/*
 * Turns the marketplace's status and shipping texts into the integer codes that trades and order
 * lines carry. Each kind of text has its own constant table, and one shared search walks the table
 * and falls back to a code chosen by the caller. ApplyShippingType builds on the shipping lookup
 * and writes its result into a trade.
 */
#include "database/TradeInfo.h"

namespace {

struct SCodeText {
    const char16_t* Text;
    int32_t Code;
};

// Compares the whole text with each entry in turn: "Express" gives 2, while " express" with a
// leading blank matches nothing and gives otherwise. N is deduced from the table, so a new entry
// needs no count.
template <size_t N>
int32_t CodeOf(const QString& text, const SCodeText (&table)[N], int32_t otherwise) {
    for (const SCodeText& entry : table) {
        if (text.compare(QString::fromUtf16(entry.Text), Qt::CaseInsensitive) == 0)
            return entry.Code;
    }
    return otherwise;
}

// The text OTHER has a code of its own, 71, distinct from the -1 of an unlisted text.
const SCodeText kTradeStatusTexts[] = {
    {u"WAIT_BUYER_PAY", trade_status::kWaitBuyerPay},
    {u"WAIT_SELLER_SEND_GOODS", trade_status::kWaitSellerSendGoods},
    {u"WAIT_BUYER_CONFIRM_GOODS", trade_status::kWaitBuyerConfirmGoods},
    {u"TRADE_FINISHED", trade_status::kTradeFinished},
    {u"TRADE_CLOSED", trade_status::kTradeClosed},
    {u"TRADE_CLOSED_BY_ZANVEL", trade_status::kTradeClosedByZanvel},
    {u"TRADE_NO_CREATE_PAY", trade_status::kTradeNoCreatePay},
    {u"OTHER", trade_status::kOther},
};

const SCodeText kRefundStatusTexts[] = {
    {u"WAIT_SELLER_AGREE", refund_status::kWaitSellerAgree},
    {u"WAIT_BUYER_RETURN_GOODS", refund_status::kWaitBuyerReturnGoods},
    {u"WAIT_SELLER_CONFIRM_GOODS", refund_status::kWaitSellerConfirmGoods},
    {u"CLOSED", refund_status::kClosed},
    {u"SUCCESS", refund_status::kSuccess},
    {u"SELLER_REFUSE_BUYER", refund_status::kSellerRefuseBuyer},
    {u"NO_REFUND", refund_status::kNoRefund},
};

const SCodeText kShippingTexts[] = {
    {u"post", shipping_type::kPost},       {u"express", shipping_type::kExpress}, {u"ems", shipping_type::kEms},
    {u"virtual", shipping_type::kVirtual}, {u"free", shipping_type::kFree},
};

}  // namespace

int32_t ZopTradeStatusToCode(const QString& text) { return CodeOf(text, kTradeStatusTexts, trade_status::kUnknown); }

int32_t ZopRefundStatusToCode(const QString& text) { return CodeOf(text, kRefundStatusTexts, refund_status::kUnknown); }

int32_t ZopShippingTypeToCode(const QString& text) { return CodeOf(text, kShippingTexts, shipping_type::kOther); }

// The company is overwritten only for virtual goods; with any other code company_name and
// company_code keep what they held.
void ApplyShippingType(const QString& text, CTradeInfo& trade) {
    trade.shipping = ZopShippingTypeToCode(text);
    if (trade.shipping == shipping_type::kVirtual) {
        trade.company_name = QString::fromUtf16(kNoLogisticsCompanyName);
        trade.company_code = QString::fromUtf16(kNoLogisticsCompanyCode);
    }
}
