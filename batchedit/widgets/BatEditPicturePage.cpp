/*
 * Lets the seller change the main pictures of many goods slot by slot. LoadGoodsPictures reads the
 * pictures from the member's store into m_slots and fills the combo, whose row index is the slot
 * number the buttons work on. A chosen picture is checked and shown first, then recorded in
 * m_slots and reported with NotifyChanged. When the seller comes back to a slot, OnSlotChanged
 * draws it again from the recorded state, so the widgets keep no change themselves.
 */
#include "batchedit/widgets/BatEditPicturePage.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/PagePictureStore.h"
#include "app/widgets/LocalPictureChooser.h"
#include "app/widgets/PictureEx.h"
#include "app/widgets/PictureSpaceDlg.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/AppPathes.h"
#include "common/ExceptionReport.h"
#include "common/PictureFiles.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "database/UserDB.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Returns the stored file's name and leaves the chosen address in address. Both empty means
// nothing was chosen; an address without a name means no picture was stored from it.
QString DefaultPictureSpaceChooser(QWidget* parent, QString& address) {
    address = RunPictureSpaceDialog(parent, EPictureSpaceMode::Picture);
    if (address.isEmpty())
        return QString();
    // Only a picture the download proves to be one is kept, and never more than the upload limit.
    return StorePagePicture(address, CAppPathes::instance().GetUserImagesFolder(GetMemberNick()));
}

}  // namespace

CBatEditPicturePage::CBatEditPicturePage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("宝贝图片"));
    auto* layout = new QGridLayout(this);
    m_preview = new CPictureEx(this);
    SetControlId(m_preview, kPreviewId);
    m_preview->setMinimumSize(160, 120);
    m_status = new QLabel(QStringLiteral("no same"), this);
    SetControlId(m_status, kStatusId);
    m_status->setAlignment(Qt::AlignCenter);
    m_slotCombo = new QComboBox(this);
    SetControlId(m_slotCombo, kSlotsId);
    m_localFile = new QPushButton(QStringLiteral("从本地选择"), this);
    SetControlId(m_localFile, kLocalFileId);
    m_delete = new QPushButton(QStringLiteral("X"), this);
    SetControlId(m_delete, kDeleteId);
    m_pictureSpace = new QPushButton(QStringLiteral("从图片空间选择"), this);
    SetControlId(m_pictureSpace, kPictureSpaceId);
    m_path = new QLineEdit(this);
    SetControlId(m_path, 1280);
    m_path->hide();
    layout->addWidget(m_preview, 0, 0, 4, 1);
    // The label lies over the preview in the same grid cells, so ShowStatus unloads the picture
    // and ShowFile hides the label.
    layout->addWidget(m_status, 0, 0, 4, 1, Qt::AlignCenter);
    layout->addWidget(m_slotCombo, 0, 1, 1, 2);
    layout->addWidget(m_localFile, 1, 1);
    layout->addWidget(m_delete, 1, 2);
    layout->addWidget(m_pictureSpace, 2, 1, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(3, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditPicturePage);
    connect(m_localFile, &QPushButton::clicked, this, &CBatEditPicturePage::OnLocalFile);
    connect(m_pictureSpace, &QPushButton::clicked, this, &CBatEditPicturePage::OnPictureSpace);
    connect(m_delete, &QPushButton::clicked, this, &CBatEditPicturePage::OnDelete);
    // currentIndexChanged also fires for changes made by code, so FillSlotCombo and ResetControls
    // block the combo's signals while they work on it.
    connect(m_slotCombo, &QComboBox::currentIndexChanged, this, &CBatEditPicturePage::OnSlotChanged);
}

void CBatEditPicturePage::SetPictureSpaceChooser(PictureSpaceChooser chooser) { m_chooser = std::move(chooser); }

void CBatEditPicturePage::LoadGoodsPictures(const std::vector<SGoodsRecord>& goods) {
    // One list per goods at the same index; goods without pictures keep an empty list, so the
    // indexes still match.
    std::vector<std::vector<SPicUnit>> pictures(goods.size());
    CUserDB& store = GetMemberGoodsStore();
    for (size_t i = 0; i < goods.size(); ++i)
        store.GetPicUnitProperty(goods[i].ClientId, pictures[i]);
    // Kept so that OnSlotChanged looks for stored pictures in the folder of the member whose goods
    // were loaded.
    m_nick = GetMemberNick();
    m_slots.Load(pictures, goods.empty() ? QString() : goods.front().ClientId, batchedit::MemberUserInfo().PicCount);
    FillSlotCombo();
    ResetControls();
}

void CBatEditPicturePage::FillSlotCombo() {
    // Adding the first row to an empty combo selects it, which would run OnSlotChanged in the
    // middle of the filling.
    const QSignalBlocker blocker(m_slotCombo);
    m_slotCombo->clear();
    for (int32_t slot = 0; slot < m_slots.SlotCount(); ++slot) {
        // Slots count from 0 but are shown from 1: slot 0 gets number 1 and the star, slot 1 gets
        // number 2 without it.
        QString text = batchedit::MessageText(&SMessageTexts::PictureNumber, {slot + 1});
        if (slot == 0)
            text += u'*';
        m_slotCombo->addItem(text, slot);
    }
}

// Gives -1 while the combo has no row; the button handlers test for this before they change a
// slot.
int CBatEditPicturePage::CurrentSlot() const { return m_slotCombo->currentIndex(); }

