#pragma once
// The texts of a waybill page: the 26 labels of a template filled from the sender, the print date and the
// trades of one page (one trade, or the trades of one merged buyer), and the goods text that lists the
// order lines of all of them.
//
// Pure functions over values; any thread may call them.

#include "common/DateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CMainLanguage;
class COrderInfo;
class CTradeInfo;
class CUserConfig;

// The labels of a template, by index.
inline constexpr int kWaybillLabelCount = 26;
inline constexpr int kGoodsLabel = 23;
inline constexpr int kSellerMemoLabel = 24;
inline constexpr int kBuyerMessageLabel = 25;

// The parts of an order line the goods label shows, as bits of its Show value.
inline constexpr uint8_t kGoodsTitleBit = 0x01;
inline constexpr uint8_t kGoodsShortNameBit = 0x02;
inline constexpr uint8_t kGoodsCodeBit = 0x04;
inline constexpr uint8_t kGoodsPropertiesBit = 0x08;
inline constexpr uint8_t kGoodsQuantityBit = 0x10;

// The sender's texts as the labels print them.
struct SWaybillSender {
    QString Name;
    QString Phone;
    QString Mobile;
    QString Company;
    QString FullAddress;
    QString Zip;
    QString StartAddress;
    QString Custom1;
    QString Custom2;
    QString Custom3;
};
SWaybillSender WaybillSenderOf(const CUserConfig& config);

// How the trade order page sorts its order lines, which the goods text follows: the column (0 title,
// 1 short name, 2 merchant code, 3 properties, 4 price, 5 quantity, 6 discount, 7 refund status; any
// other value keeps the stored order) and the direction (1 ascending).
struct SOrderSort {
    int Key = -1;
    int Direction = 0;
};

// Whether `a` goes before `b` in that sort. The key texts are compared without regard to letter case,
// numbers as their texts (so 10.00 sorts before 9.00).
bool OrderGoesBefore(const COrderInfo& a, const COrderInfo& b, SOrderSort sort);

// The goods text of a page: per shown order line the parts the Show bits choose, joined by "/", one line
// each, then the total quantity in `totalFormat` ("总计:%d件") after the last trade when the quantity bit
// is set. Lines of closed orders (status 60) and refunded ones (refund status 50) are left out. Show 0
// gives lines without parts.
QString ComposeGoodsText(const std::vector<CTradeInfo>& trades, uint8_t show, SOrderSort sort,
                         const QString& totalFormat, const QString& builtInTotalFormat);

// The 26 label texts of a page in label order. Sender labels come from the sender, receiver and trade
// labels from the first trade; goods, seller memos and buyer messages gather every trade. No trade gives
// the sender's labels only.
QStringList ComposeWaybillTexts(const SWaybillSender& sender, CTime printDate, const std::vector<CTradeInfo>& trades,
                                uint8_t goodsShow, SOrderSort sort, const CMainLanguage& catalogue);
