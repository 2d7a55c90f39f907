/*
 * Shows print groups in a dialog, one per page, and prints them from there. A reader built on the
 * dialog's own groups supplies a page's trades, the dialog puts them into the shared print engine,
 * and the preview widget draws from that engine through an adapter. Page moves after construction
 * all go through ShowPage, so engine, page box and buttons change together. The page size is
 * worked out once, at construction, and the waybill layout depends on it. Controls are placed by
 * pixel arithmetic rather than by a Qt layout, so every resize runs LayOut again.
 */
#include "printing/widgets/PrintPreviewDlg.h"

#include "app/widgets/PreviewPicDlg.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "printing/LayoutUnits.h"
#include "printing/PageTradesReader.h"
#include "printing/PrintEngineSettings.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewEngine.h"
#include "printing/widgets/PrintProgressDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// Millimetres per inch as the form sizes have always been converted.
constexpr double kMillimetresPerInch = 25.3995;
// The form a waybill preview shows when the template gives no usable size.
constexpr double kFallbackFormWidthMm = 230;
constexpr double kFallbackFormHeightMm = 127;

QPushButton* AddButton(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    return button;
}

}  // namespace

// Paper in the settings is in tenths of a millimetre, hence the extra factor of 10, while template
// sizes are whole millimetres. At 96 dpi the fallback form becomes 230 / 25.3995 * 96 = 869.3 by
// 480.0 pixels, and a paper width of 2100 gives 793.7.
QSizeF PreviewPageSize(int kind, int dpiX, int dpiY) {
    const SPrintSettingsView settings = ReadPrintSettings();
    if (kind == kPrintWaybills) {
        double width = kFallbackFormWidthMm;
        double height = kFallbackFormHeightMm;
        // Both values are set again on failure, so the result doesn't depend on what the failed
        // read left in them.
        if (!ReadTemplatePaper(settings.TemplateName, width, height)) {
            width = kFallbackFormWidthMm;
            height = kFallbackFormHeightMm;
        }
        return {width / kMillimetresPerInch * dpiX, height / kMillimetresPerInch * dpiY};
    }
    return {settings.PaperWidth / (kMillimetresPerInch * 10) * dpiX,
            settings.PaperLength / (kMillimetresPerInch * 10) * dpiY};
}

