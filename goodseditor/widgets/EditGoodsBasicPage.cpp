/*
 * Builds the basic-information form of the goods editor, fills it from one or several goods at
 * once and turns what it shows back into values for a save. LoadGoods copies the records, runs one
 * loader for each group of controls and marks a control as differing when the goods disagree on
 * its value. The seller's edits remove those marks, and the Update methods then set which controls
 * are shown or enabled. StoreValues reads the controls and leaves a marked one out, so that goods
 * with different values are not levelled by accident. MarkUnchanged keeps such a set of values,
 * and HasUnsavedChanges compares a fresh set with it, so MarkUnchanged has to follow a load for
 * the answer to mean anything.
 */
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/GoodsMediaPages.h"

#include "app/core/Categories.h"
#include "app/core/CategoryFeatures.h"
#include "app/core/EditHistory.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/CategoryChooseDlg.h"
#include "app/widgets/ChooseShopCategory.h"
#include "app/widgets/LocaleChooseDlg.h"
#include "app/widgets/MoneyEdit.h"
#include "app/widgets/PropertyBizWnd.h"
#include "common/DateTime.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/ServiceResult.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"
#include "database/UserDB.h"
#include "goodseditor/GoodsRecordBuild.h"
#include "goodseditor/UnsavedEdits.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Control ids of the page (the catalogue's "IDC_<id>" keys).
enum : int {
    // CreateControls pairs labels with controls by looking these ids up through GetDlgItem, so two
    // controls of the page must not share one.
    kTitleId = 1010,
    kTitleLabelId = 1009,
    kCategoryId = 1012,
    kCategoryLabelId = 1011,
    kChooseCategoryId = 1015,
    kPropertyEditorId = 252,
    kShopCategoryId = 1014,
    kShopCategoryLabelId = 1013,
    kChooseShopCategoryId = 1287,
    kSellerCodeId = 1281,
    kSellerCodeLabelId = 1282,
    kStuffStatusId = 1039,
    kStuffStatusLabelId = 1040,
    kQuantityId = 1034,
    kQuantityLabelId = 1035,
    kShopWindowId = 1060,
    kInvoiceId = 1056,
    kGuaranteeId = 1057,
    kFastDeliverId = 1700,
    kAutoFillId = 1532,
    kAutoFillLabelId = 1535,
    kAuctionTypeId = 1068,
    kAuctionTypeLabelId = 1071,
    kPriceId = 1029,
    kPriceLabelId = 1028,
    kCustomIncrementId = 1213,
    kIncrementId = 1030,
    kVipDiscountId = 1100,
    kPointsId = 1062,
    kPointsLabelId = 1279,
    kPointsUnitId = 1280,
    kStartModeId = 1271,
    kStartModeLabelId = 1272,
    kStartDayId = 1053,
    kStartTimeId = 1054,
    kDurationId = 1027,
    kDurationLabelId = 1031,
    kLocationId = 1042,
    kLocationLabelId = 1041,
    kChooseLocationId = 1043,
    kPayerId = 1045,
    kPayerLabelId = 1044,
    kOrdinaryFeeId = 1046,
    kOrdinaryFeeLabelId = 1047,
    kFastFeeId = 1048,
    kFastFeeLabelId = 1049,
    kEmsFeeId = 1050,
    kEmsFeeLabelId = 1051,
    kOrdinaryFeeUnitId = 1052,
    kFastFeeUnitId = 1069,
    kEmsFeeUnitId = 1070,
    kPostPageId = 1235,
    kPostPageLabelId = 1266,
    kSubTabsId = 1131,
};

// This limits what the seller may type. LoadGoods raises the field's limit when the stored code is
// longer.
constexpr int kSellerCodeMaxChars = 30;
constexpr int kQuantityMaxChars = 6;
constexpr int kRowHeight = 24;
// Group flags under which the auction type may change: the template and the stock families.
constexpr int32_t kAuctionTypeGroups = goodsgroup::kTemplateFamily | goodsgroup::kStockFamily;
// Group flag of the on-sale group: fast delivery, once promised there, stays.
constexpr int32_t kOnSaleGroup = goodsgroup::kNotSummed;
// Either bit is enough to count as a shop seller, and so is a UserType other than 0. The points
// check below tests 0x10 alone.
constexpr int32_t kShopServiceBits = 0x20 | 0x10;
constexpr int32_t kPointsServiceBit = 0x10;
// Money values closer than this are the same amount.
constexpr double kSameMoney = 0.01;
constexpr int32_t kClearedPicture = 3;  // the ImgStatus of a picture the seller cleared

// Picks a text by member pointer from the catalogue in use at the moment of the call, or from the
// built-in one when none is loaded. The result is a copy, so lists filled with it have to be
// filled again after a change of language.
QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

QString MoneyText(double value) { return FormatStringText(&SStringTexts::MoneyFmtWithoutUnit, {value}); }

// Null when there is no user centre or nobody is logged in, so callers check the result before
// they use it.
ILoginedUser* LoggedInUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

// Compares each record with the first one. An empty vector gives true without calling the field,
// so a caller that goes on to read records.front() must have ruled out the empty case itself.
template <typename Field>
bool AllSame(const std::vector<SGoodsRecord>& records, Field field) {
    return std::all_of(records.begin(), records.end(),
                       [&](const SGoodsRecord& record) { return field(record) == field(records.front()); });
}

// Amounts are compared with the first record, not with each other: beside 10.00, both 10.009 and
// 9.991 pass although they are 0.018 apart.
bool AllSameMoney(const std::vector<SGoodsRecord>& records, double SGoodsRecord::*field) {
    return std::all_of(records.begin(), records.end(), [&](const SGoodsRecord& record) {
        return std::fabs(record.*field - records.front().*field) < kSameMoney;
    });
}

// The payer as the list shows it: 2 postage template, 0 buyer pays, 1 seller pays, -1 none.
int32_t PayerOf(const SGoodsRecord& record) {
    // The template is tested first, so a record that has both a template and a ShippingOption is
    // shown as 2.
    if (record.PostPageId > 0)
        return 2;
    if (record.ShippingOption == 1)
        return 0;
    if (record.ShippingOption == 2)
        return 1;
    // The payer list has no item for -1, so nothing is selected there and StoreValues leaves the
    // payer out.
    return -1;
}

int32_t AuctionTypeOf(const SGoodsRecord& record) { return record.GetAuctionType(); }

// findData returns -1 for a value the list does not hold, which leaves the list with nothing
// selected instead of with a wrong item.
void SelectByData(QComboBox* combo, int64_t data) {
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(data)));
}

// Suits only lists whose items carry data: an item added without data reads as 0, which here is a
// real choice. The start-mode and recharge lists have no data and are read by index instead.
int64_t SelectedData(const QComboBox* combo, int64_t none = -1) {
    return combo->currentIndex() < 0 ? none : combo->currentData().toLongLong();
}

// Midnight of 1 January 1980, local time, stands for a start time that was not set. LoadStartTime
// shows the present moment in its place.
CTime NoStartTime() { return QDateTime(QDate(1980, 1, 1), QTime(0, 0)).toSecsSinceEpoch(); }

QLabel* MakeLabel(QWidget* parent, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    SetControlId(label, id);
    return label;
}

template <typename Widget>
Widget* Make(QWidget* parent, int id) {
    auto* widget = new Widget(parent);
    SetControlId(widget, id);
    return widget;
}

QPushButton* MakeChooser(QWidget* parent, int id) {
    auto* button = new QPushButton(QStringLiteral("…"), parent);
    SetControlId(button, id);
    // Without this the button could become the default button of a surrounding dialog, and Enter
    // in a text field would open the chooser.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CEditGoodsBasicPage::CEditGoodsBasicPage(QWidget* parent) : CPropertyPageScrollable(parent) {
    setWindowTitle(QStringLiteral("编辑基本信息"));
    // The controls come first because everything below works on them. InitCombos in particular
    // ends in FillConditionCombo, which calls the property editor.
    CreateControls();
    ApplyTextsAndFonts();
    InitCombos();
    RegisterChildControls();
    // The page's first size is its design size, as a dialog page is first made at its template's size.
    resize(kDesignWidth, kDesignHeight);
    // Qt holds back the resize event of a hidden widget until it is shown, so the event is
    // delivered by hand to have the design size taken in now.
    QResizeEvent designSize(QSize(kDesignWidth, kDesignHeight), QSize());
    resizeEvent(&designSize);
    // No goods are loaded yet, so these calls leave the payer list and the start date and time
    // disabled until LoadGoods runs.
    UpdateShippingControls();
    UpdateAuctionTypeControls();
    UpdateStartTimeControls();
}

CEditGoodsBasicPage::~CEditGoodsBasicPage() = default;

// ---- the controls ----------------------------------------------------------------------------------

