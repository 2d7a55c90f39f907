/*
 * Builds a small fixed dialog in code and runs it modally. The constructor creates the icon, four
 * text lines and an OK button, gives the lines and the button their control ids, arranges them in
 * nested layouts, and applies the catalogue's texts last. ShowAboutBox keeps the dialog on the
 * stack, so it exists only for the duration of the call.
 */
#include "shell/AboutDlg.h"

#include "common/MainLanguage.h"
#include "common/ProgramVersion.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The dialog is given as the label's parent at once, because the layout passed in is not yet
// attached to any widget when the lines are added.
QLabel* AddLine(QWidget* dialog, QVBoxLayout* lines, int id, const QString& text) {
    auto* label = new QLabel(text, dialog);
    SetControlId(label, id);
    lines->addWidget(label);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于 ZanvelQuillmate"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    // An application without a window icon gets the style's computer icon, so the space at the
    // left is not empty.
    const QIcon programIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                                  : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    // Labels are direct children of the dialog, so the catalogue's texts reach them by their ids.
    auto* lines = new QVBoxLayout;
    AddLine(this, lines, kNameId, QStringLiteral("ZanvelQuillmate"));
    AddLine(this, lines, kVersionId, QStringLiteral("版本 %1").arg(ProgramVersion()));
    AddLine(this, lines, kRightsId, QStringLiteral("版权所有 (C) 2026"));
    AddLine(this, lines, kMakerId, QStringLiteral("Zanvel 卖家工具"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    SetControlId(ok, kOkId);
    // As the default button it is also triggered by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // The stretch factor of 1 gives spare width to the text column, while the icon and the button
    // keep theirs. Adding the column here also hands its ownership to the outer layout, which the
    // dialog takes over in setLayout.
    top->addLayout(lines, 1);
    top->addSpacing(12);
    top->addWidget(ok, 0, Qt::AlignTop);
    setLayout(top);

    // Has to come after all the labels and the button exist with their ids, since the texts are
    // matched to them by id. A control added below this call would keep its built-in text.
    ApplyDialogTexts(this, GetMainLanguage()->AboutDlg, m_font);
}

void ShowAboutBox(QWidget* parent) {
    CAboutDlg dialog(parent);
    dialog.exec();
}
