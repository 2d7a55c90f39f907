/*
 * Shows one template as a picture with movable labels on it and carries its data between the
 * settings file and those labels. LoadTemplate turns the records into pixel geometry, fonts and
 * colours; CollectLabels makes the reverse trip, and both Save and IsModified build on it.
 * Position in m_labels is the template's label index throughout, which ties records, show flags
 * and control ids together. Mouse and keyboard input acts on the one selected label, and the file
 * changes only through Save.
 */
#include "printing/widgets/TemplatePicDlg.h"

#include "common/MainLanguage.h"
#include "common/SettingsWriteNotice.h"
#include "common/widgets/UiServices.h"
#include "printing/CanvasGeometry.h"
#include "printing/LayoutUnits.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/DragLabel.h"

#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex& PointerLock() {
    static std::mutex lock;
    return lock;
}

// Shared by InstallPointerSetter and SetPointer, which both hold PointerLock while they touch it.
std::function<void(QPoint)>& PointerSetter() {
    static std::function<void(QPoint)> setter;
    return setter;
}

void SetPointer(QPoint position) {
    // Copied under the lock and called outside it, so a setter may itself install another one
    // without blocking on the mutex.
    std::function<void(QPoint)> setter;
    {
        std::lock_guard<std::mutex> guard(PointerLock());
        setter = PointerSetter();
    }
    if (setter)
        setter(position);
    else
        QCursor::setPos(position);
}

// The ids lie in two runs: labels before LabelGoodsInfoName count up from 1422, so index 3 gives
// 1425, while LabelGoodsInfoName itself gets 1145 and the label after it 1146.
int LabelControlId(int index) {
    return index < LabelGoodsInfoName ? 1422 + index : 1145 + (index - LabelGoodsInfoName);
}

// The counterpart of the font lines in CollectLabels. A field mapped in just one of the two places
// would be lost when a template is loaded and saved again.
SLabelFont FontOf(const TemplateLabel& label) {
    SLabelFont font;
    font.Height = label.FontHeight;
    font.Weight = label.FontBold;
    font.Italic = label.FontItalic;
    font.Underline = label.FontUnderline;
    font.StrikeOut = label.FontStrikeout;
    font.Charset = label.FontCharset;
    font.FaceName = label.FontName;
    return font;
}

}  // namespace

bool WarnUnusableTemplateFile(QWidget* parent, const QString& name) {
    const ETemplateFileState state = TemplateFileState(name);
    if (state != ETemplateFileState::Unreadable && state != ETemplateFileState::TooLarge)
        return false;
    const auto catalogue = GetMainLanguage();
    ShowMessageBox(parent, FormatMessageText(*catalogue, &SMessageTexts::templateUnreadable_, {name}),
                   catalogue->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Error);
    return true;
}

void InstallPointerSetter(std::function<void(QPoint)> setter) {
    std::lock_guard<std::mutex> guard(PointerLock());
    PointerSetter() = std::move(setter);
}

CTemplatePicDlg::CTemplatePicDlg(QWidget* host) : QWidget(host) {
    // The picture covers the whole canvas: nothing needs erasing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click gives the canvas the keyboard focus, so that arrow keys can reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(0, 0, 0, 0);
    // The labels are created once, in index order, as children of the canvas, which deletes them.
    // Loading another template reuses them.
    for (int i = 0; i < kTemplateLabelCount; ++i) {
        auto* label = new CDragLabel(TemplateLabelCaption(i), LabelControlId(i), this);
        connect(label, &CDragLabel::pressed, this, &CTemplatePicDlg::OnLabelPressed);
        m_labels.push_back(label);
    }
}