void CEditGoodsBasicPage::CreateControls() {
    const auto place = [](QWidget* widget, int x, int y, int width, int height = kRowHeight) {
        widget->setGeometry(x, y, width, height);
    };
    // Two columns: labels at 10 and 390, controls at 100 and 480.
    constexpr int kLeftLabel = 10, kLeft = 100, kRightLabel = 390, kRight = 480, kLabelWidth = 88;
    // Gives both columns the same width: controls run from 100 to 370 and from 480 to 750. Where a
    // chooser button follows, the list is 35 narrower, so on the left it ends at 335 and the
    // button fills 340 to 370.
    constexpr int kWide = 270;

    int y = 10;
    place(MakeLabel(this, kTitleLabelId, QStringLiteral("宝贝名称(&N)")), kLeftLabel, y, kLabelWidth);
    m_title = Make<QComboBox>(this, kTitleId);
    m_title->setEditable(true);
    // Qt must not add typed titles by itself: SetTitleText does it, putting them on top, skipping
    // duplicates and recording them in the member's history.
    m_title->setInsertPolicy(QComboBox::NoInsert);
    place(m_title, kLeft, y, 650);

    y += 30;
    place(MakeLabel(this, kCategoryLabelId, QStringLiteral("类目")), kLeftLabel, y, kLabelWidth);
    m_category = Make<QComboBox>(this, kCategoryId);
    place(m_category, kLeft, y, 615);
    m_chooseCategory = MakeChooser(this, kChooseCategoryId);
    place(m_chooseCategory, 720, y, 30);

    y += 30;
    // The category-property editor's place.
    m_propertyPlace = Make<QFrame>(this, kPropertyEditorId);
    m_propertyPlace->setFrameShape(QFrame::StyledPanel);
    place(m_propertyPlace, kLeftLabel, y, 740, kPropertyPlaceHeight);
    // The editor has to exist before the constructor reaches InitCombos, which uses it without a
    // null check.
    MakePropertyEditor();

    y += kPropertyPlaceHeight + 10;
    place(MakeLabel(this, kShopCategoryLabelId, QStringLiteral("店铺类目(&S)")), kLeftLabel, y, kLabelWidth);
    m_shopCategory = Make<QComboBox>(this, kShopCategoryId);
    place(m_shopCategory, kLeft, y, kWide - 35);
    m_chooseShopCategory = MakeChooser(this, kChooseShopCategoryId);
    place(m_chooseShopCategory, kLeft + kWide - 30, y, 30);
    place(MakeLabel(this, kSellerCodeLabelId, QStringLiteral("商家编码")), kRightLabel, y, kLabelWidth);
    m_sellerCode = Make<QLineEdit>(this, kSellerCodeId);
    place(m_sellerCode, kRight, y, kWide);

    y += 30;
    place(MakeLabel(this, kStuffStatusLabelId, QStringLiteral("新旧程度(&J)")), kLeftLabel, y, kLabelWidth);
    m_stuffStatus = Make<QComboBox>(this, kStuffStatusId);
    place(m_stuffStatus, kLeft, y, kWide);
    place(MakeLabel(this, kQuantityLabelId, QStringLiteral("数量(&Q)")), kRightLabel, y, kLabelWidth);
    m_quantity = Make<QLineEdit>(this, kQuantityId);
    // The limit is on what the seller types, not on the text: a stored quantity or the SKU rows' total may
    // be longer, and a cut text would be stored as a smaller number than the one the goods holds.
    m_quantity->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kQuantityMaxChars)), m_quantity));
    place(m_quantity, kRight, y, 100);

    y += 30;
    place(MakeLabel(this, kAuctionTypeLabelId, QStringLiteral("出价方式(&Z)")), kLeftLabel, y, kLabelWidth);
    m_auctionType = Make<QComboBox>(this, kAuctionTypeId);
    place(m_auctionType, kLeft, y, kWide);
    place(MakeLabel(this, kLocationLabelId, QStringLiteral("所在地(&L)")), kRightLabel, y, kLabelWidth);
    m_location = Make<QComboBox>(this, kLocationId);
    place(m_location, kRight, y, kWide - 35);
    m_chooseLocation = MakeChooser(this, kChooseLocationId);
    place(m_chooseLocation, kRight + kWide - 30, y, 30);

    y += 30;
    m_priceLabel = MakeLabel(this, kPriceLabelId, QStringLiteral("起拍价(&Y)"));
    place(m_priceLabel, kLeftLabel, y, kLabelWidth);
    m_price = Make<CMoneyEdit>(this, kPriceId);
    place(m_price, kLeft, y, 120);
    m_customIncrement = Make<QCheckBox>(this, kCustomIncrementId);
    m_customIncrement->setText(QStringLiteral("自定义加价幅度"));
    place(m_customIncrement, kRightLabel, y, 130);
    m_increment = Make<CMoneyEdit>(this, kIncrementId);
    place(m_increment, kRightLabel + 135, y, 100);

    y += 30;
    place(MakeLabel(this, kPayerLabelId, QStringLiteral("运费(&H)")), kLeftLabel, y, kLabelWidth);
    m_payer = Make<QComboBox>(this, kPayerId);
    place(m_payer, kLeft, y, kWide);
    m_postPageLabel = MakeLabel(this, kPostPageLabelId, QStringLiteral("邮费模版(&P)"));
    place(m_postPageLabel, kRightLabel, y, kLabelWidth);
    m_postPage = Make<QComboBox>(this, kPostPageId);
    place(m_postPage, kRight, y, kWide);

    y += 30;
    // Makes caption, amount and unit for one fee and stores the edit through the reference. At x =
    // 215 the caption spans 215 to 270, the edit 275 to 355 and the unit 360 to 385, just short of
    // the next fee at 390. All three widgets join m_feeWidgets, so that UpdateShippingControls can
    // hide them together.
    const auto fee = [&](CMoneyEdit*& edit, int editId, int labelId, const QString& label, int unitId, int x) {
        QLabel* caption = MakeLabel(this, labelId, label);
        place(caption, x, y, x == kLeftLabel ? kLabelWidth : 55);
        edit = Make<CMoneyEdit>(this, editId);
        const int editX = x == kLeftLabel ? kLeft : x + 60;
        place(edit, editX, y, 80);
        QLabel* unit = MakeLabel(this, unitId, QStringLiteral("元"));
        place(unit, editX + 85, y, 25);
        m_feeWidgets.insert(m_feeWidgets.end(), {caption, edit, unit});
    };
    fee(m_ordinaryFee, kOrdinaryFeeId, kOrdinaryFeeLabelId, QStringLiteral("平邮(&O)"), kOrdinaryFeeUnitId, kLeftLabel);
    fee(m_fastFee, kFastFeeId, kFastFeeLabelId, QStringLiteral("快递(&F)"), kFastFeeUnitId, 215);
    fee(m_emsFee, kEmsFeeId, kEmsFeeLabelId, QStringLiteral("&EMS"), kEmsFeeUnitId, kRightLabel);

    y += 30;
    place(MakeLabel(this, kDurationLabelId, QStringLiteral("有效期(&D)")), kLeftLabel, y, kLabelWidth);
    m_duration = Make<QComboBox>(this, kDurationId);
    place(m_duration, kLeft, y, kWide);
    m_pointsLabel = MakeLabel(this, kPointsLabelId, QStringLiteral("返点比例(&B)"));
    place(m_pointsLabel, kRightLabel, y, kLabelWidth);
    m_points = Make<QLineEdit>(this, kPointsId);
    m_points->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_points));
    place(m_points, kRight, y, 80);
    place(MakeLabel(this, kPointsUnitId, QStringLiteral("‰")), kRight + 85, y, 25);

    y += 30;
    place(MakeLabel(this, kStartModeLabelId, QStringLiteral("开始时间(&T)")), kLeftLabel, y, kLabelWidth);
    m_startMode = Make<QComboBox>(this, kStartModeId);
    place(m_startMode, kLeft, y, 76);
    m_startDay = Make<QDateEdit>(this, kStartDayId);
    m_startDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_startDay->setCalendarPopup(true);
    place(m_startDay, kLeft + 80, y, 104);
    m_startTime = Make<QTimeEdit>(this, kStartTimeId);
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    place(m_startTime, kLeft + 188, y, 82);
    m_autoFillLabel = MakeLabel(this, kAutoFillLabelId, QStringLiteral("代充类型(&T)"));
    place(m_autoFillLabel, kRightLabel, y, kLabelWidth);
    m_autoFill = Make<QComboBox>(this, kAutoFillId);
    place(m_autoFill, kRight, y, kWide);

    y += 32;
    m_shopWindow = Make<QCheckBox>(this, kShopWindowId);
    m_shopWindow->setText(QStringLiteral("橱窗推荐(&W)"));
    place(m_shopWindow, kLeftLabel, y, 120);
    m_invoice = Make<QCheckBox>(this, kInvoiceId);
    m_invoice->setText(QStringLiteral("发票(&V)"));
    place(m_invoice, 140, y, 90);
    m_guarantee = Make<QCheckBox>(this, kGuaranteeId);
    m_guarantee->setText(QStringLiteral("保修(&G)"));
    place(m_guarantee, 240, y, 90);
    m_vipDiscount = Make<QCheckBox>(this, kVipDiscountId);
    m_vipDiscount->setText(QStringLiteral("店铺VIP打折"));
    place(m_vipDiscount, kRightLabel, y, 130);
    m_fastDeliver = Make<QCheckBox>(this, kFastDeliverId);
    m_fastDeliver->setText(QStringLiteral("闪电发货"));
    place(m_fastDeliver, kRightLabel + 140, y, 110);

    y += 32;
    m_subTabs = Make<QTabWidget>(this, kSubTabsId);
    // The tabs take what is left of the design height less a margin of 10, so a row added above
    // makes them shorter.
    place(m_subTabs, kLeftLabel, y, 740, kDesignHeight - y - 10);
    // The pictures and video pages, one line each; the video tab comes and goes with the category.
    m_picturesPage = new CGoodsPicturesPage(m_subTabs);
    // Held in a member because UpdateVideoTab takes the page out of the tabs and puts the same
    // page back later.
    m_videoPage = new CGoodsVideoPage(m_subTabs);
    m_subTabs->addTab(m_picturesPage, m_picturesPage->windowTitle());
    m_subTabs->addTab(m_videoPage, m_videoPage->windowTitle());

    // Each label's mnemonic moves the focus to its control.
    for (const auto& [labelId, controlId] : std::initializer_list<std::pair<int, int>>{
             {kTitleLabelId, kTitleId},
             {kCategoryLabelId, kCategoryId},
             {kShopCategoryLabelId, kShopCategoryId},
             {kSellerCodeLabelId, kSellerCodeId},
             {kStuffStatusLabelId, kStuffStatusId},
             {kQuantityLabelId, kQuantityId},
             {kAuctionTypeLabelId, kAuctionTypeId},
             {kLocationLabelId, kLocationId},
             {kPriceLabelId, kPriceId},
             {kPayerLabelId, kPayerId},
             {kPostPageLabelId, kPostPageId},
             {kOrdinaryFeeLabelId, kOrdinaryFeeId},
             {kFastFeeLabelId, kFastFeeId},
             {kEmsFeeLabelId, kEmsFeeId},
             {kDurationLabelId, kDurationId},
             {kPointsLabelId, kPointsId},
             {kStartModeLabelId, kStartModeId},
             {kAutoFillLabelId, kAutoFillId},
         }) {
        // The lookup is by id, so this loop has to stay below the creation of all the controls it
        // names.
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(this, labelId)))
            label->setBuddy(GetDlgItem(this, controlId));
    }

    // Qt calls slots in the order they were connected. With this loop ahead of the connections
    // below, a control's mark is already gone when the page reacts to the same edit. The property
    // place is not in the list; OnCategoryChanged and ClearDiffering remove its mark.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_title,    m_category,        m_shopCategory, m_sellerCode, m_stuffStatus, m_quantity,   m_auctionType,
             m_price,    m_customIncrement, m_increment,    m_location,   m_payer,       m_postPage,   m_ordinaryFee,
             m_fastFee,  m_emsFee,          m_duration,     m_points,     m_startMode,   m_startDay,   m_startTime,
             m_autoFill, m_shopWindow,      m_invoice,      m_guarantee,  m_vipDiscount, m_fastDeliver})
        WatchEdits(control);

    // textEdited comes only from typing, while editingFinished also comes when the field merely
    // loses the focus. The flag keeps a title that was loaded but not typed out of the list and
    // the history.
    connect(m_title->lineEdit(), &QLineEdit::textEdited, this, [this] { m_titleTyped = true; });
    connect(m_title->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_titleTyped)
            return;
        // Cleared first, because Enter and the later loss of focus each emit editingFinished and
        // the title is to be taken once.
        m_titleTyped = false;
        SetTitleText(m_title->currentText());
    });
    connect(m_title, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_titleTyped = false;
        SetTitleText(m_title->itemText(index));
    });
    // activated and clicked report the user's actions and not setCurrentIndex or setChecked.
    // Loading therefore does not run these handlers, and code that changes a control itself has to
    // call the matching Update method.
    connect(m_category, qOverload<int>(&QComboBox::activated), this, &CEditGoodsBasicPage::OnCategoryActivated);
    connect(m_chooseCategory, &QPushButton::clicked, this, &CEditGoodsBasicPage::OnChooseCategory);
    connect(m_chooseShopCategory, &QPushButton::clicked, this, &CEditGoodsBasicPage::OnChooseShopCategory);
    connect(m_chooseLocation, &QPushButton::clicked, this, &CEditGoodsBasicPage::OnChooseLocation);
    connect(m_auctionType, qOverload<int>(&QComboBox::activated), this, [this] { UpdateAuctionTypeControls(); });
    connect(m_payer, qOverload<int>(&QComboBox::activated), this, [this] { UpdateShippingControls(); });
    connect(m_startMode, qOverload<int>(&QComboBox::activated), this, [this] { UpdateStartTimeControls(); });
    connect(m_customIncrement, &QCheckBox::clicked, this,
            [this] { m_increment->setEnabled(m_customIncrement->checkState() == Qt::Checked); });
}

