/*
 * Lets the user pick, preview and clear the numbered pictures of a goods and its single video, and
 * carries them between the member's database and the values to be saved. Each page keeps two maps:
 * m_units, which the take and clear methods edit in place, and m_loaded, the units as last given
 * to SetUnits. LoadMediaPages fills both pages through SetUnits, StoreMediaPages copies out the
 * edited units with the loaded names, and MediaPagesSaved feeds the saved units back as the new
 * starting point. With an empty goods id StoreMediaPages copies nothing.
 */
#include "goodseditor/widgets/GoodsMediaPages.h"

#include "app/core/PagePictureStore.h"
#include "app/core/PictureSpaceLinks.h"
#include "app/core/UserCenter.h"
#include "app/widgets/LocalPictureChooser.h"
#include "app/widgets/PictureEx.h"
#include "app/widgets/PictureSpaceDlg.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/TextFormat.h"
#include "common/widgets/UiServices.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"
#include "goodseditor/BasicPageValues.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Null when there is no user center or nobody is logged in, so each caller tests the result before
// using it.
ILoginedUser* Member() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

QString AppName() { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

// Resolves a stored picture name to a path for the logged-in member. Without a member the path is
// empty, which ShowFile treats as no picture.
QString PictureFileOf(const QString& name) {
    ILoginedUser* member = Member();
    return member ? GetGoodsPictureFile(member->GetNick(), name) : QString();
}

}  // namespace

QString MemberPictureFolder() {
    ILoginedUser* member = Member();
    return member ? CAppPathes::instance().GetUserImagesFolder(member->GetNick()) : QString();
}

// ---- pictures ------------------------------------------------------------------------------------

CGoodsPicturesPage::CGoodsPicturesPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("宝贝图片"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    m_slots = new QComboBox(this);
    m_local = new QPushButton(QStringLiteral("从本地选择"), this);
    m_space = new QPushButton(QStringLiteral("从图片空间选择"), this);
    m_clear = new QPushButton(QStringLiteral("X"), this);
    m_clear->setMaximumWidth(28);
    row->addWidget(m_slots, 1);
    row->addWidget(m_local);
    row->addWidget(m_space);
    row->addWidget(m_clear);
    layout->addLayout(row);
    m_picture = new CPictureEx(this);
    m_picture->SetText(GetMainLanguage()->Strings.NoPicText);
    m_picture->setMinimumSize(160, 120);
    layout->addWidget(m_picture, 1);
    connect(m_slots, &QComboBox::currentIndexChanged, this, [this] { ShowSlot(); });
    connect(m_local, &QPushButton::clicked, this, [this] {
        // The combo box has no current index until SetUnits has filled it, so the dialog is not
        // opened when there is no slot to receive the picture.
        if (CurrentSlot() < 0)
            return;
        const QStringList files = ChooseLocalPictures(this);
        // A slot holds one picture, so only the first of the chosen files is taken.
        if (!files.isEmpty())
            TakeLocalFile(files.front());
    });
    connect(m_space, &QPushButton::clicked, this, [this] {
        if (CurrentSlot() < 0)
            return;
        const QString url = RunPictureSpaceDialog(this, EPictureSpaceMode::Picture);
        if (!url.isEmpty())
            TakeSpacePicture(url);
    });
    connect(m_clear, &QPushButton::clicked, this, &CGoodsPicturesPage::ClearSlot);
}

void CGoodsPicturesPage::SetUnits(const std::map<int32_t, SPicUnit>& units, const QString& goodsClientId) {
    m_units = units;
    // Kept apart from m_units because edits overwrite names there; StoreMediaPages reads the
    // earlier names from this copy.
    m_loaded = units;
    m_goodsId = goodsClientId;
    ILoginedUser* member = Member();
    // At least one slot is offered, even without a member or with a PicCount of 0. Units at an
    // index beyond the count cannot be selected here but stay in m_units and are still handed out
    // by Units().
    const int count = member ? std::max(1, member->GetUserInfo().PicCount) : 1;
    // Clearing and refilling the combo box would emit currentIndexChanged and run ShowSlot on a
    // half-filled list. Signals stay blocked to the end of the method, which is why ShowSlot is
    // called by hand below.
    const QSignalBlocker block(m_slots);
    m_slots->clear();
    const QString format = GetMainLanguage()->Messages.PictureNumber;
    // Slots count from 0 but labels from 1: a count of 3 gives labels for 1, 2 and 3, and only the
    // first, slot 0, carries the star.
    for (int i = 0; i < count; ++i)
        m_slots->addItem(FormatText(format, QStringLiteral("第 %d 张"), {i + 1}) +
                         (i == 0 ? QStringLiteral("*") : QString()));
    m_slots->setCurrentIndex(0);
    ShowSlot();
}

