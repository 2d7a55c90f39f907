#include "app/widgets/XStatusBar.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

// One pane: asks the bar for its colour whenever it paints, so that only the remembered pane is coloured.
class CStatusPane : public QWidget {
public:
    CStatusPane(CXStatusBar* bar, int index) : QWidget(bar), m_bar(bar), m_index(index) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void SetText(const QString& text) {
        m_text = text;
        setToolTip(text);
        update();
    }
    const QString& Text() const { return m_text; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(m_text) + 8, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = rect().adjusted(3, 0, -3, 0);
        const QFontMetrics metrics(font());
        painter.setPen(m_bar->GetPaneTextColor(m_index));
        // Vertically centred, cut at the end with an ellipsis when the pane is too narrow.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(m_text, Qt::ElideRight, area.width()));
    }

private:
    CXStatusBar* m_bar;
    int m_index;
    QString m_text;
};

CXStatusBar::CXStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

int CXStatusBar::AddPane(int minimumWidth, bool stretch) {
    auto* pane = new CStatusPane(this, int(m_panes.size()));
    pane->setMinimumWidth(minimumWidth);
    addPermanentWidget(pane, stretch ? 1 : 0);
    m_panes.append(pane);
    return int(m_panes.size()) - 1;
}

void CXStatusBar::SetPaneText(int index, const QString& text) {
    if (index >= 0 && index < m_panes.size())
        m_panes[index]->SetText(text);
}

QString CXStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < m_panes.size() ? m_panes[index]->Text() : QString();
}

void CXStatusBar::SetColoredPaneText(int index, const QString& text, const QColor& color) {
    m_coloredPane = index;
    m_color = color;
    // The pane that was coloured before has to be drawn black again.
    for (CStatusPane* pane : m_panes)
        pane->update();
    update();
    SetPaneText(index, text);
}

QColor CXStatusBar::GetPaneTextColor(int index) const {
    return index == m_coloredPane && index >= 0 ? m_color : QColor(Qt::black);
}

QWidget* CXStatusBar::GetPane(int index) const {
    return index >= 0 && index < m_panes.size() ? m_panes[index] : nullptr;
}
