/*
 * Keeps HTML tips by control and turns a control's tooltip event into a balloon. AddTool makes
 * this object the control's event filter; the filter finds the text in m_tools and the point in
 * m_anchors, and ShowHelpTooltip passes both on to the UI services. The two maps are keyed by the
 * control's address, so their entries must go when the control does.
 */
#include "common/widgets/PPToolTip.h"

#include "common/HtmlPage.h"
#include "common/widgets/UiServices.h"

#include <QHelpEvent>
#include <QWidget>

bool CPPToolTip::Create(QWidget* parent, bool balloon) {
    m_parent = parent;
    m_balloon = balloon;
    return parent != nullptr;
}

void CPPToolTip::SetColorBk(uint32_t begin, uint32_t mid, uint32_t end) {
    m_beginColor = begin;
    m_midColor = mid;
    m_endColor = end;
}

void CPPToolTip::SetEffectBk(uint32_t effect, int granularity) {
    m_effect = effect;
    m_granularity = granularity;
}

void CPPToolTip::SetHtmlStyle(const QString& tag, const QString& style) { m_styles.insert(tag, style); }

void CPPToolTip::AddTool(QWidget* control, const QString& html, std::function<QPoint()> at) {
    if (!control)
        return;
    if (html.isEmpty()) {
        m_anchors.remove(control);
        if (m_tools.remove(control) > 0)
            control->removeEventFilter(this);
        return;
    }
    // Changing the text of a listed control must not install or connect again. When destroyed
    // arrives, the pointer is used as a map key and nothing more.
    if (!m_tools.contains(control)) {
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, [this](QObject* gone) {
            m_tools.remove(gone);
            m_anchors.remove(gone);
        });
    }
    m_tools.insert(control, html);
    if (at)
        m_anchors.insert(control, std::move(at));
    else
        m_anchors.remove(control);
}

bool CPPToolTip::HasTool(const QWidget* control) const { return control && m_tools.contains(control); }

QString CPPToolTip::GetTool(const QWidget* control) const { return control ? m_tools.value(control) : QString(); }

QString CPPToolTip::FormatTip(const QString& html) const {
    const QString bodyStyle = m_styles.value(QStringLiteral("body"));
    // The style passes through EscapeHtml because it stands inside a quoted attribute; the text is
    // put in as markup.
    if (bodyStyle.isEmpty())
        return QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");
    return QStringLiteral("<html><body style=\"") + EscapeHtml(bodyStyle) + QStringLiteral("\">") + html +
           QStringLiteral("</body></html>");
}

void CPPToolTip::ShowHelpTooltip(const QPoint& globalPos, const QString& html, QWidget* control) {
    SBalloonTip tip;
    tip.control = control;
    tip.globalPos = globalPos;
    tip.text = html;
    tip.html = FormatTip(html);
    GetUiServices().ShowBalloon(tip);
}

bool CPPToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_tools.contains(watched)) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The anchor function runs at the moment of showing, so the point can follow a control
        // that has moved.
        const auto anchor = m_anchors.constFind(watched);
        ShowHelpTooltip(anchor != m_anchors.constEnd() ? (*anchor)() : help->globalPos(), m_tools.value(watched),
                        qobject_cast<QWidget*>(watched));
        // Stops the event here, before the control handles it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
