#pragma once
// The goods editor's sale-properties tab: one value list per sale property of the goods' category in a
// tab control (the seller ticks the values the goods is offered in and names them where the category
// allows), and below it the SKU list, one row per combination of ticked values with its price, quantity
// and seller code (CSkuTableModel, goodseditor/SkuTable.h). The basic data page's quantity shows the sum
// of the SKU quantities and cannot be typed while there are SKU rows, except for an auction, whose sale
// properties cannot be edited at all.
//
// Save takes the ticked pairs and aliases into the goods' property blob, checks the required sale
// properties and the goods price against the SKU prices, and writes the SKU rows inside its one
// transaction (GoodsSave.h). Value pictures are not edited here yet: the stored ones stay as they are.
// UI thread of the logged-in member.

#include "app/core/GoodsSkuRecord.h"
#include "goodseditor/SkuTable.h"
#include "goodseditor/widgets/EditGoodsPage.h"

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class CEditGoodsBasicPage;
class CListCtrlExt;
class QLabel;
class QTabWidget;
class QTableWidgetItem;

// The values of one sale property: a check box per value and, where the category allows it, the
// seller's own name for the value.
class CEditGoodsStorageInfoPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 258;
    static constexpr int kValueListId = 1291;
    static constexpr int kNameColumn = 0;
    static constexpr int kAliasColumn = 1;

    CEditGoodsStorageInfoPage(SGoodsSkuRecord& record, const SSalePropertyItem& property, QWidget* parent);

    int32_t PropertyId() const { return m_property.PropertyId; }
    CListCtrlExt* ValueList() const { return m_values; }
    // The check boxes again from the model (after a standard product ticked values).
    void ShowSelection();

signals:
    // A value was ticked or unticked, or its name changed: the SKU rows are built again.
    void changed();

private:
    void Fill();
    void OnItemChanged(QTableWidgetItem* item);
    void OnAliasEdited();

    SGoodsSkuRecord& m_record;
    SSalePropertyItem m_property;
    CListCtrlExt* m_values = nullptr;
    bool m_checkable = true;
    bool m_filling = false;
};

class CEditGoodsStoragePage : public QWidget, public IEditGoodsPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 257;
    static constexpr int kTabId = 1131;
    static constexpr int kSkuListId = 1273;
    static constexpr int kNoSalePropertiesId = 1194;

    // Works with the editor's basic data page (not owned): its category, price, sale type and quantity.
    explicit CEditGoodsStoragePage(CEditGoodsBasicPage* basicPage, QWidget* parent = nullptr);
    ~CEditGoodsStoragePage() override;

    // ---- IEditGoodsPage ----
    QWidget* GetPageWidget() override { return this; }
    void LoadGoods(const SEditorGoods& goods) override;
    void StoreValues(SBasicPageValues& values) override;
    int32_t AppendChecks(const SGoodsRecord& record, int32_t n, QString& errors) override;
    void ApplyLanguage() override;

    // The sale properties of the basic page's category for the loaded goods, the SKU rows from them.
    void LoadSaleProperties();
    // A standard product's sale values: each property ticks exactly the values listed for it.
    void ApplySaleText(const QString& saleText);
    // An auction has no sale properties to edit.
    void SetSalePropertiesAllowed(bool allowed);
    bool SalePropertiesAllowed() const;

    QTabWidget* Tabs() const { return m_tabs; }
    CListCtrlExt* SkuList() const { return m_skuList; }
    QLabel* NoSalePropertiesLabel() const { return m_noSaleProperties; }
    const std::vector<CEditGoodsStorageInfoPage*>& InfoPages() const { return m_infoPages; }
    const CSkuTableModel& SkuTable() const { return m_table; }

private:
    void ApplyTexts();
    void ClearPages();
    void RebuildSkuRows(const QString& saleText = QString());
    void ShowSkuRows();
    void OnSkuCellEdited();
    void UpdateGoodsQuantity();

    CEditGoodsBasicPage* m_basicPage = nullptr;
    std::vector<SGoodsRecord> m_records;
    bool m_categoryChosen = false;  // the seller chose the category since the goods were loaded
    SGoodsSkuRecord m_record;
    CSkuTableModel m_table{m_record};
    std::vector<CEditGoodsStorageInfoPage*> m_infoPages;  // children of the tab control
    std::optional<QFont> m_font;

    QTabWidget* m_tabs = nullptr;
    CListCtrlExt* m_skuList = nullptr;
    QLabel* m_noSaleProperties = nullptr;
};