// The order matters: the reader is given the member m_groups, which is declared and so initialised
// before it, and m_pageSize must be known before the minimum size is taken. `copies` only affects
// delivery notes.
CPrintPreviewDlg::CPrintPreviewDlg(const PrintGroups& groups, int kind, int copies, QWidget* parent)
    : QDialog(parent),
      m_groups(groups),
      m_kind(kind),
      m_copies(copies),
      m_engine(std::make_unique<CPrintPreviewEngine>(kind)),
      m_pageTrades(std::make_unique<CPageTradesReader>(CPrintEngine::MemberTradeStore(), m_groups)) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& s = catalogue->Strings;
    // Delivery notes take most captions from the language catalogue; waybills use fixed ones that
    // count in sheets.
    const bool notes = kind != kPrintWaybills;
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    m_first = AddButton(this, notes ? s.PrintPreviewFirstPage : QStringLiteral("第一张"), 1415);
    m_prev = AddButton(this, notes ? s.PrintPreviewPrePage : QStringLiteral("前一张"), 1416);
    m_next = AddButton(this, notes ? s.PrintPreviewNextPage : QStringLiteral("后一张"), 1417);
    m_last = AddButton(this, notes ? s.PrintPreviewLastPage : QStringLiteral("最后一张"), 1418);
    m_print = AddButton(this, QStringLiteral("打印"), 1419);
    m_background = new QCheckBox(QStringLiteral("显示底图"), this);
    SetControlId(m_background, 1420);
    m_pages = new QComboBox(this);
    SetControlId(m_pages, 1421);
    m_pages->resize(55, 26);  // narrower than the 60 pixels to the label after it
    m_before = new QLabel(QStringLiteral("第"), this);
    SetControlId(m_before, 1490);
    m_after = new QLabel(notes ? s.PrintPreviewPage : QStringLiteral("张"), this);
    SetControlId(m_after, 1491);
    m_actualSize = AddButton(this, notes ? s.PrintPreviewComplete : QStringLiteral("100%显示"), 1423);
    m_fit = AddButton(this, notes ? s.PrintPreviewThumb : QStringLiteral("缩略显示"), 1422);
    m_preview = new CPreviewPicDlg(m_engine.get(), this);
    m_preview->SetDrawMode(notes ? CPreviewPicDlg::PageMode : CPreviewPicDlg::TemplateMode);
    // Tab goes along the row of controls as it stands, left to right: the page buttons, the page box, the
    // two views of the notes, print, the background box.
    SetTabChain({m_first, m_prev, m_next, m_last, m_pages, m_actualSize, m_fit, m_print, m_background});

    // The dialog opens on the first page, so there is nothing to go back to; a single group
    // switches off the forward buttons below as well.
    m_first->setEnabled(false);
    m_prev->setEnabled(false);
    for (size_t i = 0; i < m_groups.size(); ++i)
        m_pages->addItem(QString::number(i + 1));
    if (!m_groups.empty()) {
        // The engine must hold the first page's trades before the preview paints, because ShowPage
        // has not run yet.
        CPrintEngine::GetInstance().SetPageTradeRecords(m_pageTrades->Page(0));
        m_pages->setCurrentIndex(0);
    }
    if (m_groups.size() == 1) {
        m_next->setEnabled(false);
        m_last->setEnabled(false);
    }
    m_pageSize = PreviewPageSize(kind, GetScreenDpiX(), GetScreenDpiY());
    m_background->setVisible(!notes);
    // The box and the preview's flag start with the same value; from then on OnShowBackground
    // copies one to the other.
    m_background->setChecked(!notes);
    m_preview->SetOwner(!notes);
    m_actualSize->setVisible(notes);
    m_fit->setVisible(notes);
    const QSize minimum = MinimumTrackingSize();
    setMinimumSize(minimum);
    resize(minimum);
    m_preview->show();
    if (notes)
        m_preview->ResetScroll();

    connect(m_first, &QPushButton::clicked, this, &CPrintPreviewDlg::OnFirstPage);
    connect(m_prev, &QPushButton::clicked, this, &CPrintPreviewDlg::OnPrevPage);
    connect(m_next, &QPushButton::clicked, this, &CPrintPreviewDlg::OnNextPage);
    connect(m_last, &QPushButton::clicked, this, &CPrintPreviewDlg::OnLastPage);
    connect(m_print, &QPushButton::clicked, this, &CPrintPreviewDlg::OnPrint);
    connect(m_background, &QCheckBox::clicked, this, &CPrintPreviewDlg::OnShowBackground);
    // `activated` fires only on a user's choice, so the setCurrentIndex call in ShowPage doesn't
    // come back here as a second page change.
    connect(m_pages, &QComboBox::activated, this, &CPrintPreviewDlg::OnPageSelected);
    connect(m_actualSize, &QPushButton::clicked, this, &CPrintPreviewDlg::OnActualSize);
    connect(m_fit, &QPushButton::clicked, this, &CPrintPreviewDlg::OnFitToWindow);
    LayOut();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full definitions.
CPrintPreviewDlg::~CPrintPreviewDlg() = default;

// For waybills this is the form plus 10 pixels across and 80 down, 40 of which are the button row:
// the fallback form at 96 dpi gives 879 by 560. The notes' row of controls ends at x = 955, inside
// their 1000.
QSize CPrintPreviewDlg::MinimumTrackingSize() const {
    if (m_kind == kPrintWaybills)
        return {int(m_pageSize.width() + 10), int(m_pageSize.height() + 80)};
    return {1000, 660};
}

// An index outside the groups is ignored, which lets the previous and next handlers pass m_current
// - 1 or + 1 unchecked. The trades go into the engine before Refresh, or the preview would draw
// the page being left.
void CPrintPreviewDlg::ShowPage(int index) {
    const int count = int(m_groups.size());
    if (index < 0 || index >= count)
        return;
    m_current = index;
    CPrintEngine::GetInstance().SetPageTradeRecords(m_pageTrades->Page(size_t(index)));
    m_pages->setCurrentIndex(index);
    m_first->setEnabled(index > 0);
    m_prev->setEnabled(index > 0);
    m_next->setEnabled(index < count - 1);
    m_last->setEnabled(index < count - 1);
    m_preview->Refresh();
    if (m_kind != kPrintWaybills)
        m_preview->ResetScroll();
}

