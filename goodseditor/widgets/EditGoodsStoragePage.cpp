/*
 * Lets the seller edit the sale side of goods: which values it is offered in, their own names and
 * pictures, and the SKU rows that follow from them. The tab page owns one SKU record and a table
 * model bound to it, and each value page works on that same record by reference. A tick, name or
 * new picture goes into the record first, then a signal makes the tab rebuild the table, list its
 * rows again and pass the quantity on to the basic data page. Loading runs the other way, from the
 * basic page's category through the record to freshly made value pages. Saving hands over pairs,
 * aliases, prices and three callbacks, which must run in the order stage, write, finish.
 */
#include "goodseditor/widgets/EditGoodsStoragePage.h"

#include "app/core/PagePictureStore.h"
#include "app/core/UserCenter.h"
#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/LocalPictureChooser.h"
#include "app/widgets/PictureEx.h"
#include "app/widgets/PictureSpaceDlg.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/PPToolTip.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/GoodsMediaPages.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What the page shows for a category without sale properties.
const QString kNoSalePropertiesText = QStringLiteral("您当前选择的类目没有销售属性");

constexpr int kNameWidth = 185;
constexpr int kAliasWidth = 230;
constexpr int kPictureColumnWidth = 80;
constexpr int kPictureSide = 150;
constexpr int kDeleteButtonWidth = 28;
// Minimum height of both the tab control and the label that takes its place, so swapping one for
// the other keeps the SKU list below at least this far down.
constexpr int kTabsHeight = 220;

// Gives null when there is no user center, so callers test the pointer before they read the
// member's limits or nick.
ILoginedUser* StorageMember() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

// The key is a pointer to a member of SStringTexts, so one helper serves every text. Without a
// loaded catalogue the built-in texts answer. The catalogue is held until the string has been
// copied out.
QString StorageText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

// Anything but the two number editors becomes plain text. ShowSkuRows never asks for a column
// whose editor is None.
int32_t InputKindOf(ESkuCellEditor editor) {
    switch (editor) {
    case ESkuCellEditor::Decimal:
        return CEditEx::kDecimal;
    case ESkuCellEditor::WholeNumber:
        return CEditEx::kInteger;
    default:
        return CEditEx::kText;
    }
}

}  // namespace

// ---- one sale property's values --------------------------------------------------------------------

const QString CEditGoodsStorageInfoPage::kCustomValuesTip =
    QStringLiteral("这个宝贝有自定义的销售属性，Quillmate暂不支持增加自定义的销售属性，请在Zanvel网编辑！");

// The record is the tab page's own and must outlive this page; the property is copied, so the
// caller's list of properties may go away after the constructor.
CEditGoodsStorageInfoPage::CEditGoodsStorageInfoPage(SGoodsSkuRecord& record, const SSalePropertyItem& property,
                                                     int32_t pictureQuota, QWidget* parent)
    : QWidget(parent), m_record(record), m_property(property), m_pictureQuota(pictureQuota) {
    SetControlId(this, kDialogId);
    // This title becomes the tab's label. A required property named "Size" shows as "Size*".
    setWindowTitle(property.AliasName + (property.Required ? QStringLiteral("*") : QString()));
    m_values = new CListCtrlExt(this);
    SetControlId(m_values, kValueListId);
    m_values->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table's built-in editing is off. Names are typed only through the list's own edit cells,
    // which report back through cellEdited.
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->verticalHeader()->hide();

    // The picture of the selected value with its three buttons, beside the list.
    m_pictureBox = new QWidget(this);
    m_picture = new CPictureEx(m_pictureBox);
    SetControlId(m_picture, kPictureId);
    m_picture->setMinimumSize(kPictureSide, kPictureSide);
    m_local = new QPushButton(QStringLiteral("从本地选择"), m_pictureBox);
    SetControlId(m_local, kLocalPictureId);
    m_space = new QPushButton(QStringLiteral("从图片空间选择"), m_pictureBox);
    SetControlId(m_space, kSpacePictureId);
    m_delete = new QPushButton(QStringLiteral("X"), m_pictureBox);
    SetControlId(m_delete, kDeletePictureId);
    m_delete->setMaximumWidth(kDeleteButtonWidth);
    auto* pictureLayout = new QVBoxLayout(m_pictureBox);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(m_picture, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_local);
    buttons->addWidget(m_space);
    buttons->addWidget(m_delete);
    pictureLayout->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_values, 1);
    layout->addWidget(m_pictureBox);

    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue ? catalogue->GoodsStorageInfoPage : CMainLanguage::BuiltIn().GoodsStorageInfoPage,
                     m_font);
    m_tip = std::make_unique<CPPToolTip>();
    InitToolTip(*m_tip, this, GetGuiConfig()->TooltipCtrl);

    // itemChanged also comes for changes made by code, not just for a click on a check box. Every
    // method here that sets check states therefore raises m_filling first.
    connect(m_values, &QTableWidget::itemChanged, this, &CEditGoodsStorageInfoPage::OnItemChanged);
    connect(m_values, &CListCtrlExt::cellEdited, this, &CEditGoodsStorageInfoPage::OnAliasEdited);
    connect(m_values, &QTableWidget::cellClicked, this, &CEditGoodsStorageInfoPage::OnCellClicked);
    connect(m_values, &QTableWidget::currentCellChanged, this, [this] { ShowValuePicture(); });
    connect(m_local, &QPushButton::clicked, this, &CEditGoodsStorageInfoPage::ChooseLocalPicture);
    connect(m_space, &QPushButton::clicked, this, &CEditGoodsStorageInfoPage::ChooseSpacePicture);
    connect(m_delete, &QPushButton::clicked, this, &CEditGoodsStorageInfoPage::DeletePicture);
    // Comes last because it needs the widgets above, and its selection of the first row already
    // shows a picture in the picture box.
    Fill();
}

