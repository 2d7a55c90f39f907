#include "app/widgets/ZVMessageDlg.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kOkId = 1;
constexpr int kTextWidth = 520;
constexpr int kSmallestTextHeight = 90;
// The box never grows past this share of the screen's height; a longer text scrolls.
constexpr double kLargestScreenShare = 0.7;
constexpr int kLargestTextHeight = 900;

}  // namespace

CZVMessageDlg::CZVMessageDlg(const QString& text, QWidget* parent) : QDialog(parent), m_text(text) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("ZanvelQuillmate"));

    m_edit = new QTextEdit(this);
    SetControlId(m_edit, kTextId);
    m_edit->setAcceptRichText(false);
    m_edit->setReadOnly(true);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_edit->setLineWrapMode(QTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setPlainText(m_text);
    // The first focus goes to OK, so that Enter closes the dialog and no cursor sits in the text; a click
    // still selects in it.
    m_edit->setFocusPolicy(Qt::ClickFocus);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    SetControlId(m_ok, kOkId);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);

    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->ZVMessageDlg, m_font);
    FitToText();
}

void CZVMessageDlg::FitToText() {
    // A copy of the document is laid out at the width the box will have (the edit lays its own out only
    // once it is shown), so its height is the height the text needs; the frame comes on top.
    const int frame = 2 * m_edit->frameWidth();
    const std::unique_ptr<QTextDocument> probe(m_edit->document()->clone());
    probe->setDefaultFont(m_edit->font());
    probe->setTextWidth(kTextWidth - frame - m_edit->verticalScrollBar()->sizeHint().width());
    const int needed = int(std::ceil(probe->size().height())) + frame + 6;

    int largest = kLargestTextHeight;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        largest = std::min(largest, int(screen->availableGeometry().height() * kLargestScreenShare));
    largest = std::max(largest, kSmallestTextHeight);

    m_edit->setFixedWidth(kTextWidth);
    m_edit->setMinimumHeight(std::clamp(needed, kSmallestTextHeight, largest));
}

void CZVMessageDlg::Show(const QString& text, QWidget* parent) {
    CZVMessageDlg dialog(text, parent);
    dialog.exec();
}