void CGoodsPicturesPage::SelectSlot(int slot) { m_slots->setCurrentIndex(slot); }

int CGoodsPicturesPage::CurrentSlot() const { return m_slots->currentIndex(); }

// Loads and draws the file; if either step fails the control is emptied, so the previous picture
// does not remain on view. The result tells the take methods whether they may change the unit.
bool CGoodsPicturesPage::ShowFile(const QString& path) {
    if (!path.isEmpty() && m_picture->Load(path) && m_picture->Draw())
        return true;
    m_picture->UnLoad();
    return false;
}

void CGoodsPicturesPage::ShowSlot() {
    // A current slot of -1 matches no key and ends up in the same empty display as a slot without
    // a unit or with a cleared one.
    const auto found = m_units.find(CurrentSlot());
    if (found == m_units.end() || found->second.ImgStatus == ImgToDelete) {
        m_picture->UnLoad();
        return;
    }
    const SPicUnit& unit = found->second;
    // Name has two meanings: a full path while the status is ImgChosenFile, otherwise a stored
    // name that must be resolved in the member's folder.
    ShowFile(unit.ImgStatus == ImgChosenFile ? unit.Name : PictureFileOf(unit.Name));
}

void CGoodsPicturesPage::TakeLocalFile(const QString& path) {
    const int slot = CurrentSlot();
    ILoginedUser* member = Member();
    if (slot < 0 || !member)
        return;
    const SUserInfo& info = member->GetUserInfo();
    // Slot 0 has its own size limit; the remaining slots share the other one. Both count in units
    // of 1024 bytes.
    const int limitKb = slot == 0 ? info.PicSize : info.SkuPicSize;
    // With a limit of 500 a file of 512000 bytes passes and one of 512001 is refused. Widening to
    // qint64 before multiplying keeps a large limit from overflowing 32 bits.
    if (QFileInfo(path).size() > qint64(limitKb) * 1024) {
        const ref_ptr<CMainLanguage> lang = GetMainLanguage();
        const QString text =
            slot == 0 ? FormatText(lang->Messages.Err_BscEdt_PictureOverSize,
                                   CMainLanguage::BuiltIn().Messages.Err_BscEdt_PictureOverSize, {limitKb})
                      : FormatText(lang->Messages.Err_BscEdt_PictureNonPrimarySize,
                                   CMainLanguage::BuiltIn().Messages.Err_BscEdt_PictureNonPrimarySize, {limitKb});
        ShowMessageBox(this, text, AppName(), EMsgButtons::Ok, EMsgIcon::Information);
        return;
    }
    // The file has to load and draw before the unit is touched, so an unreadable one leaves the
    // slot's unit unchanged.
    if (!ShowFile(path))
        return;
    // Creates the unit if the slot was empty; an existing one is reused, and the fields not
    // assigned below keep their values.
    SPicUnit& unit = m_units[slot];
    unit.ImgStatus = ImgChosenFile;
    unit.Name = QFileInfo(path).absoluteFilePath();
    // A unit taken earlier from the picture space still carries its address, which does not belong
    // to a local file.
    unit.Url.clear();
    unit.Type = 0;
    unit.GoodsId = m_goodsId;
    unit.PicIndex = slot;
}

