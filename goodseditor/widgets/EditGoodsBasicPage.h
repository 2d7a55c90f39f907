#pragma once
// The goods editor's first page: title, category, shop category, seller code, condition, quantity,
// auction type and prices, postage, validity, points, start time, recharge type, the check boxes and the
// small tab control for the pictures and the video. It shows the goods the editor loaded; with several it
// shows the values they share and leaves the others empty, painted in the GUI setting DiffBkColor with an
// italic font ("differing"). A differing or unselected control keeps the stored value at Save; one the
// seller edits stops differing.
//
// The category-property editor (CPropertyBizWnd) fills the frame below the category; what it edits goes
// into Save's values only while it shows the goods' own properties. The picture and video pages have
// their place in the sub-tabs. UI thread of the logged-in member.

#include "app/core/StandardProduct.h"
#include "common/widgets/PropertyPageScrollable.h"
#include "goodseditor/widgets/EditGoodsPage.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class CMoneyEdit;
class CPropertyBizWnd;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class CGoodsPicturesPage;
class CGoodsVideoPage;
class QTimeEdit;

class CEditGoodsBasicPage : public CPropertyPageScrollable, public IEditGoodsPage {
    Q_OBJECT

public:
    // The size the page's controls are laid out for; smaller, it scrolls.
    static constexpr int kDesignWidth = 760;
    static constexpr int kDesignHeight = 780;
    // The height of the category-property editor's frame.
    static constexpr int kPropertyPlaceHeight = 260;

    explicit CEditGoodsBasicPage(QWidget* parent = nullptr);
    ~CEditGoodsBasicPage() override;

    // ---- IEditGoodsPage ----
    QWidget* GetPageWidget() override { return this; }
    void LoadGoods(const SEditorGoods& goods) override;
    void StoreValues(SBasicPageValues& values) override;
    void GoodsSaved(const SBasicPageValues& values) override;
    void ApplyLanguage() override;
    // Compares the values StoreValues gives now with those it gave at MarkUnchanged.
    bool HasUnsavedChanges() override;
    void MarkUnchanged() override;

    // Refills the postage templates from the member's goods store, keeping the chosen one.
    void FillPostPagesCombo();
    // Whether the member may give points for the page's category.
    bool PointsAllowed() const;
    // Whether the category's features allow points (both orbmall keys present).
    bool CanGivePoints() const;
    // The video sub-tab follows the category's h_videoshow feature, the recharge type its auto_fill.
    void UpdateVideoTab(const std::map<QString, QString>& features);
    void UpdateAutoFill(const std::map<QString, QString>& features);

    // For the sale-properties page: the price text, the auction type (-1 none), the category.
    QString GetPriceText() const;
    int32_t GetAuctionTypeValue() const;
    int64_t GetCategoryId() const { return m_categoryId; }
    QString GetQuantityText() const;
    // The quantity the SKU rows determine: shown and not typed (disabled), or the seller's again.
    void ShowQuantity(const QString& text, bool enabled);

    // The standard product of the property editor's key values, downloaded (the editor hears whether the
    // main picture is missing): when it is to be applied to the goods, an empty title takes its name and a
    // price of 0 its price. False when no product is to be applied; `product` is the one applied.
    bool ApplyStandardProduct(SStandardProductRecord& product);

    // Whether a control shows differing values.
    bool IsDiffering(const QWidget* control) const { return m_differing.count(control) > 0; }
    QTabWidget* GetSubTabs() const { return m_subTabs; }
    CPropertyBizWnd* GetPropertyEditor() const { return m_propertyEditor; }

    // The history-keeping setters of the title, category and location combos: an item with the text is
    // selected, else a new one is added at the top and remembered in the member's history.
    void SetTitleText(const QString& text);
    void SetCategoryText(const QString& path);
    void SetLocationText(const QString& text);