// A control the seller edits no longer differs: what it shows now is what Save stores.
void CEditGoodsBasicPage::WatchEdits(QWidget* control) {
    // The m_loading test matters for the date and time edits, whose dateTimeChanged is also
    // emitted by setDateTime. Without it, loading could wipe marks it had just set.
    const auto edited = [this, control] {
        if (!m_loading)
            UnmarkDiffering(control);
    };
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, qOverload<int>(&QComboBox::activated), this, edited);
        // Typing into an editable list does not emit activated by itself, so its line edit is
        // watched as well.
        if (combo->isEditable())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, edited);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textEdited, this, edited);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // Qt moves a three-state box from partially checked to checked, so the first click on a
        // differing box ticks it for all the loaded goods.
        connect(box, &QCheckBox::clicked, this, [box, edited] {
            // A box that showed "differs" takes only checked and unchecked from now on.
            if (box->checkState() == Qt::PartiallyChecked)
                box->setCheckState(Qt::Checked);
            box->setTristate(false);
            edited();
        });
    } else if (auto* time = qobject_cast<QDateTimeEdit*>(control)) {
        connect(time, &QDateTimeEdit::dateTimeChanged, this, [this, edited] {
            if (!m_loading) {
                // Day and time lose their marks together, since StoreValues stores the start only
                // when neither is marked.
                UnmarkDiffering(m_startDay);
                UnmarkDiffering(m_startTime);
            }
            edited();
        });
    }
}

// Makes the editor anew, at first and again when the member changes. Deleting the old one also
// drops its connections and takes it out of the layout, which is made once and reused.
// m_propertiesShown goes back to false because a new editor shows nothing that a save could store.
void CEditGoodsBasicPage::MakePropertyEditor() {
    delete m_propertyEditor;
    m_propertiesShown = false;
    if (!m_propertyPlace->layout()) {
        auto* layout = new QHBoxLayout(m_propertyPlace);
        layout->setContentsMargins(2, 2, 2, 2);
    }
    m_propertyEditor = new CPropertyBizWnd(m_propertyPlace);
    m_propertyPlace->layout()->addWidget(m_propertyEditor);
    connect(m_propertyEditor, &CPropertyBizWnd::salePropertiesChanged, this,
            &CEditGoodsBasicPage::salePropertiesChanged);
    connect(m_propertyEditor, &CPropertyBizWnd::useStandardProduct, this, &CEditGoodsBasicPage::useStandardProduct);
}

// Returns true only when a product was fetched and the editor asked for it to be applied. The name
// and price are put only into fields that show nothing or zero; the product record itself goes
// back to the caller through the reference.
bool CEditGoodsBasicPage::ApplyStandardProduct(SStandardProductRecord& product) {
    if (m_records.empty() || !m_propertyEditor)
        return false;
    const auto& pictures = m_picturesPage->Units();
    const auto main = pictures.find(0);
    // A cleared picture keeps its entry in the units, so a missing entry and a cleared one both
    // count as having no main picture.
    const bool mainMissing = main == pictures.end() || main->second.ImgStatus == kClearedPicture;
    bool apply = false;
    if (!m_propertyEditor->FetchStandardProduct(mainMissing ? 1 : 0, product, apply) || !apply)
        return false;
    // A title that differs among the goods is also shown empty. It is then filled and unmarked
    // too, and a save gives the product's name to all of them.
    if (m_title->currentText().isEmpty() && !product.name.isEmpty()) {
        m_title->setEditText(product.name);
        UnmarkDiffering(m_title);
    }
    // An empty text converts to 0.0 just like a typed zero, so both are replaced. A price of 12.5
    // is written as "12.50". The mark is removed by hand because setText does not emit textEdited.
    if (m_price->text().toDouble() == 0.0) {
        m_price->setText(QString::number(product.price, 'f', 2));
        UnmarkDiffering(m_price);
    }
    return true;
}

void CEditGoodsBasicPage::ApplyTextsAndFonts() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue ? catalogue->EditGoodsBasicDlg : CMainLanguage::BuiltIn().EditGoodsBasicDlg,
                     m_pageFont);
    update();
}

