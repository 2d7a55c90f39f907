#pragma once
// The goods editor's sale-properties tab: one value list per sale property of the goods' category in a
// tab control (the seller ticks the values the goods is offered in, names them where the category allows,
// and gives them pictures from a local file or the picture space where the category and the member's
// picture quota allow), and below it the SKU list, one row per combination of ticked values with its
// price, quantity and seller code (CSkuTableModel, goodseditor/SkuTable.h). The basic data page's
// quantity shows the sum of the SKU quantities and cannot be typed while there are SKU rows, except for
// an auction, whose sale properties cannot be edited at all. Each load also hands the category's
// description template (its feature desc_guide_c) to the description page.
//
// Save takes the ticked pairs and aliases into the goods' property blob, checks the required sale
// properties and the goods price against the SKU prices, and writes the value pictures and the SKU rows
// inside its one transaction (GoodsSave.h): new picture files are copied in before it, and files no row
// names any more are deleted only after it committed.
// UI thread of the logged-in member.

#include "app/core/GoodsSkuRecord.h"
#include "goodseditor/SkuTable.h"
#include "goodseditor/widgets/EditGoodsPage.h"

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CEditGoodsBasicPage;
class CEditGoodsDescPage;
class CListCtrlExt;
class CPictureEx;
class CPPToolTip;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidgetItem;

// The values of one sale property: a check box per value, where the category allows it the seller's own
// name for the value, and where pictures are allowed and the member's quota is above 0, the value's
// picture (a column telling which values have one, the picture of the selected value and its buttons).
class CEditGoodsStorageInfoPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 258;
    static constexpr int kValueListId = 1291;
    static constexpr int kPictureId = 1289;
    static constexpr int kLocalPictureId = 1275;
    static constexpr int kSpacePictureId = 1500;
    static constexpr int kDeletePictureId = 1274;
    static constexpr int kNameColumn = 0;
    static constexpr int kAliasColumn = 1;
    // What a click on the values of goods with sale values of their own making shows.
    static const QString kCustomValuesTip;

    // `pictureQuota`: how many values of the property may have a picture (the member's SkuPicCount).
    CEditGoodsStorageInfoPage(SGoodsSkuRecord& record, const SSalePropertyItem& property, int32_t pictureQuota,
                              QWidget* parent);
    ~CEditGoodsStorageInfoPage() override;

    int32_t PropertyId() const { return m_property.PropertyId; }
    CListCtrlExt* ValueList() const { return m_values; }
    // The check boxes again from the model (after a standard product ticked values).
    void ShowSelection();

    // ---- value pictures ----
    // Whether the page shows the picture column and buttons; the column's index, -1 without.
    bool PicturesShown() const { return m_pictureColumn >= 0; }
    int32_t PictureColumn() const { return m_pictureColumn; }
    // How many values of the property have a picture.
    int32_t PictureCount() const { return m_pictureCount; }
    CPictureEx* Picture() const { return m_picture; }
    QPushButton* LocalPictureButton() const { return m_local; }
    QPushButton* SpacePictureButton() const { return m_space; }
    QPushButton* DeletePictureButton() const { return m_delete; }
    // Selects a value's row and shows its picture.
    void SelectRow(int row);
    // The buttons: a local file through the file dialog, a picture of the picture space through its
    // dialog, the deletion after the seller confirmed it. A value without a picture gets one only while
    // the property's pictures are below the quota.
    void ChooseLocalPicture();
    void ChooseSpacePicture();
    void DeletePicture();
    // What the dialogs hand on, for the selected value. A local file over the member's SkuPicSize is
    // refused; a picture-space address must give a picture file (kept under its MD5). A picture that
    // cannot be shown is not taken. True when the value took the picture; it is then ticked.
    bool TakeLocalPicture(const QString& path);
    bool TakeSpacePicture(const QString& url);

signals:
    // A value was ticked or unticked, or its name or picture changed: the SKU rows are built again.
    void changed();