CEditGoodsStorageInfoPage::~CEditGoodsStorageInfoPage() = default;

// Builds the whole list again from the record: columns first, since their number depends on the
// property, then one row per value. m_filling stays set until the last row is in, so no cell
// written here is taken for a tick by the seller.
void CEditGoodsStorageInfoPage::Fill() {
    m_filling = true;
    m_values->ClearCells();
    m_values->clear();
    m_pictureCount = 0;
    QStringList titles{StorageText(&SStringTexts::PropName)};
    if (m_property.CustomerRename)
        titles << StorageText(&SStringTexts::PropAliasName);
    // The picture column comes after the titles gathered so far: index 2 when there is a name
    // column for the seller, otherwise 1. It is -1 when the property takes no pictures or the
    // quota is 0, and the picture methods use that -1 as their sign to do nothing.
    m_pictureColumn = m_property.AllowPic && m_pictureQuota > 0 ? int32_t(titles.size()) : -1;
    if (m_pictureColumn >= 0)
        titles << StorageText(&SStringTexts::PropAliasPic);
    m_pictureBox->setVisible(m_pictureColumn >= 0);
    m_values->setColumnCount(int(titles.size()));
    m_values->setHorizontalHeaderLabels(titles);
    m_values->setColumnWidth(kNameColumn, kNameWidth);
    if (m_property.CustomerRename) {
        m_values->setColumnWidth(kAliasColumn, kAliasWidth);
        m_values->AddEditableCell(-1, kAliasColumn, CEditEx::kText);
    }
    if (m_pictureColumn >= 0)
        m_values->setColumnWidth(m_pictureColumn, kPictureColumnWidth);
    // Goods with sale values of their own making cannot have values ticked here: their SKUs would lose
    // them.
    m_checkable = !m_record.HasCustomSkus();
    std::vector<SSaleValueItem> values;
    m_record.GetPropertyValues(m_property.PropertyId, values);
    m_values->setRowCount(int(values.size()));
    for (int row = 0; row < int(values.size()); ++row) {
        const SSaleValueItem& value = values[size_t(row)];
        // A value's alias from the reference data is shown in place of its plain name when there
        // is one. The seller's own name is a separate matter and has its own column.
        auto* name = new QTableWidgetItem(value.ValueName_Alias.isEmpty() ? value.ValueName : value.ValueName_Alias);
        // The value id kept in the name cell is the only link from a row back to the record;
        // ValueIdOf and the change handlers read it from here.
        name->setData(Qt::UserRole, value.ValueId);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without the flag and a check state the cell shows no box at all, which is how goods with
        // custom values appear.
        if (m_checkable) {
            flags |= Qt::ItemIsUserCheckable;
            name->setCheckState(m_record.IsPropertyValueSelected(m_property.PropertyId, value.ValueId) ? Qt::Checked
                                                                                                       : Qt::Unchecked);
        }
        name->setFlags(flags);
        m_values->setItem(row, kNameColumn, name);
        if (m_property.CustomerRename) {
            // Declared inside the loop so that each row starts with an empty name and cannot show
            // the one of the row before.
            QString alias;
            m_record.GetValueAlias(m_property.PropertyId, value.ValueId, alias);
            auto* aliasItem = new QTableWidgetItem(alias);
            aliasItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_values->setItem(row, kAliasColumn, aliasItem);
        }
        if (m_pictureColumn >= 0) {
            const bool hasPicture = HasPicture(value.ValueId);
            SetPictureCell(row, hasPicture);
            // The count starts here and is then kept current by PictureTaken and DeletePicture.
            // With three values of which two have pictures it is 2, and a quota of 2 then leaves
            // no room for the third.
            m_pictureCount += hasPicture ? 1 : 0;
        }
    }
    m_filling = false;
    // Selecting the first row also shows its picture. An empty list has no row to select, so the
    // picture box is emptied directly.
    if (!values.empty())
        SelectRow(0);
    else
        ShowValuePicture();
}