void CTemplatePicDlg::LoadTemplate(const QString& name, bool relayout) {
    TemplateLabelList labels;
    CTemplateConfiguration::BuildDefaultLayout(name, labels);
    CTemplateConfiguration info;
    const QString settingsPath = TemplateSettingsPath(name);
    // If nothing can be loaded, `info` keeps its constructed values and the size below is computed
    // from those.
    if (!settingsPath.isEmpty())
        LoadSettingsFile(settingsPath, info);

    const SScreenDpi dpi = GetScreenDpi();
    const QSize size = CanvasPixelSize(ParseRealSize(info.Info.RealSize), dpi.x, dpi.y);
    const QString picturePath = TemplatePicturePath(name);
    // paintEvent rebuilds the scaled picture only when its size differs from the canvas. Without
    // this reset, a template with another picture but the same form size would still show the
    // previous picture.
    m_scaled = QPixmap();
    if (picturePath.isEmpty() || !QFileInfo::exists(picturePath)) {
        m_picture.Free();
        resize(0, 0);
    } else {
        // A file that is no picture leaves the holder empty: a blank canvas with the labels.
        if (!m_picture.LoadFromFile(picturePath))
            m_picture.Free();
        // The host places the canvas (printing/widgets/TemplatePositionDlg.h): centred, or scrolled.
        resize(size);
    }

    if (relayout) {
        for (std::size_t i = 0; i < labels.size() && i < m_labels.size(); ++i) {
            const TemplateLabel& record = labels[i];
            CDragLabel* label = m_labels[i];
            ApplyShow(int(i), record.Show, true);
            const QRect rect = ParseLabelRect(record.Rect, dpi.x, dpi.y);
            // QRect counts both edges, so a rectangle with left 50 and right 39 has the width 39 -
            // 50 + 1 = -10; such a label gets width 0 instead of a negative one.
            label->setGeometry(rect.left(), rect.top(), std::max(0, rect.width()), std::max(0, rect.height()));
            label->SetColor(ParseColorRGB(record.FontColorRGB));
            label->SetLogFont(FontOf(record));
        }
    }
    update();
}

// Sets a label's visibility and remembers the value. For the goods label the value also decides
// the caption, so changing it from one non-zero value to another rebuilds the text. Storing it in
// Show, zero included, is what lets CollectLabels write it back.
void CTemplatePicDlg::ApplyShow(int index, uint8_t show, bool dropLastSlash) {
    CDragLabel* label = m_labels[std::size_t(index)];
    if (show != 0) {
        if (index == LabelGoodsInfoName)
            label->SetCaption(GoodsLabelCaption(show, dropLastSlash));
        label->show();
    } else {
        label->hide();
    }
    label->Show = show;
}

bool CTemplatePicDlg::Save(const QString& name) {
    if (WarnUnusableTemplateFile(window(), name))
        return false;
    bool saved = false;
    {
        // A failure is told below, naming the template.
        const CSettingsWriteReportedHere toldHere;
        // Writes what the labels show now. The check at the top has already returned for a file
        // that cannot be read, so its content is not replaced.
        saved = CTemplateConfiguration::SaveLayout(name, CollectLabels());
    }
    const auto catalogue = GetMainLanguage();
    const QString text = saved ? catalogue->Strings.SaveSuccess
                               : FormatMessageText(*catalogue, &SMessageTexts::templateSaveFailed_, {name});
    ShowMessageBox(window(), text, catalogue->Strings.TipTitle, EMsgButtons::Ok,
                   saved ? EMsgIcon::None : EMsgIcon::Error);
    return saved;
}

bool CTemplatePicDlg::IsModified(const QString& name) const {
    if (name.isEmpty())
        return false;
    TemplateLabelList file;
    // Builds the labels afresh for comparison instead of remembering the loaded state, so no flag
    // has to be reset after a save or a load.
    CTemplateConfiguration::BuildDefaultLayout(name, file);
    const SScreenDpi dpi = GetScreenDpi();
    return LabelListsDiffer(CollectLabels(), file, dpi.x, dpi.y);
}

TemplateShowFlags CTemplatePicDlg::GetShowFlags() const {
    TemplateShowFlags flags{};
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the window around it is not yet shown, and every flag would then read 0.
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        flags[i] = m_labels[i]->isHidden() ? 0 : m_labels[i]->Show;
    return flags;
}

void CTemplatePicDlg::SetShowFlags(const TemplateShowFlags& flags) {
    // The goods caption keeps its trailing "/" until the template is loaded again.
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        ApplyShow(int(i), flags[i], false);
}