// Fills the lists from the member's histories and from the fixed choices, and puts them at their
// starting selection. Without a member only the fixed entries appear. The property editor must
// exist, because the condition list is filled last and sets its hint.
void CEditGoodsBasicPage::InitCombos() {
    ILoginedUser* user = LoggedInUser();
    // Remembers whose histories the lists hold. LoadGoods compares it with the current member and
    // fills the lists again when they differ.
    m_comboMember = user ? user->GetNick() : QString();
    const auto gui = GetGuiConfig();
    const auto& layout = gui->GoodsEditDlg;

    m_title->clear();
    m_title->view()->setMinimumWidth(layout.TitleComboDropWidth);
    if (user) {
        for (const QString& title : user->GetUserConfig().HistoryOp.GoodsTitles) {
            if (!title.isEmpty())
                m_title->addItem(title);
        }
    }
    // Qt selects the first item added to an empty list. Without this line the newest title of the
    // history would look like the title of the goods.
    m_title->setCurrentIndex(-1);
    m_sellerCode->setMaxLength(kSellerCodeMaxChars);

    m_category->clear();
    m_category->view()->setMinimumWidth(layout.CategoryComboDropWidth);
    // The blank item stays at index 0 with id 0: LoadCategory selects it to show no category, and
    // SetCategoryText inserts new paths below it at index 1.
    m_category->addItem(QString(), QVariant::fromValue(int64_t(0)));
    if (user) {
        ICategories* categories = user->GetCategories();
        for (const int64_t id : user->GetUserConfig().HistoryOp.Categories) {
            const QString path = categories ? categories->GetCategoryPath(id) : QString();
            // Ids without a path in the category data are skipped, and so is a path already
            // listed, because SetCategoryText finds items by their path.
            if (!path.isEmpty() && m_category->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                m_category->addItem(path, QVariant::fromValue(id));
        }
    }

    m_shopCategory->clear();
    // Holds the id text of each item of m_shopCategory at the same index, so the two are cleared
    // and extended together.
    m_shopCategoryIds.clear();
    m_shopCategory->view()->setMinimumWidth(layout.ShopCategoryComboDropWidth);
    FillPostPagesCombo();

    m_location->clear();
    m_location->addItem(QString());
    if (user) {
        for (const QString& place : user->GetUserConfig().HistoryOp.Locale) {
            if (m_location->findText(place, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                m_location->addItem(place);
        }
    }

    m_auctionType->clear();
    m_auctionType->addItem(StringText(&SStringTexts::AuctionTypeA), QVariant::fromValue(int64_t(0)));
    m_auctionType->addItem(StringText(&SStringTexts::AuctionTypeB), QVariant::fromValue(int64_t(1)));
    // Index 1 carries type 1, which is not the auction type, so a page without goods starts with
    // the increment controls off.
    m_auctionType->setCurrentIndex(1);

    m_duration->clear();
    for (const int days : {7, 14})
        m_duration->addItem(FormatStringText(&SStringTexts::DurationFmt, {days}), QVariant::fromValue(int64_t(days)));
    m_duration->setCurrentIndex(0);

    m_payer->clear();
    m_payer->addItem(StringText(&SStringTexts::ShippingByBuyer), QVariant::fromValue(int64_t(0)));
    m_payer->addItem(StringText(&SStringTexts::ShippingBySeller), QVariant::fromValue(int64_t(1)));
    m_payer->addItem(StringText(&SStringTexts::ShippingByPostPage), QVariant::fromValue(int64_t(2)));
    m_payer->setCurrentIndex(0);

    // An empty text matches any item, so the default condition is picked.
    FillConditionCombo(QString());
}

// Reloads the member's postage templates from the local store and keeps the chosen one by id, not
// by position, so a changed order does no harm. Without a store the list stays empty.
void CEditGoodsBasicPage::FillPostPagesCombo() {
    // Read before clear(), which drops the selection.
    const int64_t chosen = SelectedData(m_postPage);
    m_postPage->clear();
    m_postPage->view()->setMinimumWidth(GetGuiConfig()->GoodsEditDlg.PostPageComboDropWidth);
    ILoginedUser* user = LoggedInUser();
    CUserDB* store = user ? user->GetUserDB() : nullptr;
    if (!store)
        return;
    std::vector<PostPageRecord> pages;
    store->GetPostPages(pages);
    for (const PostPageRecord& page : pages)
        m_postPage->addItem(page.Name, QVariant::fromValue(int64_t(page.Id)));
    // Also undoes Qt's own selection of the first item: when nothing was chosen, or the template
    // is gone, the list ends with no selection.
    SelectByData(m_postPage, chosen);
}

// Translated texts are stored in the list items, so a change of language needs the lists filled
// again and not just the labels. InitCombos puts them back to their starting choice, except the
// postage template, and the three updates have to come after it because they read those choices.
void CEditGoodsBasicPage::ApplyLanguage() {
    ApplyTextsAndFonts();
    m_propertyEditor->ApplyTexts();
    InitCombos();
    UpdateShippingControls();
    UpdateAuctionTypeControls();
    UpdateStartTimeControls();
}

// ---- differing controls ----------------------------------------------------------------------------

void CEditGoodsBasicPage::ClearDiffering() {
    // Works on a copy because UnmarkDiffering erases from m_differing, which would invalidate the
    // iterator of a loop over the set itself.
    const std::set<const QWidget*> marked = m_differing;
    for (const QWidget* control : marked)
        UnmarkDiffering(const_cast<QWidget*>(control));
}

void CEditGoodsBasicPage::MarkDiffering(QWidget* control) {
    // Does nothing for a null control or one already marked, so the loaders need not check first.
    if (!control || !m_differing.insert(control).second)
        return;
    const QColor colour = QColorFromColorref(GetGuiConfig()->GoodsEditDlg.DiffBkColor);
    QPalette palette = control->palette();
    // Widgets paint their background from different roles: text fields from Base, buttons and
    // lists often from Button, plain frames from Window. Setting all three colours each kind of
    // control.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    QFont italic = control->font();
    italic.setItalic(true);
    control->setFont(italic);
    control->setProperty("differing", true);
}

void CEditGoodsBasicPage::UnmarkDiffering(QWidget* control) {
    // A control without a mark keeps its palette and font, since the lines below would reset any
    // it had been given for another reason.
    if (!control || m_differing.erase(control) == 0)
        return;
    // Back to what the page gives its children.
    control->setPalette(QPalette());
    control->setAutoFillBackground(false);
    control->setFont(QFont());
    control->setProperty("differing", false);
}

// ---- loading ---------------------------------------------------------------------------------------

void CEditGoodsBasicPage::LoadGoods(const SEditorGoods& goods) {
    // With nobody logged in the page stays as it was, including the records of an earlier load.
    ILoginedUser* user = LoggedInUser();
    if (!user)
        return;
    // The lists of a member's histories and templates are that member's: an editor made before the login
    // (the detail pane's) or kept over a change of member fills them again.
    if (m_comboMember != user->GetNick()) {
        m_comboMember = user->GetNick();
        InitCombos();
        MakePropertyEditor();
    }
    // Must be set before the first control changes and stay set to the end, or the date edits
    // would report the loaded values as edits.
    m_loading = true;
    ClearDiffering();
    // The product buttons wait for the goods' own properties: only a category shown whole enables them
    // again (no goods, or goods of differing categories, leave them off).
    m_propertyEditor->EnableActions(false);
    const std::vector<SGoodsRecord>& records = goods.Records;
    const bool any = !records.empty();
    // The Update methods, UpdateAutoFill and StoreValues read this copy, and an empty one means
    // that no goods are loaded. It is therefore set before any of them can run.
    m_records = records;
    LoadMediaPages(records, *m_picturesPage, *m_videoPage);
    const SUserInfo& info = user->GetUserInfo();

    // The common rule: without goods a control is empty and disabled; with goods it shows what they
    // share, or nothing and "differs".
    const auto text = [&](QLineEdit* edit, const std::function<QString(const SGoodsRecord&)>& field) {
        edit->setEnabled(any);
        if (!any) {
            edit->clear();
        } else if (AllSame(records, field)) {
            edit->setText(field(records.front()));
        } else {
            edit->clear();
            MarkDiffering(edit);
        }
    };
    const auto money = [&](CMoneyEdit* edit, double SGoodsRecord::*field) {
        edit->setEnabled(any);
        if (!any) {
            edit->clear();
        } else if (AllSameMoney(records, field)) {
            edit->setText(MoneyText(records.front().*field));
        } else {
            edit->clear();
            MarkDiffering(edit);
        }
    };
    const auto choice = [&](QComboBox* combo, const std::function<int64_t(const SGoodsRecord&)>& field) {
        combo->setEnabled(any);
        if (!any) {
            combo->setCurrentIndex(-1);
        } else if (AllSame(records, field)) {
            // A value the list does not offer, for example a duration of 30 where it has 7 and 14,
            // leaves nothing selected and sets no mark. StoreValues then leaves the value out.
            SelectByData(combo, field(records.front()));
        } else {
            combo->setCurrentIndex(-1);
            MarkDiffering(combo);
        }
    };
    const auto check = [&](QCheckBox* box, const std::function<int64_t(const SGoodsRecord&)>& field) {
        box->setEnabled(any);
        // The third state is needed to show "no goods" or "differs". It is switched off again once
        // there is one common value, so that clicks then move between two states.
        box->setTristate(true);
        if (!any) {
            box->setCheckState(Qt::PartiallyChecked);
        } else if (AllSame(records, field)) {
            // Only the lowest bit counts for the tick: 1 and 3 tick the box, 2 does not. The
            // comparison above uses the whole value, so 1 beside 3 still counts as differing.
            box->setCheckState((field(records.front()) & 1) ? Qt::Checked : Qt::Unchecked);
            box->setTristate(false);
        } else {
            box->setCheckState(Qt::PartiallyChecked);
            MarkDiffering(box);
        }
    };

    LoadTitle(records);
    m_sellerCode->setEnabled(any);
    // A longer code the marketplace holds is shown whole (the limit is what a seller may type).
    const QString sellerCode = any ? records.front().SellerCode : QString();
    // The limit goes up before the text is set, because setText cuts at the limit. A stored code
    // of 36 characters raises it to 36; one of 12 leaves it at 30.
    m_sellerCode->setMaxLength(std::max(kSellerCodeMaxChars, int(sellerCode.size())));
    m_sellerCode->setText(sellerCode);
    LoadCategory(records);
    LoadShopCategories(records);
    LoadStuffStatus(records);
    LoadLocation(records);
    choice(m_auctionType, [](const SGoodsRecord& r) { return int64_t(AuctionTypeOf(r)); });
    // Comes after choice(), which enables the list whenever there are goods; here it is narrowed
    // to the groups where the type may change.
    m_auctionType->setEnabled(any && (goods.GroupFlags & kAuctionTypeGroups));
    choice(m_duration, [](const SGoodsRecord& r) { return int64_t(r.Duration); });
    money(m_price, &SGoodsRecord::Price);
    text(m_quantity, [](const SGoodsRecord& r) { return QString::number(r.Quantity); });
    choice(m_payer, [](const SGoodsRecord& r) { return int64_t(PayerOf(r)); });
    LoadIncrement(records);
    LoadPoints(records);

    m_startMode->clear();
    m_startMode->addItem(StringText(&SStringTexts::UpTimeTypeA));
    m_startMode->addItem(StringText(&SStringTexts::UpTimeTypeB));
    m_startMode->addItem(StringText(&SStringTexts::UpTimeTypeC));
    m_startMode->setEnabled(any);
    m_startMode->setCurrentIndex(0);
    if (any) {
        const int32_t status = records.front().ApproveStatus;
        // Mode 1 is the one for which UpdateStartTimeControls opens the date and time. The mode
        // comes from the first goods: -1010 gives 1, -2 gives 2 and any other status 0.
        m_startMode->setCurrentIndex(status == -1010 ? 1 : status == -2 ? 2 : 0);
    }

    money(m_ordinaryFee, &SGoodsRecord::OrdinaryPostFee);
    money(m_fastFee, &SGoodsRecord::FastPostFee);
    money(m_emsFee, &SGoodsRecord::EMSPostFee);
    check(m_vipDiscount, [](const SGoodsRecord& r) { return r.Rebate; });
    check(m_invoice, [](const SGoodsRecord& r) { return int64_t(r.HaveInvoice); });
    check(m_guarantee, [](const SGoodsRecord& r) { return int64_t(r.HaveGuarantee); });
    check(m_fastDeliver, [](const SGoodsRecord& r) { return int64_t(r.HaveFastDeliver); });
    // Overrides the enabling done by check(): in this group the box can still be ticked on a goods
    // without the promise, but a promise already made cannot be taken back.
    if (any && (goods.GroupFlags & kOnSaleGroup))
        m_fastDeliver->setEnabled(records.front().HaveFastDeliver == 0);
    check(m_shopWindow, [](const SGoodsRecord& r) { return int64_t(r.InShopWindow); });
    // A mall seller's goods go into the showcase; one the marketplace already holds keeps its state there.
    if (any && info.UserType == 1) {
        m_shopWindow->setTristate(false);
        // A goods with neither a number nor a server id is new to the marketplace, so its box is
        // ticked at the start; otherwise the state loaded just above stays.
        if (records.front().NumberId == 0 && records.front().ServerId.isEmpty())
            m_shopWindow->setCheckState(Qt::Checked);
        m_shopWindow->setEnabled(false);
    }
    LoadStartTime(records);
    choice(m_postPage, [](const SGoodsRecord& r) { return int64_t(r.PostPageId); });
    LoadAutoFill(records);

    // These run after the loaders because they read the loaded payer, auction type and start mode.
    // They also correct what the loaders enabled: LoadIncrement, for instance, opens its controls
    // without looking at the auction type.
    UpdateShippingControls();
    UpdateAuctionTypeControls();
    UpdateStartTimeControls();
    m_fastDeliver->setVisible(info.FastDeliver_);

    std::map<QString, QString> features;
    // The map stays empty for goods without a category or with differing ones, and an empty map
    // hides the video tab and disables the recharge type.
    if (m_categoryId != 0 && !IsDiffering(m_category))
        GetCategoryFeatures(m_categoryId, features);
    UpdateVideoTab(features);
    UpdateAutoFill(features);
    m_loading = false;
}

void CEditGoodsBasicPage::LoadTitle(const std::vector<SGoodsRecord>& records) {
    // Drops a typed title still waiting for editingFinished, so that it is not applied to the
    // goods now being loaded.
    m_titleTyped = false;
    m_title->setEnabled(!records.empty());
    if (!records.empty() && AllSame(records, [](const SGoodsRecord& r) { return r.Title; })) {
        const int found = m_title->findText(records.front().Title, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The index may be -1 when the history lacks this title. The text is set separately
        // afterwards, so the full title shows in either case.
        m_title->setCurrentIndex(found);
        m_title->setEditText(records.front().Title);
        return;
    }
    m_title->setCurrentIndex(-1);
    m_title->setEditText(QString());
    // This point is reached for no goods and for differing titles; only the second case is marked.
    if (!records.empty())
        MarkDiffering(m_title);
}

void CEditGoodsBasicPage::LoadCategory(const std::vector<SGoodsRecord>& records) {
    const bool any = !records.empty();
    m_category->setEnabled(any);
    m_chooseCategory->setEnabled(any);
    m_propertyPlace->setEnabled(any);
    // Stays false until properties are really shown. StoreValues reads it, so that an empty editor
    // cannot overwrite the properties of the goods.
    m_propertiesShown = false;
    if (!any) {
        m_categoryId = 0;
        m_category->setCurrentIndex(-1);
        m_propertyEditor->ClearTrees();
        return;
    }
    if (!AllSame(records, [](const SGoodsRecord& r) { return r.CategoryId; })) {
        m_categoryId = 0;
        m_category->setCurrentIndex(-1);
        MarkDiffering(m_category);
        // The mark on the property place is a second lock for StoreValues, and it lasts until the
        // seller picks a category and OnCategoryChanged removes it.
        MarkDiffering(m_propertyPlace);
        m_propertyPlace->setEnabled(false);
        m_propertyEditor->ClearTrees();
        return;
    }
    // Selects the blank item first, because SetCategoryText returns without a change when the
    // category has no path; the category of the previous goods would otherwise stay on show.
    m_category->setCurrentIndex(0);
    // Must be set before SetCategoryText, which attaches it to a newly inserted path, and before
    // LoadStuffStatus, whose list of conditions depends on it.
    m_categoryId = records.front().CategoryId;
    m_propertyEditor->SetInputProperties(records.front().InputPropIds, records.front().InputPropStr);
    // Goods whose properties differ share no values to show; Save then keeps each goods' own.
    if (AllSame(records, [](const SGoodsRecord& r) { return r.PropertiesBytes(); })) {
        m_propertyEditor->SetCategoryWithPairs(m_categoryId, records.front().PropertiesBytes());
        // A category whose properties are not in the reference data shows none: the goods' stored
        // properties are not to be lost by a Save.
        const CPropertyModel* model = m_propertyEditor->Model();
        m_propertiesShown = model && (!model->KeyTree().Children.empty() || !model->OtherTree().Children.empty());
    } else {
        m_propertyEditor->ClearTrees();
    }
    ILoginedUser* user = LoggedInUser();
    ICategories* categories = user ? user->GetCategories() : nullptr;
    SetCategoryText(categories && m_categoryId != 0 ? categories->GetCategoryPath(m_categoryId) : QString());
}

void CEditGoodsBasicPage::LoadShopCategories(const std::vector<SGoodsRecord>& records) {
    m_shopCategory->setCurrentIndex(-1);
    m_shopCategory->setEnabled(!records.empty());
    m_chooseShopCategory->setEnabled(!records.empty());
    m_shopCategoryUnshown = false;
    if (records.empty())
        return;
    const QString ids = records.front().ShopCategoryIds;
    ILoginedUser* user = LoggedInUser();
    IShopCategories* shopCategories = user ? user->GetShopCategories() : nullptr;
    QString names;
    if (shopCategories && !ids.isEmpty())
        shopCategories->GetNamesOfIdText(names, ids);
    if (names.isEmpty()) {
        // Categories this member's list does not name are kept as stored, not cleared by a Save.
        m_shopCategoryUnshown = !ids.isEmpty();
        return;
    }
    SelectShopCategoryIds(ids, names);
}

// Selects the item for these ids, adding one when needed. Ids are compared as text, so the same
// categories written in another order get an item of their own.
void CEditGoodsBasicPage::SelectShopCategoryIds(const QString& ids, const QString& names) {
    const qsizetype found = m_shopCategoryIds.indexOf(ids);
    if (found >= 0) {
        m_shopCategory->setCurrentIndex(int(found));
        return;
    }
    // Item and id text are appended together, which keeps the two lists in step by index.
    m_shopCategory->addItem(names);
    m_shopCategoryIds.append(ids);
    m_shopCategory->setCurrentIndex(m_shopCategory->count() - 1);
}

void CEditGoodsBasicPage::LoadStuffStatus(const std::vector<SGoodsRecord>& records) {
    m_stuffStatus->setEnabled(!records.empty());
    if (records.empty()) {
        m_stuffStatus->setCurrentIndex(-1);
        return;
    }
    // The list is still filled from the first goods, so a differing condition shows that one's
    // value. The mark is what keeps it out of the save.
    if (!AllSame(records, [](const SGoodsRecord& r) { return r.StuffStatus; }))
        MarkDiffering(m_stuffStatus);
    ILoginedUser* user = LoggedInUser();
    const SUserInfo* info = user ? &user->GetUserInfo() : nullptr;
    const bool shopSeller = info && ((info->Is_Service_W_Shop & kShopServiceBits) || info->UserType != 0);
    QString text;
    switch (records.front().StuffStatus) {
    // Sellers without a shop are not offered the "new" condition, so status 0 is looked up under
    // the "old" text for them; otherwise the search below could not find it.
    case 0:
        text = StringText(shopSeller ? &SStringTexts::StuffStatusNew : &SStringTexts::StuffStatusOld);
        break;
    case 1:
        text = StringText(&SStringTexts::StuffStatusOld);
        break;
    case 2:
        text = StringText(&SStringTexts::StuffStatusUnused);
        break;
    // An unknown status leaves the text empty, and FillConditionCombo then picks its default.
    default:
        break;
    }
    FillConditionCombo(text);
}

// Offers the conditions that fit the kind of seller and the current category, then selects the one
// whose text begins with the given text. It reads m_categoryId, so the category has to be settled
// before the call. It changes no mark; callers do that where it is needed.
void CEditGoodsBasicPage::FillConditionCombo(const QString& text) {
    ILoginedUser* user = LoggedInUser();
    const SUserInfo* info = user ? &user->GetUserInfo() : nullptr;
    const bool shopSeller = info && ((info->Is_Service_W_Shop & kShopServiceBits) || info->UserType != 0);
    const int prepay = user ? CheckPrepayCategory(&m_categoryId) : 0;
    if (!shopSeller)
        m_propertyEditor->ShowSignConsumerHint();
    else
        m_propertyEditor->ShowPrepayHint(prepay);
    m_stuffStatus->clear();
    const auto add = [this](QString SStringTexts::*key, int64_t status) {
        m_stuffStatus->addItem(StringText(key), QVariant::fromValue(status));
    };
    // There are three outcomes: two conditions without "new" for sellers without a shop or a
    // prepay result of 1 to 3, all three for a result of 0, and an empty list for any other
    // result.
    if (!shopSeller || (prepay >= 1 && prepay <= 3)) {
        add(&SStringTexts::StuffStatusOld, 1);
        add(&SStringTexts::StuffStatusUnused, 2);
    } else if (prepay == 0) {
        add(&SStringTexts::StuffStatusNew, 0);
        add(&SStringTexts::StuffStatusOld, 1);
        add(&SStringTexts::StuffStatusUnused, 2);
    }
    // A case-insensitive prefix search that starts after the first item and wraps around to it, so an
    // empty text picks the second item whenever there are two.
    const int count = m_stuffStatus->count();
    int chosen = -1;
    // With three items the order is 1, 2, 0; with one item it is just 0. With none the body does
    // not run, so there is no division by zero and the selection becomes -1.
    for (int step = 1; step <= count && chosen < 0; ++step) {
        const int index = step % count;
        if (m_stuffStatus->itemText(index).startsWith(text, Qt::CaseInsensitive))
            chosen = index;
    }
    m_stuffStatus->setCurrentIndex(chosen);
}

void CEditGoodsBasicPage::LoadLocation(const std::vector<SGoodsRecord>& records) {
    m_location->setEnabled(!records.empty());
    m_chooseLocation->setEnabled(!records.empty());
    if (records.empty()) {
        m_location->setCurrentIndex(-1);
        return;
    }
    // The null character keeps the two names apart, so that "ab" with "c" does not compare equal
    // to "a" with "bc".
    if (!AllSame(records, [](const SGoodsRecord& r) { return r.Prov + QChar(0) + r.City; })) {
        m_location->setCurrentIndex(-1);
        MarkDiffering(m_location);
        return;
    }
    // Selects the blank item first, since SetLocationText ignores an empty text and would leave
    // the previous place selected.
    m_location->setCurrentIndex(0);
    const SGoodsRecord& first = records.front();
    SetLocationText(LocationText(first.Prov, first.City));
}

void CEditGoodsBasicPage::LoadIncrement(const std::vector<SGoodsRecord>& records) {
    if (records.empty()) {
        m_increment->setText(QStringLiteral("1"));
        m_increment->setEnabled(false);
        m_customIncrement->setEnabled(false);
        m_customIncrement->setChecked(false);
        return;
    }
    m_increment->setEnabled(true);
    m_customIncrement->setEnabled(true);
    m_increment->setText(QStringLiteral("1"));
    if (AllSameMoney(records, &SGoodsRecord::Increment)) {
        const double value = records.front().Increment;
        // An increment below 0.01 counts as not set: the box is unticked and the amount left
        // blank, not shown as zero.
        if (std::fabs(value) < kSameMoney) {
            m_increment->setEnabled(false);
            m_increment->clear();
            m_customIncrement->setChecked(false);
        } else {
            // setChecked does not emit clicked, so the handler that enables the amount does not
            // run; the amount was enabled above for this case.
            m_customIncrement->setChecked(true);
            m_increment->setText(MoneyText(value));
        }
    } else {
        m_increment->clear();
        MarkDiffering(m_increment);
        m_customIncrement->setChecked(true);
    }
}

bool CEditGoodsBasicPage::CanGivePoints() const {
    if (m_categoryId == 0 || !LoggedInUser())
        return false;
    std::map<QString, QString> features;
    GetCategoryFeatures(m_categoryId, features);
    // Both keys must be present; their values are not looked at.
    return features.count(QStringLiteral("orbmall_point_lmt")) && features.count(QStringLiteral("orbmallEnable"));
}

// UserType 1 may always give points. Other sellers need the service bit and a category that
// supports points, so the answer can change with the category and is asked again each time.
bool CEditGoodsBasicPage::PointsAllowed() const {
    ILoginedUser* user = LoggedInUser();
    if (!user)
        return false;
    const SUserInfo& info = user->GetUserInfo();
    return info.UserType == 1 || ((info.Is_Service_W_Shop & kPointsServiceBit) && CanGivePoints());
}

// When points are not allowed the field is emptied and disabled but not marked, since StoreValues
// asks PointsAllowed itself and leaves the value out.
void CEditGoodsBasicPage::LoadPoints(const std::vector<SGoodsRecord>& records) {
    if (!PointsAllowed()) {
        m_points->clear();
        m_points->setEnabled(false);
        m_pointsLabel->setEnabled(false);
        return;
    }
    m_pointsLabel->setEnabled(!records.empty());
    m_points->setEnabled(!records.empty());
    if (records.empty()) {
        m_points->clear();
    } else if (AllSame(records, [](const SGoodsRecord& r) { return r.Action_Point; })) {
        m_points->setText(QString::number(records.front().Action_Point));
    } else {
        m_points->clear();
        MarkDiffering(m_points);
    }
}

// Clears the points for a newly chosen category. The mark goes too, because it belonged to the
// value shown before.
void CEditGoodsBasicPage::ResetPoints() {
    const bool allowed = PointsAllowed();
    m_points->clear();
    m_points->setEnabled(allowed);
    m_pointsLabel->setEnabled(allowed);
    UnmarkDiffering(m_points);
}

void CEditGoodsBasicPage::LoadStartTime(const std::vector<SGoodsRecord>& records) {
    const QDateTime now = QDateTime::currentDateTime();
    if (records.empty()) {
        m_startDay->setEnabled(false);
        m_startTime->setEnabled(false);
        return;
    }
    const CTime first = ParseDateTime(records.front().StartDate);
    const CTime current = now.toSecsSinceEpoch();
    // Start times in the past are all "started": they count as the same.
    const bool differ = std::any_of(records.begin() + 1, records.end(), [&](const SGoodsRecord& record) {
        // With the present at 1000 and the first start at 900, a start at 800 counts as the same,
        // since both are past, while 1200 differs. Two different times still to come, 1100 and
        // 1200, differ as well.
        const CTime time = ParseDateTime(record.StartDate);
        return time != first && (time > current || first > current);
    });
    if (differ) {
        m_startDay->setDateTime(now);
        m_startTime->setDateTime(now);
        MarkDiffering(m_startDay);
        MarkDiffering(m_startTime);
        m_startDay->setEnabled(false);
        m_startTime->setEnabled(false);
        return;
    }
    // The placeholder date would look like a real start in 1980, so the present moment is shown
    // instead.
    const QDateTime shown = first == NoStartTime() ? now : QDateTime::fromSecsSinceEpoch(first);
    // Each edit holds the full date and time. StoreValues takes the date from the first and the
    // time from the second, so both are given the same moment.
    m_startDay->setDateTime(shown);
    m_startTime->setDateTime(shown);
}

// Fills the recharge list and leaves it disabled; UpdateAutoFill, which knows the category's
// features, decides whether it opens.
void CEditGoodsBasicPage::LoadAutoFill(const std::vector<SGoodsRecord>& records) {
    m_autoFillAllowed = false;
    m_autoFill->setEnabled(false);
    m_autoFillLabel->setEnabled(false);
    m_autoFill->clear();
    m_autoFill->addItem(QString());
    // The items carry no data: their index is the stored type, so their order must not change.
    // Index 0 is the blank entry and also stands for any stored value other than 1 and 2.
    m_autoFill->addItem(StringText(&SStringTexts::AutoFillTypeA));
    m_autoFill->addItem(StringText(&SStringTexts::AutoFillTypeB));
    m_autoFill->setCurrentIndex(0);
    if (!records.empty()) {
        const int32_t autoFill = records.front().AutoFill;
        m_autoFill->setCurrentIndex(autoFill == 1 || autoFill == 2 ? autoFill : 0);
    }
}

void CEditGoodsBasicPage::UpdateAutoFill(const std::map<QString, QString>& features) {
    // The presence of the feature is enough, whatever its value.
    const bool allowed = features.count(QStringLiteral("auto_fill")) > 0 && !m_records.empty();
    m_autoFillAllowed = allowed;
    m_autoFill->setEnabled(allowed);
    m_autoFillLabel->setEnabled(allowed);
    if (!allowed) {
        // The blank entry is only for show here. As long as the category is the goods' own,
        // StoreValues leaves the type out and the stored one remains.
        m_autoFill->setCurrentIndex(0);
        return;
    }
    const int32_t autoFill = m_records.front().AutoFill;
    m_autoFill->setCurrentIndex(autoFill == 1 || autoFill == 2 ? autoFill : 0);
}

void CEditGoodsBasicPage::UpdateVideoTab(const std::map<QString, QString>& features) {
    // Goes back to the pictures before the second tab can be removed, so the page never stands on
    // a tab that disappears.
    m_subTabs->setCurrentIndex(0);
    const auto found = features.find(QStringLiteral("h_videoshow"));
    const bool video = found != features.end() && found->second.compare(QStringLiteral("1"), Qt::CaseInsensitive) == 0;
    // The number of tabs serves as the state: 1 without video, 2 with it. removeTab does not
    // delete the page, so m_videoPage stays valid and keeps its contents until it is added again.
    if (video && m_subTabs->count() == 1)
        m_subTabs->addTab(m_videoPage, m_videoPage->windowTitle());
    else if (!video && m_subTabs->count() == 2)
        m_subTabs->removeTab(1);
    m_picturesPage->update();
}

// ---- the seller's choices --------------------------------------------------------------------------

void CEditGoodsBasicPage::UpdateShippingControls() {
    const int64_t payer = SelectedData(m_payer);
    // Payer 0 shows the fees and lets them be typed, 1 shows them disabled, and 2 hides them in
    // favour of the template list. With no payer selected (-1) they are visible but disabled.
    const bool fees = payer != 2;
    for (QWidget* widget : m_feeWidgets)
        widget->setVisible(fees);
    for (CMoneyEdit* edit : {m_ordinaryFee, m_fastFee, m_emsFee})
        edit->setEnabled(payer == 0);
    m_postPageLabel->setVisible(payer == 2);
    m_postPage->setVisible(payer == 2);
}

void CEditGoodsBasicPage::UpdateAuctionTypeControls() {
    const int64_t type = SelectedData(m_auctionType);
    // Type 0 is the auction. Switching other goods to it selects payer item 1 and locks the list;
    // switching back unlocks the list but does not restore the earlier payer.
    if (type == 0) {
        m_priceLabel->setText(StringText(&SStringTexts::PriceTitleOfAuctionTypeA));
        m_customIncrement->setEnabled(true);
        m_increment->setEnabled(m_customIncrement->checkState() == Qt::Checked);
        // An auction's buyer never pays postage separately; a goods stored as an auction keeps the
        // payer it holds.
        if (m_records.empty() || m_records.front().GetAuctionType() != 0)
            m_payer->setCurrentIndex(1);
        m_payer->setEnabled(false);
        emit salePropertiesEnable(false);
    } else {
        // With no type selected the label is blank, because neither price title would be right.
        m_priceLabel->setText(type == 1 ? StringText(&SStringTexts::PriceTitleOfAuctionTypeB) : QString());
        m_customIncrement->setEnabled(false);
        m_increment->setEnabled(false);
        // Without an auction type (a stored type the list does not know) the payer stays as loaded, so
        // that a Save keeps a stored shipping option it cannot show either.
        m_payer->setEnabled(!m_records.empty());
        emit salePropertiesEnable(true);
    }
    // Has to come last: the payer may have been changed above by setCurrentIndex, which does not
    // emit activated, so the fee controls would otherwise not follow.
    UpdateShippingControls();
}

void CEditGoodsBasicPage::UpdateStartTimeControls() {
    // Only mode 1 uses a date and time, and without goods there is nothing to schedule.
    const bool scheduled = m_startMode->currentIndex() == 1 && !m_records.empty();
    m_startDay->setEnabled(scheduled);
    m_startTime->setEnabled(scheduled);
}

// Selects a title already in the list, or puts a new one on top and into the member's history. An
// empty text changes nothing, so clearing the field adds no blank entry.
void CEditGoodsBasicPage::SetTitleText(const QString& text) {
    const int found = m_title->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        m_title->setCurrentIndex(found);
        return;
    }
    if (text.isEmpty())
        return;
    m_title->insertItem(0, text);
    m_title->setCurrentIndex(0);
    if (ILoginedUser* user = LoggedInUser())
        PushHistory(user->GetUserConfig().HistoryOp.GoodsTitles, text);
}

// Shows a category path, adding it to the list and the history when it is new. The new item takes
// its id from m_categoryId, so the caller must set that first. An empty path leaves the selection
// alone.
void CEditGoodsBasicPage::SetCategoryText(const QString& path) {
    const int found = m_category->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        m_category->setCurrentIndex(found);
        return;
    }
    if (path.isEmpty())
        return;
    // Index 1 keeps the blank item at the top.
    m_category->insertItem(1, path, QVariant::fromValue(m_categoryId));
    m_category->setCurrentIndex(1);
    if (ILoginedUser* user = LoggedInUser())
        PushHistory(user->GetUserConfig().HistoryOp.Categories, m_categoryId);
}

void CEditGoodsBasicPage::SetLocationText(const QString& text) {
    const int found = m_location->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        m_location->setCurrentIndex(found);
        return;
    }
    if (text.isEmpty())
        return;
    m_location->insertItem(1, text);
    m_location->setCurrentIndex(1);
    if (ILoginedUser* user = LoggedInUser())
        PushHistory(user->GetUserConfig().HistoryOp.Locale, text, EHistoryLimit::None);
}

void CEditGoodsBasicPage::OnCategoryActivated(int index) {
    if (index < 0)
        return;
    // The blank item gives 0, meaning no category. The id is set before SetCategoryText, which
    // relies on it.
    m_categoryId = m_category->itemData(index).toLongLong();
    SetCategoryText(m_category->itemText(index));
    OnCategoryChanged();
}

void CEditGoodsBasicPage::OnChooseCategory() {
    // The chooser works on copies, so cancelling it leaves the category and everything that
    // depends on it untouched.
    int64_t id = m_categoryId;
    QString path;
    if (!ChooseCategory(id, path, this))
        return;
    m_categoryId = id;
    SetCategoryText(path);
    OnCategoryChanged();
}

// Brings everything that depends on the category into line after the seller chose one.
// m_categoryId must already hold the new id, since the editor, the conditions, the points and the
// features are all derived from it.
void CEditGoodsBasicPage::OnCategoryChanged() {
    UnmarkDiffering(m_category);
    UnmarkDiffering(m_propertyPlace);
    m_propertyPlace->setEnabled(true);
    // The editor moves to the new category keeping the values it can.
    m_propertyEditor->SetCategory(m_categoryId, 2);
    // From here the editor's values are the seller's own choice for the new category, so a save
    // takes them even if the goods had differing properties before.
    m_propertiesShown = true;
    // The conditions on offer depend on the category, so the list is made again and falls back to
    // its default. The mark is then removed by hand, as a selection made by code does not do it.
    FillConditionCombo(QString());
    UnmarkDiffering(m_stuffStatus);
    ResetPoints();
    std::map<QString, QString> features;
    if (m_categoryId != 0)
        GetCategoryFeatures(m_categoryId, features);
    UpdateVideoTab(features);
    UpdateAutoFill(features);
    emit categoryChanged();
    // Brings back the points the goods hold if the new category allows them, and marks them again
    // if they differ, after ResetPoints had emptied the field.
    LoadPoints(m_records);
}

void CEditGoodsBasicPage::OnChooseShopCategory() {
    CChooseShopCategory chooser(nullptr, this);
    const int index = m_shopCategory->currentIndex();
    // The index is checked against the id list, so an unselected list opens the chooser with
    // nothing ticked.
    chooser.SetSelectedIds(index >= 0 && index < m_shopCategoryIds.size() ? m_shopCategoryIds[index] : QString());
    if (chooser.exec() != QDialog::Accepted)
        return;
    QString ids;
    QString names;
    chooser.FormatSelectedIds(ids);
    chooser.GetSelectedNames(names);
    // Accepting the chooser replaces stored categories that could not be named. With the flag off,
    // an empty choice is stored as an empty text and clears them.
    m_shopCategoryUnshown = false;
    if (ids.isEmpty()) {
        m_shopCategory->setCurrentIndex(-1);
        return;
    }
    SelectShopCategoryIds(ids, names);
}

void CEditGoodsBasicPage::OnChooseLocation() {
    const QString splitter = StringText(&SStringTexts::LocaleSplitter);
    const QString current = m_location->currentText();
    // The shown text is split at the separator of the current language: if that were "-", "A-B"
    // would give province A and city B. A text without the separator opens the chooser with both
    // empty.
    const qsizetype at = splitter.isEmpty() ? -1 : current.indexOf(splitter);
    QString province = at < 0 ? QString() : current.left(at);
    QString city = at < 0 ? QString() : current.mid(at + splitter.size());
    if (!ChooseLocale(province, city, this))
        return;
    SetLocationText(province + splitter + city);
    // SetLocationText selects by code, which does not count as an edit, so the mark has to be
    // removed here.
    UnmarkDiffering(m_location);
}

// ---- what Save stores ------------------------------------------------------------------------------

QString CEditGoodsBasicPage::GetPriceText() const { return m_price->text(); }

// Gives -1 when no type is selected, which includes goods whose types differ.
int32_t CEditGoodsBasicPage::GetAuctionTypeValue() const { return int32_t(SelectedData(m_auctionType)); }

QString CEditGoodsBasicPage::GetQuantityText() const { return m_quantity->text(); }

void CEditGoodsBasicPage::ShowQuantity(const QString& text, bool enabled) {
    // The mark goes only when the text really changes. Showing an empty text over a differing
    // quantity, which is empty already, therefore leaves it marked and out of the save.
    if (text != m_quantity->text()) {
        m_quantity->setText(text);
        UnmarkDiffering(m_quantity);
    }
    m_quantity->setEnabled(enabled);
}

// Copies what the page shows into values, leaving a field unset where the goods are to keep their
// own. Besides saving, it serves the comparison of unsaved changes, so it must not alter the
// controls. Without goods the values stay as they were passed in.
void CEditGoodsBasicPage::StoreValues(SBasicPageValues& values) {
    if (m_records.empty())
        return;
    const auto unless = [this](const QWidget* control, auto value) {
        using Value = decltype(value);
        return IsDiffering(control) ? std::optional<Value>() : std::optional<Value>(value);
    };
    const auto selected = [this](const QComboBox* combo) {
        const int64_t data = SelectedData(combo);
        // An unmarked list can also have nothing selected, when the stored value is not among its
        // items; that gives no value either.
        return IsDiffering(combo) || data < 0 ? std::optional<int32_t>() : std::optional<int32_t>(int32_t(data));
    };
    const auto checked = [this](const QCheckBox* box) {
        return IsDiffering(box) || box->checkState() == Qt::PartiallyChecked
                   ? std::optional<bool>()
                   : std::optional<bool>(box->checkState() == Qt::Checked);
    };

    values.Title = unless(m_title, m_title->currentText());
    values.SellerCode = m_sellerCode->text();
    values.StartMode = m_startMode->currentIndex() < 0 ? std::optional<int32_t>() : m_startMode->currentIndex();
    // The two are stored together or not at all, so that a chosen day is not combined with a time
    // that merely stands in for differing ones.
    if (!IsDiffering(m_startDay) && !IsDiffering(m_startTime)) {
        values.StartDay = m_startDay->date();
        values.StartTime = m_startTime->time();
    }
    // A recharge type the category does not offer stays as the goods holds it, unless the seller chose
    // another category.
    const bool ownCategory = !m_records.empty() && m_categoryId == m_records.front().CategoryId;
    // When the seller moved to a category without recharge types, the index is 0 and is stored,
    // which drops the old type.
    if (m_autoFill->currentIndex() >= 0 && (m_autoFillAllowed || !ownCategory))
        values.AutoFill = m_autoFill->currentIndex();
    values.AuctionType = selected(m_auctionType);
    // A selected entry stores its ids. Without a selection an empty text is stored and clears the
    // categories, unless the goods has some that could not be named; then the field is left unset
    // and they remain.
    const int shop = m_shopCategory->currentIndex();
    if (shop >= 0 && shop < m_shopCategoryIds.size())
        values.ShopCategoryIds = m_shopCategoryIds[shop];
    else if (!m_shopCategoryUnshown)
        values.ShopCategoryIds = QString();
    if (!IsDiffering(m_category))
        values.CategoryId = m_categoryId;
    values.Duration = selected(m_duration);
    values.VipDiscount = checked(m_vipDiscount);
    // Points the member may not give are not shown, and the goods keeps what it holds.
    if (PointsAllowed())
        values.PointsText = unless(m_points, m_points->text());
    values.Payer = selected(m_payer);
    values.PostPageId = selected(m_postPage);
    values.EmsFeeText = unless(m_emsFee, m_emsFee->text());
    values.FastFeeText = unless(m_fastFee, m_fastFee->text());
    values.OrdinaryFeeText = unless(m_ordinaryFee, m_ordinaryFee->text());
    values.IncrementText = unless(m_increment, m_increment->text());
    values.PriceText = unless(m_price, m_price->text());
    values.QuantityText = unless(m_quantity, m_quantity->text());
    values.HaveGuarantee = checked(m_guarantee);
    values.HaveInvoice = checked(m_invoice);
    values.HaveFastDeliver = checked(m_fastDeliver);
    values.InShopWindow = checked(m_shopWindow);
    // With nothing selected the place is left unset, not stored as empty; the blank item at index
    // 0, in contrast, is a choice and is stored.
    if (!IsDiffering(m_location) && m_location->currentIndex() >= 0)
        values.Location = m_location->currentText();
    values.StuffStatus = selected(m_stuffStatus);
    // All three conditions guard the stored properties: the editor must show a category's
    // properties, they must not be marked as differing, and there must be a model to read.
    // Otherwise PropertyEditor stays unset.
    if (m_propertiesShown && !IsDiffering(m_propertyPlace) && m_propertyEditor->Model()) {
        SPropertyEditorValues editor;
        m_propertyEditor->GetInputProperties(editor.InputPropIds, editor.InputPropStr);
        m_propertyEditor->GetPropertyPairs(editor.Properties);
        editor.ConditionText = m_propertyEditor->GetConditionText();
        editor.MissingRequired = m_propertyEditor->Model()->GetMissingRequiredNames();
        editor.RelationDescription = m_propertyEditor->Model()->RelationDescription();
        values.PropertyEditor = std::move(editor);
    }
    // PointsText is unset both when points are not allowed and when they differ among the goods;
    // this flag tells the two cases apart.
    values.PointsAllowed = PointsAllowed();
    // Two tabs mean that the video page is in place, as UpdateVideoTab arranges it.
    values.VideoTabShown = m_subTabs->count() == 2;
    StoreMediaPages(*m_picturesPage, *m_videoPage, values);
}

void CEditGoodsBasicPage::GoodsSaved(const SBasicPageValues& values) {
    MediaPagesSaved(values, *m_picturesPage, *m_videoPage);
}

// Collects the values a save would store now and compares them with those kept by MarkUnchanged.
// Without a kept set the answer is true, so a page that was never marked counts as changed.
bool CEditGoodsBasicPage::HasUnsavedChanges() {
    SBasicPageValues now;
    StoreValues(now);
    return !m_unchanged || !SameBasicPageEdits(*m_unchanged, now);
}

// Takes the state from the controls and not from the records, so differences that come from
// showing a value, such as the formatting of money, do not count as edits. It belongs after a load
// has finished; before that it would keep the values of the previous goods.
void CEditGoodsBasicPage::MarkUnchanged() {
    SBasicPageValues values;
    StoreValues(values);
    m_unchanged = std::move(values);
}
