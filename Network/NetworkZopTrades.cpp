// Trades and consignments: one trade in full, the trades changed in a time window page by page, the
// consignment (cash on delivery or ordinary), the seller's rating, and the logistics companies.

#include "Network/NetworkController.h"

#include "common/NetworkCfg.h"

namespace {

using HttpTexts = error_msgs_detail::SHttpController;

// Used both as the page size sent and as the divisor for the number of pages. The two must stay
// equal, or the download would stop early or ask for pages that do not exist.
constexpr int32_t kTradePageSize = 50;
// Sends of one trade page whose answer is not a success, the first included.
constexpr int kTradePageSends = 3;

// The trade's field list exactly as the marketplace has always been sent it, tabs and blanks included.
const QString& TradeFullInfoFields() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The language makes this first initialisation happen once even when several
    // threads arrive together.
    static const QString fields = [] {
        // Both separators begin with the comma that joins one group of names to the next; they
        // differ in the blank that follows it. Leaving one out would run two field names together.
        const QString wide = QStringLiteral(", \t\t\t\t\t\t   ");
        const QString tabbed = QStringLiteral(",\t\t\t\t\t\t   ");
        return QStringLiteral("tid, title, created, pay_time, consign_time, end_time, modified") + wide +
               QStringLiteral(
                   "type, num, point_fee, cod_fee, payment, status, seller_rate, post_fee, buyer_nick, "
                   "buyer_message, seller_memo") +
               wide +
               QStringLiteral(
                   "fundra_no, total_fee, buyer_fundra_no, buyer_email, receiver_name, receiver_state, "
                   "receiver_city") +
               wide +
               QStringLiteral(
                   "receiver_district, receiver_address, receiver_zip, receiver_mobile, receiver_phone, "
                   "shipping_type, invoice_name") +
               tabbed +
               QStringLiteral(
                   "orders.title, orders.price, orders.num, orders.iid, orders.status, "
                   "orders.refund_status, orders.oid, orders.total_fee") +
               wide +
               QStringLiteral(
                   "orders.payment, orders.discount_fee, orders.adjust_fee, orders.sku_properties_name, "
                   "orders.outer_iid, orders.num_iid,orders.outer_sku_id") +
               tabbed + QStringLiteral("promotion_details");
    }();
    return fields;
}