private:
    void Fill();
    void OnItemChanged(QTableWidgetItem* item);
    void OnAliasEdited();
    void OnCellClicked(int row, int column);
    int SelectedRow() const;
    int32_t ValueIdOf(int row) const;
    bool HasPicture(int32_t valueId) const;
    // The quota check before a value gets a picture: false, after telling the seller, when it is full.
    bool RoomForPicture(int row);
    // Shows the file; false, with the control emptied, when it cannot.
    bool ShowPictureFile(const QString& path);
    void ShowValuePicture();
    // The value took a picture: its cell, the count, the tick and the SKU rows.
    void PictureTaken(int row, bool hadPicture);
    void SetPictureCell(int row, bool hasPicture);

    SGoodsSkuRecord& m_record;
    SSalePropertyItem m_property;
    int32_t m_pictureQuota = 0;
    int32_t m_pictureCount = 0;
    int32_t m_pictureColumn = -1;
    CListCtrlExt* m_values = nullptr;
    QWidget* m_pictureBox = nullptr;
    CPictureEx* m_picture = nullptr;
    QPushButton* m_local = nullptr;
    QPushButton* m_space = nullptr;
    QPushButton* m_delete = nullptr;
    std::unique_ptr<CPPToolTip> m_tip;
    std::optional<QFont> m_font;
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
    // A value ticked or unticked, named or given a picture, a cell of the SKU list edited, a standard
    // product's values taken: the page's model changes only through these.
    bool HasUnsavedChanges() override { return m_edited; }
    void MarkUnchanged() override { m_edited = false; }

    // The sale properties of the basic page's category for the loaded goods, the SKU rows from them.
    void LoadSaleProperties();
    // A standard product's sale values: each property ticks exactly the values listed for it.
    void ApplySaleText(const QString& saleText);
    // An auction has no sale properties to edit.
    void SetSalePropertiesAllowed(bool allowed);
    bool SalePropertiesAllowed() const;
    // The description page that takes the category's template (not owned; may be null).
    void SetDescPage(CEditGoodsDescPage* descPage) { m_descPage = descPage; }

    QTabWidget* Tabs() const { return m_tabs; }
    CListCtrlExt* SkuList() const { return m_skuList; }
    QLabel* NoSalePropertiesLabel() const { return m_noSaleProperties; }
    const std::vector<CEditGoodsStorageInfoPage*>& InfoPages() const { return m_infoPages; }
    const CSkuTableModel& SkuTable() const { return m_table; }

private:
    void ApplyTexts();
    void ClearPages();
    void RebuildSkuRows(const QString& saleText = QString());
    // The rows of the goods as loaded, until the seller changes a tick.
    void ShowHeldSkuRows();
    void ShowSkuRows();
    // The pairs of the category's sale properties the loaded goods holds.
    QByteArray StoredSalePairs() const;
    void OnSkuCellEdited();
    void UpdateGoodsQuantity();

    CEditGoodsBasicPage* m_basicPage = nullptr;
    CEditGoodsDescPage* m_descPage = nullptr;
    std::vector<SGoodsRecord> m_records;
    bool m_categoryChosen = false;  // the seller chose the category since the goods were loaded
    bool m_edited = false;          // the seller changed the sale values or SKUs since MarkUnchanged
    bool m_touched = false;         // the seller changed the sale values or SKUs since the goods were loaded
    SGoodsSkuRecord m_record;
    CSkuTableModel m_table{m_record};
    std::vector<CEditGoodsStorageInfoPage*> m_infoPages;  // children of the tab control
    std::optional<QFont> m_font;

    QTabWidget* m_tabs = nullptr;
    CListCtrlExt* m_skuList = nullptr;
    QLabel* m_noSaleProperties = nullptr;
    // Why the goods' sale properties could not be read at the last load (empty when they were): the label
    // shows it, and Save is refused with it before anything is written.
    QString m_loadFailure;
};
