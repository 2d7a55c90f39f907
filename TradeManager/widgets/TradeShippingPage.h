#pragma once
// The trade manager's shipping page: the logistics company, waybill number and receiver of the selected
// trade, which the seller edits and saves, or fetches again from the marketplace. Cash-on-delivery trades
// and the no-logistics company take no waybill number; a virtual-goods trade cannot be edited at all.
// UI thread only. A busy store ends a step in the catalogue's message (the edits stay on screen); other store
// failures raise CXException from the handlers.

#include "common/widgets/PropertyPageScrollable.h"
#include "database/TradeInfo.h"

#include <QFont>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class CRegionTable;
class CTradeDB;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CTradeShippingPage : public CPropertyPageScrollable {
    Q_OBJECT

public:
    static constexpr int kDialogId = 267;
    static constexpr int kCompanyId = 1235;
    static constexpr int kWaybillId = 1309;
    static constexpr int kNameId = 1300;
    static constexpr int kZipId = 1301;
    static constexpr int kMobileId = 1302;
    static constexpr int kPhoneId = 1303;
    static constexpr int kStateId = 1312;
    static constexpr int kCityId = 1313;
    static constexpr int kDistrictId = 1315;
    static constexpr int kAddressId = 1307;
    static constexpr int kCompanyNameId = 1489;
    static constexpr int kUser1Id = 1308;
    static constexpr int kUser2Id = 1310;
    static constexpr int kNoteId = 1311;
    static constexpr int kInvoiceId = 1619;
    static constexpr int kBuyerMessageId = 1304;
    static constexpr int kSellerMemoId = 1299;
    static constexpr int kSaveId = 1364;
    static constexpr int kRedownloadId = 1617;

    CTradeShippingPage(CTradeDB& store, const CRegionTable& regions, QWidget* parent = nullptr);

    void ShowTrade(int64_t rowId, const CTradeInfo& trade);
    // Disables the editable controls and empties every box; the trade on show stays remembered.
    void ClearFields();
    // Empties the page and forgets its trade: nothing can be saved or fetched again until a trade is shown.
    void ClearTrade();
    // Reads the store's company list again.
    void FillCompanies();

    QComboBox* Company() const { return m_company; }
    QLineEdit* Edit(int id) const { return m_edits.at(id); }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* RedownloadButton() const { return m_redownload; }
    QString ReadOnlyText(int id) const;

    void Save();
    void Redownload();

signals:
    // The trade's stored columns changed: the lists show them anew.
    void tradeSaved();
    // A line for the manager's status line.
    void statusText(const QString& text);
    // A re-downloaded trade was stored: the current list is read again.
    void tradeReloaded();

private:
    void SetEditable(bool enabled);
    void SelectCompanyByCode(const QString& code);
    void OnCompanyChanged();

    CTradeDB& m_store;
    const CRegionTable& m_regions;
    QComboBox* m_company = nullptr;
    std::map<int, QLineEdit*> m_edits;
    QLineEdit* m_invoice = nullptr;
    QPlainTextEdit* m_buyerMessage = nullptr;
    QPlainTextEdit* m_sellerMemo = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_redownload = nullptr;
    std::vector<LogisticsCompanyRecord> m_companies;
    CTradeInfo m_trade;
    int64_t m_rowId = -1;
    std::optional<QFont> m_font;
};