void CGoodsPicturesPage::TakeSpacePicture(const QString& url) {
    const int slot = CurrentSlot();
    if (slot < 0)
        return;
    // The picture is stored first and then shown from the stored copy by its MD5 name; the unit
    // changes only if both steps succeed.
    const QString md5 = StorePagePicture(url, MemberPictureFolder());
    if (md5.isEmpty() || !ShowFile(PictureFileOf(md5)))
        return;
    SPicUnit& unit = m_units[slot];
    unit.ImgStatus = ImgFromSpace;
    unit.Name = md5;
    unit.Type = 0;
    unit.GoodsId = m_goodsId;
    unit.PicIndex = slot;
    unit.Url = url;
}

void CGoodsPicturesPage::ClearSlot() {
    const auto found = m_units.find(CurrentSlot());
    if (found == m_units.end())
        return;
    m_picture->UnLoad();
    // The entry is marked rather than erased, so Units() still reports the slot and the save can
    // see the removal. Taking a new picture later overwrites this status.
    found->second.ImgStatus = ImgToDelete;
}

void CGoodsPicturesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The control paints into a rectangle it is given, so it must be told the new one after a
    // resize.
    m_picture->SetPaintRect(m_picture->rect());
}

// ---- the video -----------------------------------------------------------------------------------

CGoodsVideoPage::CGoodsVideoPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("宝贝视频"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    auto* choose = new QPushButton(QStringLiteral("选择视频"), this);
    auto* clear = new QPushButton(QStringLiteral("X"), this);
    clear->setMaximumWidth(28);
    row->addWidget(choose);
    row->addStretch(1);
    row->addWidget(clear);
    layout->addLayout(row);
    m_picture = new CPictureEx(this);
    m_picture->SetText(GetMainLanguage()->Strings.NoVideoText);
    m_picture->setMinimumSize(160, 120);
    // Without tracking, Qt delivers mouse moves only while a button is held, and the hand cursor
    // set in eventFilter would not appear on plain hovering.
    m_picture->setMouseTracking(true);
    m_picture->installEventFilter(this);
    layout->addWidget(m_picture, 1);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString result = RunPictureSpaceDialog(this, EPictureSpaceMode::Video);
        if (!result.isEmpty())
            TakeVideoResult(result);
    });
    connect(clear, &QPushButton::clicked, this, &CGoodsVideoPage::ClearVideo);
}

void CGoodsVideoPage::SetUnits(const std::map<int32_t, SVideoUnit>& units, const QString& goodsClientId) {
    m_units = units;
    m_loaded = units;
    m_goodsId = goodsClientId;
    ShowUnit();
}

void CGoodsVideoPage::ShowUnit() {
    // There is at most one video, and it lives under key 0 throughout this page.
    const auto found = m_units.find(0);
    // Link and preview flag are reset before the early return, so a missing or cleared video
    // leaves nothing clickable from the one before.
    m_link.clear();
    m_previewShown = false;
    if (found == m_units.end() || found->second.VideoStatus == VideoToDelete) {
        m_picture->UnLoad();
        return;
    }
    m_link = found->second.VideoURL;
    const QString preview = found->second.VideoPreviewName;
    // The flag is true only if a preview name exists and the file both loads and draws. The link
    // stays set without a preview, and the flag then goes into the choice of the clickable area.
    m_previewShown = !preview.isEmpty() && m_picture->Load(PictureFileOf(preview)) && m_picture->Draw();
    if (!m_previewShown)
        m_picture->UnLoad();
}

void CGoodsVideoPage::TakeVideoResult(const QString& result) {
    SVideoResult video;
    if (!ParseVideoResult(result, video))
        return;
    // Whether a unit already exists goes into the decision together with the allowance. A video
    // cleared by X still counts as existing, because its entry remains in the map. A refusal
    // leaves the page as it was.
    if (DecideVideoChoice(m_units.count(0) > 0, video.allowance) == EVideoChoice::AllowanceUsed) {
        ShowMessageBox(this, GetMainLanguage()->Messages.VideoUsedNumOver, AppName(), EMsgButtons::Ok,
                       EMsgIcon::Information);
        return;
    }
    m_link = video.pageUrl;
    const QString md5 = StorePagePicture(video.previewUrl, MemberPictureFolder());
    // A preview that cannot be fetched or drawn does not reject the video: the unit is still
    // recorded, with an empty preview name.
    m_previewShown = !md5.isEmpty() && m_picture->Load(PictureFileOf(md5)) && m_picture->Draw();
    if (!m_previewShown)
        m_picture->UnLoad();
    SVideoUnit& unit = m_units[0];
    unit.VideoURL = video.pageUrl;
    unit.VideoId = video.videoId;
    unit.VideoPreviewName = m_previewShown ? md5 : QString();
    unit.VideoStatus = VideoChosenFile;
    unit.GoodsId = m_goodsId;
}