// Brings the boxes in line with the record without emitting changed, so the caller must change the
// record first and list the SKU rows itself.
void CEditGoodsStorageInfoPage::ShowSelection() {
    if (!m_checkable)
        return;
    m_filling = true;
    for (int row = 0; row < m_values->rowCount(); ++row) {
        QTableWidgetItem* name = m_values->item(row, kNameColumn);
        const int32_t valueId = name->data(Qt::UserRole).toInt();
        name->setCheckState(m_record.IsPropertyValueSelected(m_property.PropertyId, valueId) ? Qt::Checked
                                                                                             : Qt::Unchecked);
    }
    m_filling = false;
}

// Takes a tick from the list into the record. The signal comes for every column and also for text
// changes, so only the name column counts, and a state the record already has ends here without
// rebuilding the SKU rows.
void CEditGoodsStorageInfoPage::OnItemChanged(QTableWidgetItem* item) {
    if (m_filling || !m_checkable || !item || item->column() != kNameColumn)
        return;
    const int32_t valueId = item->data(Qt::UserRole).toInt();
    const bool checked = item->checkState() == Qt::Checked;
    if (checked == m_record.IsPropertyValueSelected(m_property.PropertyId, valueId))
        return;
    m_record.SetPropertyValueChecked(m_property.PropertyId, valueId, checked);
    emit changed();
}

// Stores the seller's name for a value, ticks the value if the name is not empty, and emits
// changed once for both.
void CEditGoodsStorageInfoPage::OnAliasEdited() {
    int32_t row = 0;
    int32_t column = 0;
    // The signal carries no position, so the cell is asked from the list. It is checked against
    // the present rows before any item is read.
    if (!m_values->GetEditorCell(row, column) || column != kAliasColumn || row < 0 || row >= m_values->rowCount())
        return;
    QTableWidgetItem* name = m_values->item(row, kNameColumn);
    QTableWidgetItem* aliasItem = m_values->item(row, kAliasColumn);
    const int32_t valueId = name->data(Qt::UserRole).toInt();
    const QString alias = aliasItem ? aliasItem->text().trimmed() : QString();
    // Setting the trimmed text and the tick below both raise itemChanged. With the flag up
    // OnItemChanged stays out, so an unticked value that gets a name causes one rebuild instead of
    // two.
    m_filling = true;
    // The trimmed text goes back into the cell so that list and record agree: " red " becomes
    // "red" in both.
    if (aliasItem)
        aliasItem->setText(alias);
    m_record.SetValueAlias(m_property.PropertyId, valueId, alias);
    // A name given to a value offers the goods in it; clearing the name keeps a ticked value ticked.
    if (m_checkable && !alias.isEmpty()) {
        name->setCheckState(Qt::Checked);
        // OnItemChanged is silenced at this point, so the record has to be ticked here by hand.
        if (!m_record.IsPropertyValueSelected(m_property.PropertyId, valueId))
            m_record.SetPropertyValueChecked(m_property.PropertyId, valueId, true);
    }
    m_filling = false;
    emit changed();
}

void CEditGoodsStorageInfoPage::OnCellClicked(int row, int column) {
    if (!m_checkable) {
        // The cell's rectangle is in viewport coordinates, hence the mapping through the viewport
        // and not through the list. The tip appears at the cell's lower left corner.
        const QRect cell = m_values->visualRect(m_values->model()->index(row, column));
        m_tip->ShowHelpTooltip(m_values->viewport()->mapToGlobal(cell.bottomLeft()), kCustomValuesTip, m_values);
    }
}

// ---- value pictures ----

int CEditGoodsStorageInfoPage::SelectedRow() const {
    // The current row is -1 when nothing is current. Callers treat -1 as "no value selected" and
    // stop.
    const int row = m_values->currentRow();
    return row >= 0 && row < m_values->rowCount() ? row : -1;
}

// Needs a valid row. Fill puts a name item into every row, so the item exists for any row
// SelectedRow gives other than -1.
int32_t CEditGoodsStorageInfoPage::ValueIdOf(int row) const {
    return m_values->item(row, kNameColumn)->data(Qt::UserRole).toInt();
}

bool CEditGoodsStorageInfoPage::HasPicture(int32_t valueId) const {
    QString path;
    m_record.GetValuePicturePath(m_property.PropertyId, valueId, path);
    return !path.isEmpty();
}

void CEditGoodsStorageInfoPage::SetPictureCell(int row, bool hasPicture) {
    auto* cell = new QTableWidgetItem(hasPicture ? StorageText(&SStringTexts::PropPicExist) : QString());
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The flag is restored, not cleared, because Fill calls this in the middle of its own run.
    // Clearing it would end Fill's silence at the first row.
    const bool filling = m_filling;
    m_filling = true;
    // The table takes ownership of the new item and deletes the one it replaces.
    m_values->setItem(row, m_pictureColumn, cell);
    m_filling = filling;
}