TemplateLabelList CTemplatePicDlg::CollectLabels() const {
    const SScreenDpi dpi = GetScreenDpi();
    TemplateLabelList labels;
    labels.reserve(m_labels.size());
    for (const CDragLabel* label : m_labels) {
        TemplateLabel& record = labels.emplace_back();
        const SLabelFont& font = label->GetLogFont();
        record.Show = label->Show;
        // Converts pixels back with the same resolution functions as the load, so geometry must be
        // in canvas coordinates, which it is for direct children.
        record.Rect = LabelRectText(label->geometry(), dpi.x, dpi.y);
        record.FontHeight = font.Height;
        record.FontName = font.FaceName;
        record.FontCharset = font.Charset;
        record.FontBold = font.Weight;
        record.FontStrikeout = font.StrikeOut;
        record.FontUnderline = font.Underline;
        record.FontItalic = font.Italic;
        record.FontColorRGB = ColorRGBText(label->GetColor());
    }
    return labels;
}

bool CTemplatePicDlg::IsLabelTracking() const {
    return std::any_of(m_labels.begin(), m_labels.end(), [](const CDragLabel* label) { return label->IsTracking(); });
}

// Returns the first selected label in index order, or null. OnLabelPressed keeps the selection to
// a single label by clearing the others.
CDragLabel* CTemplatePicDlg::SelectedLabel() const {
    const auto found =
        std::find_if(m_labels.begin(), m_labels.end(), [](const CDragLabel* label) { return label->IsSelected(); });
    return found != m_labels.end() ? *found : nullptr;
}

QPoint CTemplatePicDlg::ClampPointer(QPoint global) {
    // std::clamp needs a lower bound that is not above the upper one. A width of 1 would give
    // origin + 1 and origin + 0, so a canvas this small, such as one without a picture, leaves the
    // position alone.
    if (width() < 2 || height() < 2)
        return global;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // With the origin at x 100 and a width of 400 the pointer is kept between 101 and 499, so 600
    // becomes 499. The pointer is moved only when the result differs.
    const QPoint clamped(std::clamp(global.x(), origin.x() + 1, origin.x() + width() - 1),
                         std::clamp(global.y(), origin.y() + 1, origin.y() + height() - 1));
    if (clamped != global)
        SetPointer(clamped);
    return clamped;
}

// Moves the selected label by one step for an arrow key. Returning false, also when nothing is
// selected, tells the caller that the key is still free for others.
bool CTemplatePicDlg::MoveSelectedByKey(int key) {
    CDragLabel* selected = SelectedLabel();
    if (!selected)
        return false;
    switch (key) {
    case Qt::Key_Left:
        selected->MoveByKey(-1, 0);
        return true;
    case Qt::Key_Up:
        selected->MoveByKey(0, -1);
        return true;
    case Qt::Key_Right:
        selected->MoveByKey(1, 0);
        return true;
    case Qt::Key_Down:
        selected->MoveByKey(0, 1);
        return true;
    default:
        return false;
    }
}

void CTemplatePicDlg::OnLabelPressed(CDragLabel* pressed) {
    for (CDragLabel* label : m_labels) {
        if (label != pressed && label->IsSelected())
            label->Deselect();
    }
}

void CTemplatePicDlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!m_picture.HasPicture()) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // The picture is stretched to the form's size regardless of its proportions, so that label
    // places match the form. Scaling is costly, and the result is kept for later paints.
    if (m_scaled.size() != size())
        m_scaled =
            QPixmap::fromImage(m_picture.GetImage().scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The pixmap is as large as the canvas, so the same rectangle serves as target and source and
    // just the exposed part is drawn.
    painter.drawPixmap(event->rect(), m_scaled, event->rect());
}

void CTemplatePicDlg::keyPressEvent(QKeyEvent* event) {
    if (MoveSelectedByKey(event->key()))
        return;
    // QWidget leaves the key unaccepted, so it travels on to the parents; this is how Enter can
    // get from the canvas to the surrounding dialog.
    QWidget::keyPressEvent(event);
}