void CPrintPreviewDlg::OnFirstPage() { ShowPage(0); }
void CPrintPreviewDlg::OnPrevPage() { ShowPage(m_current - 1); }
void CPrintPreviewDlg::OnNextPage() { ShowPage(m_current + 1); }
void CPrintPreviewDlg::OnLastPage() { ShowPage(int(m_groups.size()) - 1); }

// With one group the page is already shown, so choosing it again reads nothing and only keeps the
// neighbour buttons off.
void CPrintPreviewDlg::OnPageSelected(int index) {
    if (m_groups.size() == 1) {
        m_prev->setEnabled(false);
        m_next->setEnabled(false);
        return;
    }
    ShowPage(index);
}

void CPrintPreviewDlg::OnShowBackground() {
    m_preview->SetOwner(m_background->isChecked());
    m_preview->update();
}

// The scroll position is reset with each change of scale, since an offset from one scale doesn't
// fit the other.
void CPrintPreviewDlg::OnActualSize() {
    m_preview->SetZoom(false);
    m_preview->ResetScroll();
}

void CPrintPreviewDlg::OnFitToWindow() {
    m_preview->SetZoom(true);
    m_preview->ResetScroll();
}

// The progress window lives on the stack for the whole job. The job returns non-zero once a page
// was started, so cancelling after the first page still accepts; zero closes the preview too, as
// rejected.
void CPrintPreviewDlg::OnPrint() {
    CPrintProgressDlg progress(this);
    const int printed = m_kind == kPrintWaybills ? PrintExpressagePages(this, m_groups, &progress)
                                                 : PrintInvoicePages(this, m_groups, m_copies, &progress);
    if (printed)
        accept();
    else
        reject();
}

void CPrintPreviewDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// Places the row from left to right with a running x: the four page buttons take 15 to 450, the
// page box starts at 505, and the next group starts from 625. For notes the two view buttons come
// first and push print to 865; for waybills it stands at 645.
void CPrintPreviewDlg::LayOut() {
    int x = 15;
    for (QPushButton* button : {m_first, m_prev, m_next, m_last}) {
        button->setGeometry(x, 5, 90, 30);
        x += 90 + 25;
    }
    // Turns the 25 pixel gap left by the loop's last step into one of 40.
    x += 40 - 25;
    m_before->setGeometry(x, 15, 15, 20);
    x += 15;
    m_pages->move(x, 10);
    m_after->setGeometry(x + 60, 15, 60, 20);
    x += 60 + 60;
    if (m_kind != kPrintWaybills) {
        x += 20;
        m_actualSize->setGeometry(x, 5, 90, 30);
        x += 90 + 20;
        m_fit->setGeometry(x, 5, 90, 30);
        x += 90;
    }
    x += 20;
    m_print->setGeometry(x, 5, 90, 30);
    m_background->setGeometry(x + 90 + 30, 0, 90, 35);
    if (m_kind == kPrintWaybills) {
        // The form keeps its size; a window larger than the least it can be centres it in the room below the
        // buttons instead of leaving it in the top-left corner.
        const QSize minimum = MinimumTrackingSize();
        // With an 869 by 480 form, a 1920 by 1000 window puts it at x = 520, y = 260. The lower
        // bound of 0 keeps it from sliding under the buttons.
        m_preview->setGeometry(std::max(0, (width() - minimum.width()) / 2),
                               40 + std::max(0, (height() - minimum.height()) / 2), int(m_pageSize.width()),
                               int(m_pageSize.height()));
    } else {
        m_preview->setGeometry(0, 40, width(), std::max(0, height() - 40));
        m_preview->update();
    }
}

void CPrintPreviewDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    // The line is at y = 39, just above the preview, which starts at 40 and would cover it any
    // lower.
    painter.drawLine(0, 39, width(), 39);
}

int ShowPrintPreview(const PrintGroups& groups, int kind, QWidget* parent, int copies) {
    if (groups.empty())
        return QDialog::Rejected;
    // The dialog is maximised by adding to its window state; the size set in its constructor is
    // what it returns to when restored.
    CPrintPreviewDlg dialog(groups, kind, copies, parent);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    return dialog.exec();
}