void CEditGoodsStorageInfoPage::SelectRow(int row) {
    if (row < 0 || row >= m_values->rowCount())
        return;
    m_values->setCurrentCell(row, kNameColumn);
    m_values->selectRow(row);
    // currentCellChanged comes only when the current cell really moves. This call shows the
    // picture also when the row was already the current one.
    ShowValuePicture();
}

// Load and Draw must both succeed. An empty path skips them and goes straight to emptying the
// control, which is how a value without a picture is shown.
bool CEditGoodsStorageInfoPage::ShowPictureFile(const QString& path) {
    if (!path.isEmpty() && m_picture->Load(path) && m_picture->Draw())
        return true;
    m_picture->UnLoad();
    update();
    return false;
}

void CEditGoodsStorageInfoPage::ShowValuePicture() {
    if (m_pictureColumn < 0)
        return;
    const int row = SelectedRow();
    QString path;
    // With no row selected the path stays empty and the control is emptied.
    if (row >= 0)
        m_record.GetValuePicturePath(m_property.PropertyId, ValueIdOf(row), path);
    ShowPictureFile(path);
}

// Replacing a picture does not raise the count, so a value that has one always passes. With a
// quota of 5 and five pictures, a sixth value is refused while any of the five can still change
// theirs.
bool CEditGoodsStorageInfoPage::RoomForPicture(int row) {
    if (HasPicture(ValueIdOf(row)) || m_pictureCount < m_pictureQuota)
        return true;
    ShowMessageBox(this, FormatMessageText(&SMessageTexts::Err_StorageEdt_PictureOverCount, {}),
                   StorageText(&SStringTexts::TxtDescr_MainPage_MainAppName), EMsgButtons::Ok, EMsgIcon::Information);
    return false;
}

// The quota is checked before the dialog opens, so the seller does not pick a file only to have it
// refused. When several files come back, only the first is used.
void CEditGoodsStorageInfoPage::ChooseLocalPicture() {
    const int row = SelectedRow();
    if (m_pictureColumn < 0 || row < 0 || !RoomForPicture(row))
        return;
    const QStringList files = ChooseLocalPictures(this);
    if (!files.isEmpty())
        TakeLocalPicture(files.front());
    m_values->setFocus();
}

void CEditGoodsStorageInfoPage::ChooseSpacePicture() {
    const int row = SelectedRow();
    if (m_pictureColumn < 0 || row < 0 || !RoomForPicture(row))
        return;
    // An empty address means nothing was chosen, and the value keeps what it has.
    const QString url = RunPictureSpaceDialog(this, EPictureSpaceMode::Picture);
    if (!url.isEmpty())
        TakeSpacePicture(url);
    update();
}

// Checks run from cheap to costly: selection and member, file size, then whether the picture can
// be shown. The record changes only after all of them passed.
bool CEditGoodsStorageInfoPage::TakeLocalPicture(const QString& path) {
    const int row = SelectedRow();
    ILoginedUser* member = StorageMember();
    if (m_pictureColumn < 0 || row < 0 || !member)
        return false;
    const int32_t limitKb = member->GetUserInfo().SkuPicSize;
    // The limit is in kilobytes: 500 allows up to 512000 bytes, and a file of exactly that size
    // still passes. The multiplication is done in 64 bits so a large limit cannot overflow. A
    // missing file has size 0 and is left for ShowPictureFile to refuse.
    if (QFileInfo(path).size() > qint64(limitKb) * 1024) {
        ShowMessageBox(this, FormatMessageText(&SMessageTexts::Err_BscEdt_PictureNonPrimarySize, {limitKb}),
                       StorageText(&SStringTexts::TxtDescr_MainPage_MainAppName), EMsgButtons::Ok,
                       EMsgIcon::Information);
        return false;
    }
    const int32_t valueId = ValueIdOf(row);
    // Must be read before the record takes the new picture. Afterwards the value would already
    // have one, and PictureTaken would not count it.
    const bool hadPicture = HasPicture(valueId);
    if (!ShowPictureFile(path))
        return false;
    // Stored as an absolute path, so the file is still found at save time if the working directory
    // changes.
    m_record.SetValuePicture(m_property.PropertyId, valueId, QFileInfo(path).absoluteFilePath());
    PictureTaken(row, hadPicture);
    return true;
}

bool CEditGoodsStorageInfoPage::TakeSpacePicture(const QString& url) {
    const int row = SelectedRow();
    ILoginedUser* member = StorageMember();
    if (m_pictureColumn < 0 || row < 0 || !member)
        return false;
    // Only a download that gave a picture leaves a file (under its MD5), and only such a file is taken.
    const QString md5 = StorePagePicture(url, MemberPictureFolder());
    if (md5.isEmpty())
        return false;
    const int32_t valueId = ValueIdOf(row);
    const bool hadPicture = HasPicture(valueId);
    // The download is found again by the member's nick and the MD5. The record below gets the MD5
    // together with the address, unlike a local picture, which it knows by its path.
    if (!ShowPictureFile(GetGoodsPictureFile(member->GetNick(), md5)))
        return false;
    m_record.SetValuePictureUrl(m_property.PropertyId, valueId, md5, url);
    PictureTaken(row, hadPicture);
    return true;
}