void CGoodsVideoPage::ClearVideo() {
    const auto found = m_units.find(0);
    if (found == m_units.end())
        return;
    m_picture->UnLoad();
    m_link.clear();
    m_previewShown = false;
    // As with pictures, the entry stays and carries the removal to the save; the link is emptied
    // so that clicks no longer open anything.
    found->second.VideoStatus = VideoToDelete;
}

bool CGoodsVideoPage::ClickPreview(const QPoint& at) {
    if (m_link.isEmpty() || !VideoActiveArea(m_picture->rect(), m_previewShown).contains(at))
        return false;
    // The address came from a web page: only http and https reach the desktop, which opens it in the browser.
    return OpenUrlInBrowser(m_link);
}

bool CGoodsVideoPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Uses the same test as ClickPreview, so the hand cursor appears just where a click
            // would try to open the link. Keep the two conditions alike.
            const bool active = !m_link.isEmpty() && VideoActiveArea(m_picture->rect(), m_previewShown).contains(at);
            m_picture->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ClickPreview(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
    }
    // The base class returns false here, so the picture control still receives the events observed
    // above.
    return QWidget::eventFilter(watched, event);
}

void CGoodsVideoPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_picture->SetPaintRect(m_picture->rect());
}

// ---- the basic data page's use ---------------------------------------------------------------------

void LoadMediaPages(const std::vector<SGoodsRecord>& goods, CGoodsPicturesPage& pictures, CGoodsVideoPage& video) {
    std::map<int32_t, SPicUnit> pictureUnits;
    std::map<int32_t, SVideoUnit> videoUnits;
    ILoginedUser* member = Member();
    // An id is taken only for exactly one goods. None or several give an empty id, which
    // StoreMediaPages later reads as the sign to leave the stored media alone.
    const QString clientId = goods.size() == 1 ? goods.front().ClientId : QString();
    if (member && member->GetUserDB() && !clientId.isEmpty()) {
        std::vector<SPicUnit> rows;
        member->GetUserDB()->GetPicUnitProperty(clientId, rows);
        for (const SPicUnit& row : rows)
            if (row.Type == 0 && row.Properties.isEmpty())
                pictureUnits[row.PicIndex] = row;
        std::vector<SVideoUnit> videos;
        member->GetUserDB()->GetVideoUnits(clientId, videos);
        if (!videos.empty())
            videoUnits[0] = videos.front();
    }
    // Called even with empty maps, so that units of previously shown goods do not linger on the
    // pages.
    pictures.SetUnits(pictureUnits, clientId);
    video.SetUnits(videoUnits, clientId);
}

void StoreMediaPages(const CGoodsPicturesPage& pictures, const CGoodsVideoPage& video, SBasicPageValues& values) {
    if (pictures.GoodsId().isEmpty())
        return;  // several goods, or none: the stored pictures stay
    values.Pictures = pictures.Units();
    values.Videos = video.Units();
    // The names come from LoadedUnits because taking a new picture has already overwritten the
    // name in Units.
    for (const auto& [index, unit] : pictures.LoadedUnits())
        values.LoadedPictureNames[index] = unit.Name;
    for (const auto& [index, unit] : video.LoadedUnits())
        values.LoadedVideoNames[index] = unit.VideoPreviewName;
}

void MediaPagesSaved(const SBasicPageValues& values, CGoodsPicturesPage& pictures, CGoodsVideoPage& video) {
    if (values.Pictures) {
        // SetUnits jumps back to slot 0, so the user's slot is remembered and selected again
        // afterwards.
        const int slot = pictures.CurrentSlot();
        pictures.SetUnits(*values.Pictures, pictures.GoodsId());
        pictures.SelectSlot(slot);
    }
    if (values.Videos)
        video.SetUnits(*values.Videos, video.GoodsId());
}