// Case does not matter, so "COD" and "cod" are the same, but blanks are not trimmed: "cod " or an
// empty type counts as an ordinary consignment.
bool IsCashOnDelivery(const QString& orderType) {
    return orderType.compare(QStringLiteral("cod"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Requests one trade by its tid, which stays text throughout and is not checked here. The long
// field list is shared through TradeFullInfoFields instead of being rebuilt for each trade.
void CNetworkController::GetTradeFullInfo(const QString& tid, ZopTrade& trade, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPTradeFullinfoGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"), TradeFullInfoFields());
            params.Set(QStringLiteral("tid"), tid);
        },
        QStringLiteral("HTTPCTLERR_DOWNLOAD_A_TRADE_FULL_INFORMATION"), &HttpTexts::GetATradeFullinfo);
    m_converter.ParseTradeFullInfo(answer, trade, code, message);
}

// Pages run from 1 upwards, and their trades gather in the one vector. If a later page fails, the
// method returns with that failure's code while trades from earlier pages may already be in the
// vector, so the caller must look at code before taking the list as complete.
void CNetworkController::GetTradesSoldIncrement(const QString& startModified, const QString& endModified,
                                                std::vector<ZopTrade>& trades, QString& code, QString& message) {
    // Copied once before the loop, so the pages of one download go to the same marketplace method.
    const QString method = GetNetworkCfg()->ZOPServer.ZOPTradesSoldIncrementGet;
    // One is a provisional value that lets the loop reach page 1, whose answer then gives the real
    // count.
    int32_t pageCount = 1;
    for (int32_t pageNo = 1; pageNo <= pageCount; ++pageNo) {
        SZopRequest request;
        // Built outside the send loop, so a repeated send uses the same request object as the
        // first.
        BuildZopRequest(
            method,
            [&](ZopParamMap& params) {
                // "num" and "orders.num": the summary carries the trade's number of items.
                params.Set(QStringLiteral("fields"),
                           QStringLiteral("tid, type, consign_time, end_time, modified, status, seller_rate, num, "
                                          "orders.oid, orders.refund_status, orders.outer_iid, orders.num_iid, "
                                          "orders.num"));
                params.Set(QStringLiteral("start_modified"), startModified);
                params.Set(QStringLiteral("end_modified"), endModified);
                params.Set(QStringLiteral("page_no"), pageNo);
                params.Set(QStringLiteral("page_size"), kTradePageSize);
            },
            request);
        // Taken before the first send of the page, so that the check at the end sees the growth
        // from this page alone, even if the vector already held trades.
        const size_t before = trades.size();
        int32_t pageTotal = 0;
        // Has no end condition of its own: it is left by a success or by the return after the
        // third send. The loop itself puts no wait between sends.
        for (int send = 1;; ++send) {
            const QString answer = SendBuiltZopRequest(request, QStringLiteral("HTTPCTLERR_DOWNLOAD_TRADES"),
                                                       &HttpTexts::IncrementDownloadTrades);
            m_converter.ParseTradesSoldIncrement(answer, trades, pageTotal, code, message);
            if (code == ZopJsonConverter::kSuccessCode)
                break;
            // The last answer's code and message are still in the output arguments, so the caller
            // sees why the page was given up.
            if (send == kTradePageSends)
                return;
        }
        // The count is fixed by the first page, and totals in later answers do not change it. It
        // is rounded up: 120 trades give 120 / 50 = 2 and a remainder of 20, so 3 pages; 100
        // trades give exactly 2.
        if (pageNo == 1)
            pageCount = pageTotal / kTradePageSize + (pageTotal % kTradePageSize != 0 ? 1 : 0);
        // A page without trades ends the download whatever total was claimed (see the goods list).
        if (trades.size() == before)
            return;
    }
}

// The order type decides which arguments count. Cash on delivery uses the fetcher and ignores
// outSid and the sender's memo; an ordinary consignment does the reverse. The sender's name, area,
// address and numbers go out in both cases.
void CNetworkController::SendDelivery(const QString& tid, const QString& outSid, const QString& orderType,
                                      const QString& companyCode, const DeliverySenderRecord& sender,
                                      const DeliveryFetcherRecord& fetcher, bool& success, QString& code,
                                      QString& message) {
    // Decided once, because the marketplace method, the parameters and the parser must all follow
    // the same choice.
    const bool cashOnDelivery = IsCashOnDelivery(orderType);
    // Holding the configuration in a local keeps the chosen method name alive while the request is
    // made.
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const QString answer = SendZopRequest(
        cashOnDelivery ? cfg->ZOPServer.ZOPCodSend : cfg->ZOPServer.ZOPDeliverySend,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("tid"), tid);
            params.Set(QStringLiteral("order_type"), orderType);
            params.Set(QStringLiteral("company_code"), companyCode);
            params.Set(QStringLiteral("seller_name"), sender.name);
            params.Set(QStringLiteral("seller_area_id"), sender.areaId);
            params.Set(QStringLiteral("seller_address"), sender.address);
            params.Set(QStringLiteral("seller_zip"), sender.zip);
            params.Set(QStringLiteral("seller_phone"), sender.phone);
            params.Set(QStringLiteral("seller_mobile"), sender.mobile);
            if (cashOnDelivery) {
                params.Set(QStringLiteral("fetcher_name"), fetcher.name);
                params.Set(QStringLiteral("fetcher_area_id"), fetcher.areaId);
                params.Set(QStringLiteral("fetcher_address"), fetcher.address);
                params.Set(QStringLiteral("fetcher_zip"), fetcher.zip);
                params.Set(QStringLiteral("fetcher_phone"), fetcher.phone);
                params.Set(QStringLiteral("fetcher_mobile"), fetcher.mobile);
            } else {
                params.Set(QStringLiteral("out_sid"), outSid);
                params.Set(QStringLiteral("memo"), sender.memo);
            }
        },
        QStringLiteral("HTTPCTLERR_ADD_SENDDELIVERY"), &HttpTexts::SendDelivery);
    // The two marketplace methods have a parser each, so the answer must go to the one that
    // matches the method called above.
    if (cashOnDelivery)
        m_converter.ParseDeliveryCodSend(answer, success, code, message);
    else
        m_converter.ParseDeliverySend(answer, success, code, message);
}

// The caller chooses only the text. The rating itself is fixed: good, not anonymous and given in
// the seller's role, with "false" sent as text.
void CNetworkController::AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code,
                                      QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPTraderateAdd,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("tid"), tid);
            params.Set(QStringLiteral("content"), content);
            params.Set(QStringLiteral("result"), QStringLiteral("good"));
            params.Set(QStringLiteral("anony"), QStringLiteral("false"));
            params.Set(QStringLiteral("role"), QStringLiteral("seller"));
        },
        QStringLiteral("HTTPCTLERR_ADD_TRADERATE"), &HttpTexts::AddTraderate);
    m_converter.ParseTradeRateAdd(answer, created, code, message);
}

void CNetworkController::GetLogisticsCompanies(std::vector<ZopLogisticsCompanyRecord>& companies, QString& code,
                                               QString& message) {
    const QString method = GetNetworkCfg()->ZOPServer.ZOPLogisticcompaniesGet;
    // The recommended companies first; the others only after the marketplace has answered the first.
    for (const bool recommended : {true, false}) {
        // Both answers are parsed into the same vector, so the result holds both groups only as
        // long as the parser adds to the list and does not replace it.
        const QString answer = SendZopRequest(
            method,
            [&](ZopParamMap& params) {
                params.Set(QStringLiteral("fields"), QStringLiteral("id, code, name"));
                params.Set(QStringLiteral("is_recommended"), recommended);
            },
            QStringLiteral("HTTPCTLERR_GET_LOGISTICCOMPANIES"), &HttpTexts::GetLogisticcompanies);
        m_converter.ParseLogisticsCompanies(answer, companies, code, message);
        // A failure of the second request also ends here, so code can report a failure although
        // the recommended companies were read.
        if (code != ZopJsonConverter::kSuccessCode)
            return;
    }
}