// Call only after the record took the picture. hadPicture tells a replacement from a first
// picture: with a count of 3, a replacement leaves 3 and a first picture makes it 4.
void CEditGoodsStorageInfoPage::PictureTaken(int row, bool hadPicture) {
    const int32_t valueId = ValueIdOf(row);
    if (m_checkable && !m_record.IsPropertyValueSelected(m_property.PropertyId, valueId)) {
        // The tick is set in list and record by hand with the handler silenced, so that changed is
        // emitted once, at the end, when the cell and count are right too.
        m_filling = true;
        m_values->item(row, kNameColumn)->setCheckState(Qt::Checked);
        m_filling = false;
        m_record.SetPropertyValueChecked(m_property.PropertyId, valueId, true);
    }
    SetPictureCell(row, true);
    if (!hadPicture)
        ++m_pictureCount;
    emit changed();
}

void CEditGoodsStorageInfoPage::DeletePicture() {
    const int row = SelectedRow();
    if (m_pictureColumn < 0 || row < 0 || !HasPicture(ValueIdOf(row)))
        return;
    // Anything but Ok, closing the box included, leaves the picture as it is.
    if (ShowMessageBox(this, StorageText(&SStringTexts::PropSavePicWarning),
                       StorageText(&SStringTexts::TxtDescr_MainPage_MainAppName), EMsgButtons::OkCancel,
                       EMsgIcon::Question) != EMsgAnswer::Ok)
        return;
    m_picture->UnLoad();
    m_record.SetValuePicture(m_property.PropertyId, ValueIdOf(row), QString());
    SetPictureCell(row, false);
    --m_pictureCount;
    m_values->setFocus();
}

// ---- the tab ---------------------------------------------------------------------------------------

CEditGoodsStoragePage::CEditGoodsStoragePage(CEditGoodsBasicPage* basicPage, QWidget* parent)
    : QWidget(parent), m_basicPage(basicPage) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("编辑销售属性"));
    // The tab control and the label share the place above the SKU list; LoadSaleProperties shows
    // one of them and hides the other.
    m_tabs = new QTabWidget(this);
    SetControlId(m_tabs, kTabId);
    m_tabs->setMinimumHeight(kTabsHeight);
    m_noSaleProperties = new QLabel(kNoSalePropertiesText, this);
    m_noSaleProperties->setWordWrap(true);
    SetControlId(m_noSaleProperties, kNoSalePropertiesId);
    m_noSaleProperties->setAlignment(Qt::AlignCenter);
    m_noSaleProperties->setMinimumHeight(kTabsHeight);
    m_noSaleProperties->hide();
    m_skuList = new CListCtrlExt(this);
    SetControlId(m_skuList, kSkuListId);
    m_skuList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_skuList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_skuList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_skuList->verticalHeader()->hide();
    // The seller-code column takes the rest of the list's width, also after the editor was resized.
    m_skuList->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_noSaleProperties);
    layout->addWidget(m_skuList, 1);
    connect(m_skuList, &CListCtrlExt::cellEdited, this, &CEditGoodsStoragePage::OnSkuCellEdited);
    // Without a basic page the tab still works: it then uses category 0, an empty price text, and
    // treats sale properties as allowed.
    if (m_basicPage) {
        connect(m_basicPage, &CEditGoodsBasicPage::categoryChanged, this, [this] {
            // Set before the reload to tell this path from LoadGoods. StoreValues uses it to
            // decide whether the goods' stored sale values still apply.
            m_categoryChosen = true;
            LoadSaleProperties();
        });
        connect(m_basicPage, &CEditGoodsBasicPage::salePropertiesEnable, this,
                &CEditGoodsStoragePage::SetSalePropertiesAllowed);
        connect(m_basicPage, &CEditGoodsBasicPage::salePropertiesChanged, this, &CEditGoodsStoragePage::ApplySaleText);
    }
    ApplyTexts();
}

CEditGoodsStoragePage::~CEditGoodsStoragePage() = default;

void CEditGoodsStoragePage::ApplyTexts() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue ? catalogue->EditGoodsStorageDlg : CMainLanguage::BuiltIn().EditGoodsStorageDlg,
                     m_font);
}

void CEditGoodsStoragePage::ApplyLanguage() { ApplyTexts(); }

// Keeps its own copy of the records and resets the flags. The category is read from the basic
// page, so that page must already hold these goods.
void CEditGoodsStoragePage::LoadGoods(const SEditorGoods& goods) {
    m_records = goods.Records;
    m_categoryChosen = false;
    m_edited = false;
    m_touched = false;
    LoadSaleProperties();
}

