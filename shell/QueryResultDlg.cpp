#include "shell/QueryResultDlg.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CQueryResultDlg::CQueryResultDlg(const QString& text, QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("查询宝贝"));
    auto* view = new QPushButton(QStringLiteral("查看"), this);
    SetControlId(view, kViewId);
    view->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    SetControlId(close, kCloseId);
    close->setAutoDefault(false);
    connect(view, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->QueryResultDlg, m_font);
    // The label's text is the count of this search, never a catalogue default.
    m_label = new QLabel(text, this);
    SetControlId(m_label, kTextId);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(260);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(view);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addLayout(buttons);
}

QString CQueryResultDlg::GetText() const { return m_label->text(); }