void CBatEditPicturePage::ShowStatus(const QString& text) {
    m_preview->UnLoad();
    m_status->setText(text);
    m_status->show();
}

// Doubles as the test whether a file is a picture at all. On failure the preview is emptied and
// the label is left as it is.
bool CBatEditPicturePage::ShowFile(const QString& path) {
    if (!m_preview->Load(path)) {
        m_preview->UnLoad();
        return false;
    }
    m_status->hide();
    m_preview->Draw();
    return true;
}

void CBatEditPicturePage::ResetControls() {
    m_slots.Reset();
    for (QWidget* control : std::initializer_list<QWidget*>{m_path, m_slotCombo, m_delete, m_localFile})
        control->setEnabled(true);
    {
        // OnSlotChanged does not run here, so the status text is set directly below. An empty
        // combo gets -1, no selection.
        const QSignalBlocker blocker(m_slotCombo);
        m_slotCombo->setCurrentIndex(m_slotCombo->count() > 0 ? 0 : -1);
    }
    ShowStatus(batchedit::StringText(&SStringTexts::TxtPic_No_Modify));
}

void CBatEditPicturePage::OnLocalFile() {
    const int slot = CurrentSlot();
    if (slot < 0)
        return;
    const QStringList chosen = ChooseLocalPictures(this);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.front();
    const SUserInfo info = batchedit::MemberUserInfo();
    // Slot 0 has a size limit of its own, PicSize; the other slots share SkuPicSize. The message
    // below follows the same split.
    const int32_t limit = slot == 0 ? info.PicSize : info.SkuPicSize;
    if (!batchedit::FitsPictureLimit(QFileInfo(path).size(), limit)) {
        const QString text = slot == 0
                                 ? batchedit::MessageText(&SMessageTexts::Err_BscEdt_PictureOverSize, {limit})
                                 : batchedit::MessageText(&SMessageTexts::Err_BscEdt_PictureNonPrimarySize, {limit});
        ShowMessageBox(this, text, batchedit::AppCaption(), EMsgButtons::Ok, EMsgIcon::Information);
        return;
    }
    // A file that is no picture changes nothing.
    if (!ShowFile(path)) {
        ShowMessageBox(this, batchedit::MessageText(&SMessageTexts::BatEditNotPicture, {path}), batchedit::AppCaption(),
                       EMsgButtons::Ok, EMsgIcon::Warning);
        return;
    }
    // Reached only after the size and picture tests, so a refused file never replaces what the
    // slot has recorded.
    m_slots.TakeLocalFile(slot, path);
    NotifyChanged();
}

void CBatEditPicturePage::OnPictureSpace() {
    const int slot = CurrentSlot();
    if (slot < 0)
        return;
    QString address;
    QString name;
    try {
        name = m_chooser ? m_chooser(this, address) : DefaultPictureSpaceChooser(this, address);
    } catch (const CXException&) {
        // A picture that could not be kept (a folder or file the disk refused) leaves the slot as it was,
        // and the seller reads why.
        ShowMessageBox(this, ExceptionMessageText(std::current_exception()), batchedit::AppCaption(), EMsgButtons::Ok,
                       EMsgIcon::Warning);
        return;
    }
    // Without a name ShowFile is not tried. Until LoadGoodsPictures has set m_nick, the current
    // member's folder is used. A cancelled choice has no address either and ends without a
    // message.
    if (name.isEmpty() || !ShowFile(GetGoodsPictureFile(m_nick.isEmpty() ? GetMemberNick() : m_nick, name))) {
        // A chosen address whose download is no picture (or could not be fetched) is said so.
        if (!address.isEmpty())
            ShowMessageBox(this, batchedit::MessageText(&SMessageTexts::BatEditNotPicture, {address}),
                           batchedit::AppCaption(), EMsgButtons::Ok, EMsgIcon::Warning);
        return;
    }
    m_slots.TakePictureSpacePicture(slot, name, address);
    NotifyChanged();
}

void CBatEditPicturePage::OnDelete() {
    const int slot = CurrentSlot();
    if (slot >= 0 && m_slots.Delete(slot))
        ShowStatus(batchedit::StringText(&SStringTexts::TxtPic_Deleted));
    NotifyChanged();
}

void CBatEditPicturePage::OnSlotChanged() {
    const int slot = CurrentSlot();
    switch (m_slots.State(slot)) {
    // Here the entry's Name is opened as a full path, in the next case as a file name in the
    // member's folder. If the entry is missing or its file no longer loads, the empty status
    // clears the picture of the slot shown before.
    case batchedit::kSlotLocalFile:
        if (const SPicUnit* entry = m_slots.Entry(slot); !entry || !ShowFile(entry->Name))
            ShowStatus(QString());
        break;
    case batchedit::kSlotPictureSpace:
        // The picture-space picture is one of the member's files by now.
        if (const SPicUnit* entry = m_slots.Entry(slot); !entry || !ShowFile(GetGoodsPictureFile(m_nick, entry->Name)))
            ShowStatus(QString());
        break;
    case batchedit::kSlotDeleted:
        ShowStatus(batchedit::StringText(&SStringTexts::TxtPic_Deleted));
        break;
    default:
        ShowStatus(batchedit::StringText(&SStringTexts::TxtPic_No_Modify));
        break;
    }
}