void CEditGoodsStoragePage::ClearPages() {
    // QTabWidget::clear only takes the pages out and does not delete them, hence the loop.
    // Deleting a page also ends its signal connections.
    m_tabs->clear();
    for (CEditGoodsStorageInfoPage* page : m_infoPages)
        delete page;
    m_infoPages.clear();
    m_skuList->ClearCells();
    m_skuList->clear();
    m_skuList->setRowCount(0);
    m_skuList->setColumnCount(0);
}

// Replaces everything the page shows with what the basic page's category and the loaded records
// give. Runs for newly loaded goods as well as for a change of category; the records stay those of
// the last LoadGoods.
void CEditGoodsStoragePage::LoadSaleProperties() {
    ClearPages();
    const int64_t categoryId = m_basicPage ? m_basicPage->GetCategoryId() : 0;
    std::vector<SSalePropertyItem> properties;
    m_loadFailure.clear();
    try {
        // With no goods loaded the category is passed as 0, the same empty load the failure path
        // below uses.
        m_record.LoadFromGoods(m_records.empty() ? 0 : categoryId, m_records);
        m_record.GetSaleProperties(properties);
    } catch (const CXException& failure) {
        // A store that cannot be read is no category without sale properties: the page says why it shows
        // none, and Save keeps what the goods holds of them.
        m_loadFailure = FormatMessageText(&SMessageTexts::SalePropertiesUnreadable, {StoreFailureReason(failure)});
        // A load that failed halfway may have left part of its data in the record, so the record
        // is emptied before the page goes on.
        m_record.LoadFromGoods(0, {});
        properties.clear();
    }
    m_noSaleProperties->setText(m_loadFailure.isEmpty() ? kNoSalePropertiesText : m_loadFailure);
    // The category's description template goes with its sale properties, also when the seller chose
    // another category.
    if (m_descPage)
        m_descPage->SetTemplatePath(m_record.GetCategoryFeature(QStringLiteral("desc_guide_c")));
    m_noSaleProperties->setVisible(properties.empty());
    m_tabs->setVisible(!properties.empty());
    ILoginedUser* member = StorageMember();
    // Without a member the quota is 0, and the value pages then show no picture column.
    const int32_t pictureQuota = member ? member->GetUserInfo().SkuPicCount : 0;
    for (const SSalePropertyItem& property : properties) {
        // The tab control is the parent, while m_infoPages keeps plain pointers to the same pages.
        // Both must be cleared together, which ClearPages does.
        auto* page = new CEditGoodsStorageInfoPage(m_record, property, pictureQuota, m_tabs);
        m_tabs->addTab(page, page->windowTitle());
        m_infoPages.push_back(page);
        connect(page, &CEditGoodsStorageInfoPage::changed, this, [this] {
            // m_edited is cleared by MarkUnchanged, m_touched only by the next LoadGoods.
            // StoreValues needs the second to know whether the stored pairs may be kept.
            m_edited = true;
            m_touched = true;
            RebuildSkuRows();
        });
    }
    if (!m_infoPages.empty())
        m_tabs->setCurrentIndex(0);
    // Columns must be there before the rows are listed, since ShowSkuRows takes titles, widths and
    // editors from them.
    m_table.LoadColumns(m_skuList->viewport()->width());
    // The table lists what the goods holds: a ticked value none of its SKUs takes makes no row the seller
    // did not ask for, and a save without a change writes none.
    ShowHeldSkuRows();
    // The page can be used only with goods loaded and a sale type other than auction.
    // SetSalePropertiesAllowed applies the same two conditions when the sale type changes later.
    EnableChildWindows(this, !m_records.empty() && SalePropertiesAllowed());
}

bool CEditGoodsStoragePage::SalePropertiesAllowed() const {
    // Type 0 is the auction.
    return !m_basicPage || m_basicPage->GetAuctionTypeValue() != 0;
}

void CEditGoodsStoragePage::SetSalePropertiesAllowed(bool allowed) {
    EnableChildWindows(this, allowed && !m_records.empty());
}

// Used after a tick, name or picture changed. The list and the goods quantity are refreshed even
// when the rebuild failed, so they match whatever rows the table holds.
void CEditGoodsStoragePage::RebuildSkuRows(const QString& saleText) {
    try {
        m_table.Rebuild(m_basicPage ? m_basicPage->GetPriceText() : QString(), saleText);
    } catch (const CXException&) {
        // The rows stay as they were listed.
    }
    ShowSkuRows();
    UpdateGoodsQuantity();
}

void CEditGoodsStoragePage::ShowHeldSkuRows() {
    m_table.ShowHeldRows(m_basicPage ? m_basicPage->GetPriceText() : QString());
    ShowSkuRows();
    UpdateGoodsQuantity();
}