    // The dependent controls, as the seller's choices make them.
    void UpdateShippingControls();
    void UpdateAuctionTypeControls();
    void UpdateStartTimeControls();

signals:
    // The sale-properties page may be used (fixed price) or not (auction).
    void salePropertiesEnable(bool enable);
    // The seller chose another category: the sale-properties page loads its sale properties.
    void categoryChanged();
    // A standard product ticks these sale values ("pid:vid" items joined by ";").
    void salePropertiesChanged(const QString& saleText);
    // The seller asks for the standard product of the key values (the property editor's download
    // button): the editor runs ApplyStandardProduct and lets its other pages fill in from the product.
    void useStandardProduct();

private:
    void CreateControls();
    // (Re)makes the property editor over the logged-in member: it binds to the member it was made under.
    void MakePropertyEditor();
    void ApplyTextsAndFonts();
    void InitCombos();
    void FillConditionCombo(const QString& text);
    void ResetPoints();
    void ClearDiffering();
    void MarkDiffering(QWidget* control);
    void UnmarkDiffering(QWidget* control);
    void WatchEdits(QWidget* control);

    void LoadTitle(const std::vector<SGoodsRecord>& records);
    void LoadCategory(const std::vector<SGoodsRecord>& records);
    void LoadShopCategories(const std::vector<SGoodsRecord>& records);
    void LoadStuffStatus(const std::vector<SGoodsRecord>& records);
    void LoadLocation(const std::vector<SGoodsRecord>& records);
    void LoadIncrement(const std::vector<SGoodsRecord>& records);
    void LoadPoints(const std::vector<SGoodsRecord>& records);
    void LoadStartTime(const std::vector<SGoodsRecord>& records);
    void LoadAutoFill(const std::vector<SGoodsRecord>& records);

    void OnCategoryActivated(int index);
    void OnChooseCategory();
    void OnChooseShopCategory();
    void OnChooseLocation();
    void OnCategoryChanged();
    void SelectShopCategoryIds(const QString& ids, const QString& names);

    QComboBox* m_title = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_chooseCategory = nullptr;
    QFrame* m_propertyPlace = nullptr;
    CPropertyBizWnd* m_propertyEditor = nullptr;
    // The property editor shows the loaded goods' own properties (or the seller's category change): only
    // then does Save take what it edits.
    bool m_propertiesShown = false;
    QComboBox* m_shopCategory = nullptr;
    QPushButton* m_chooseShopCategory = nullptr;
    QLineEdit* m_sellerCode = nullptr;
    QComboBox* m_stuffStatus = nullptr;
    QLineEdit* m_quantity = nullptr;
    QComboBox* m_auctionType = nullptr;
    QLabel* m_priceLabel = nullptr;
    CMoneyEdit* m_price = nullptr;
    QCheckBox* m_customIncrement = nullptr;
    CMoneyEdit* m_increment = nullptr;
    QComboBox* m_location = nullptr;
    QPushButton* m_chooseLocation = nullptr;
    QComboBox* m_payer = nullptr;
    QLabel* m_postPageLabel = nullptr;
    QComboBox* m_postPage = nullptr;
    std::vector<QWidget*> m_feeWidgets;  // the three fee edits with their labels and units
    CMoneyEdit* m_ordinaryFee = nullptr;
    CMoneyEdit* m_fastFee = nullptr;
    CMoneyEdit* m_emsFee = nullptr;
    QComboBox* m_duration = nullptr;
    QLabel* m_pointsLabel = nullptr;
    QLineEdit* m_points = nullptr;
    QComboBox* m_startMode = nullptr;
    QDateEdit* m_startDay = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QLabel* m_autoFillLabel = nullptr;
    QComboBox* m_autoFill = nullptr;
    QCheckBox* m_shopWindow = nullptr;
    QCheckBox* m_invoice = nullptr;
    QCheckBox* m_guarantee = nullptr;
    QCheckBox* m_fastDeliver = nullptr;
    QCheckBox* m_vipDiscount = nullptr;
    QTabWidget* m_subTabs = nullptr;
    CGoodsPicturesPage* m_picturesPage = nullptr;
    CGoodsVideoPage* m_videoPage = nullptr;

    std::optional<QFont> m_pageFont;
    std::set<const QWidget*> m_differing;
    std::vector<SGoodsRecord> m_records;
    std::optional<SBasicPageValues> m_unchanged;  // the values at MarkUnchanged
    int64_t m_categoryId = 0;
    bool m_autoFillAllowed = false;      // the category offers recharge types
    QStringList m_shopCategoryIds;       // the id text of each item of the shop-category combo
    QString m_comboMember;               // whose histories and templates the combos list
    bool m_shopCategoryUnshown = false;  // the first goods' shop categories have no names here
    bool m_titleTyped = false;
    bool m_loading = false;
};