// Copies the table model into the list from scratch, columns and edit cells included. List row and
// column numbers equal the model's, and OnSkuCellEdited relies on that to find the cell that was
// edited.
void CEditGoodsStoragePage::ShowSkuRows() {
    m_skuList->ClearCells();
    m_skuList->clear();
    const std::vector<SSkuTableColumn>& columns = m_table.Columns();
    m_skuList->setColumnCount(int(columns.size()));
    QStringList titles;
    for (int column = 0; column < int(columns.size()); ++column) {
        const SSkuTableColumn& entry = columns[size_t(column)];
        titles << entry.Title;
        // No column gets narrower than 60: a width of 0 becomes 60, one of 120 stays.
        m_skuList->setColumnWidth(column, std::max(entry.Width, 60));
        // Columns without an editor get no edit cell and stay read-only.
        if (entry.Editor != ESkuCellEditor::None)
            m_skuList->AddEditableCell(-1, column, InputKindOf(entry.Editor));
    }
    m_skuList->setHorizontalHeaderLabels(titles);
    // The table gives every row one cell per column: the list shows them as they are.
    const std::vector<SSkuTableRow>& rows = m_table.Rows();
    m_skuList->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const QStringList& cells = rows[size_t(row)].Cells;
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_skuList->setItem(row, column, item);
        }
    }
}

// Hands the typed text to the table model, which decides whether to take it. Only an accepted
// value marks the goods as edited and updates the goods quantity.
void CEditGoodsStoragePage::OnSkuCellEdited() {
    int32_t row = 0;
    int32_t column = 0;
    if (!m_skuList->GetEditorCell(row, column) || row < 0 || column < 0)
        return;
    QTableWidgetItem* item = m_skuList->item(row, column);
    if (!item)
        return;
    if (!m_table.SetCellAt(size_t(row), size_t(column), item->text())) {
        // No cell of the table's: the list shows what the table holds again.
        if (size_t(row) < m_table.Rows().size() && column < m_table.Rows()[size_t(row)].Cells.size())
            item->setText(m_table.Rows()[size_t(row)].Cells[column]);
        return;
    }
    // The model's own text is shown, which may differ from what was typed.
    item->setText(m_table.Rows()[size_t(row)].Cells[column]);
    m_edited = true;
    m_touched = true;
    UpdateGoodsQuantity();
}

void CEditGoodsStoragePage::UpdateGoodsQuantity() {
    if (!m_basicPage || m_records.empty())
        return;
    // The table works out both the text and whether the field can be typed in, from the sale type
    // and the quantity now shown.
    const SGoodsQuantityField field =
        m_table.GoodsQuantity(m_basicPage->GetAuctionTypeValue(), m_basicPage->GetQuantityText());
    m_basicPage->ShowQuantity(field.Text, field.Enabled);
}

// The ticks change in the record and not by clicks, and ShowSelection emits no signal. So the
// flags are set here, and the SKU rows are listed once at the end instead of once per value.
void CEditGoodsStoragePage::ApplySaleText(const QString& saleText) {
    m_edited = true;
    m_touched = true;
    try {
        m_table.ApplySaleText(saleText, m_basicPage ? m_basicPage->GetPriceText() : QString());
    } catch (const CXException&) {
    }
    for (CEditGoodsStorageInfoPage* page : m_infoPages)
        page->ShowSelection();
    ShowSkuRows();
    UpdateGoodsQuantity();
}

// ---- Save ------------------------------------------------------------------------------------------

QByteArray CEditGoodsStoragePage::StoredSalePairs() const {
    // Needs at least one record and reads only the first. A property may have several values, so
    // the whole range of each sale property is copied: from stored pairs 5:1, 7:2 and 7:3 with 7
    // as the only sale property, 7:2 and 7:3 remain.
    PropertyPairMap stored;
    ReadPropertyBlob(m_records.front().PropertiesBytes(), stored);
    PropertyPairMap sale;
    for (const CategoryPropertyRecord& property : m_record.SaleProperties) {
        const auto [first, end] = stored.equal_range(property.PropertyId);
        sale.insert(first, end);
    }
    QByteArray pairs;
    WritePropertyBlob(sale, pairs);
    return pairs;
}

// Works through the cases in order: no goods, failed load, auction, category without sale
// properties, then the normal save. An early return without setting SaleProperties leaves that
// part of the values as the caller passed it.
void CEditGoodsStoragePage::StoreValues(SBasicPageValues& values) {
    if (m_records.empty())
        return;
    if (!m_loadFailure.isEmpty()) {
        // Without what could not be read no save can keep the sale values and SKU rows the goods holds: the
        // save is refused with the failure before anything is written.
        SSalePageValues refused;
        // The callback holds its own copy of the message, so the refusal does not depend on the
        // page's member at the time it runs.
        refused.Stage = [why = m_loadFailure](QString& failure) {
            failure = why;
            return false;
        };
        values.SaleProperties = std::move(refused);
        return;
    }
    if (!SalePropertiesAllowed()) {
        // An auction sells without SKUs, yet the goods keeps the sale values and rows it holds: the
        // property editor's pairs never hold them.
        if (m_record.SaleProperties.empty() || m_record.ModelCategoryId != m_records.front().CategoryId)
            return;
        SSalePageValues kept;
        for (const CategoryPropertyRecord& property : m_record.SaleProperties)
            kept.PropertyIds.push_back(property.PropertyId);
        kept.Pairs = StoredSalePairs();
        kept.Aliases = m_records.front().Properties_alias;
        values.SaleProperties = std::move(kept);
        return;
    }
    // A category without sale properties in the reference data may only lack them here: the goods keeps
    // its stored SKUs, unless the seller chose that category.
    if (m_record.SaleProperties.empty() && !m_categoryChosen)
        return;
    SSalePageValues sale;
    // Every sale property of the category is listed, also those without a ticked value.
    for (const CategoryPropertyRecord& property : m_record.SaleProperties)
        sale.PropertyIds.push_back(property.PropertyId);
    SGoodsRecord written;
    QString unused;
    // Writes into an empty record just to gather the pairs and aliases. Its error text is dropped
    // here, because AppendChecks reports the same checks to the seller.
    m_record.WriteSaleProperties(written, unused, 0);
    // All four conditions must hold. Several records, any change by the seller or another category
    // means the pairs come from the current ticks instead.
    if (!m_touched && !m_categoryChosen && m_records.size() == 1 &&
        m_record.ModelCategoryId == m_records.front().CategoryId) {
        // Sale values the seller did not touch stay as the goods holds them: the table writes only values
        // that make an SKU, and a goods the marketplace gave without SKUs may still hold one.
        sale.Pairs = StoredSalePairs();
        sale.Aliases = m_records.front().Properties_alias;
    } else {
        sale.Pairs = written.PropertiesBytes();
        sale.Aliases = written.Properties_alias;
    }
    if (m_table.HasPriceColumn()) {
        for (const auto& [key, sku] : m_record.SkuRows)
            sale.SkuPrices.push_back(sku.Price);
    }
    // The value pictures' save, shared by the three steps around Save's transaction.
    auto pictures = std::make_shared<std::optional<SValuePictureSave>>();
    // The callbacks use this page's record and table, so the page must live until Finish has run.
    // Stage fills the shared picture save, Write uses it and Finish clears it.
    sale.Stage = [this, pictures](QString& failure) {
        *pictures = m_record.PrepareValuePictureSave();
        // A copy of the list, because the first name in it is still needed for the message after
        // the picture save has been reset.
        const QStringList unreadable = (*pictures)->Unreadable;
        if (unreadable.isEmpty())
            return true;
        // A chosen file that went away is named, as for the main pictures, rather than left out unseen.
        SGoodsSkuRecord::ValuePictureSaveFailed(**pictures);
        pictures->reset();
        failure = FormatMessageText(&SMessageTexts::EditSaveFileMissing, {unreadable.front()});
        return false;
    };
    // Without a price column the SKUs follow the goods price when the seller changed it; until then
    // they keep the prices the marketplace gave them.
    const double loadedPrice = m_records.front().Price;
    // The goods price at load time is captured by value, so the comparison does not depend on
    // m_records when the callback runs.
    sale.Write = [this, pictures, loadedPrice](double price) {
        if (*pictures)
            m_record.WriteValuePictures(**pictures);
        // Compared in whole cents so that tiny floating-point differences do not count as a
        // change: 19.999 and 20.00 both give 2000, while 20.01 gives 2001.
        if (qRound64(price * 100) != qRound64(loadedPrice * 100))
            m_table.PriceSkusForSave(QString::number(price, 'f', 2));
        // Comes after the prices were set, since this call stores the SKU rows.
        m_record.SaveSkuUnits();
    };
    sale.Finish = [this, pictures](bool committed) {
        // Nothing to finish when Stage refused and already cleared the picture save, or when it
        // never ran.
        if (!*pictures)
            return;
        if (committed)
            m_record.ValuePicturesSaved(**pictures);
        else
            SGoodsSkuRecord::ValuePictureSaveFailed(**pictures);
        pictures->reset();
    };
    values.SaleProperties = std::move(sale);
}

// Adds the sale-property checks to those of the other pages. For an auction or without goods, n
// comes back unchanged.
int32_t CEditGoodsStoragePage::AppendChecks(const SGoodsRecord& record, int32_t n, QString& errors) {
    if (m_records.empty() || !SalePropertiesAllowed())
        return n;
    // A copy, because the check writes the sale properties into the record it is given and the
    // caller's must stay as it is.
    SGoodsRecord written = record;
    return m_record.WriteSaleProperties(written, errors, n);
}
