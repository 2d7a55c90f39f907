#pragma once
// HTML tooltips for dialogs: tips registered per control (shown when the mouse rests on it) and help
// balloons shown at a point, both drawn with the tooltip's HTML styles and shown through the UI
// services' balloon sink (UiServices.h).
//
// The look values (behaviour flags, the three background colours as 0x00BBGGRR, the background effect,
// transparency and maximum width) come from the GUI settings and are kept on the object; the desktop's
// tooltip draws them in its own style.

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

class CPPToolTip : public QObject {
public:
    CPPToolTip() = default;

    // Makes the tooltip for a parent window; balloon: tips point at their place.
    bool Create(QWidget* parent, bool balloon = true);
    QWidget* GetParentWindow() const { return m_parent; }
    bool IsBalloon() const { return m_balloon; }

    void SetBehaviour(uint32_t behaviour) { m_behaviour = behaviour; }
    uint32_t GetBehaviour() const { return m_behaviour; }
    void SetColorBk(uint32_t begin, uint32_t mid, uint32_t end);
    uint32_t GetBeginColor() const { return m_beginColor; }
    uint32_t GetMidColor() const { return m_midColor; }
    uint32_t GetEndColor() const { return m_endColor; }
    void SetEffectBk(uint32_t effect, int granularity);
    uint32_t GetEffectBk() const { return m_effect; }
    int GetEffectGranularity() const { return m_granularity; }
    void SetTransparency(int transparency) { m_transparency = transparency; }
    int GetTransparency() const { return m_transparency; }
    void SetMaxTipWidth(int width) { m_maxWidth = width; }
    int GetMaxTipWidth() const { return m_maxWidth; }

    // The CSS style of an HTML tag in every tip ("body" styles the whole tip).
    void SetHtmlStyle(const QString& tag, const QString& style);
    QString GetHtmlStyle(const QString& tag) const { return m_styles.value(tag); }

    // Registers the tip of a control; an empty text removes it. With `at`, the tip shows at the point it
    // gives (screen coordinates) rather than at the mouse: where it covers nothing the seller needs.
    void AddTool(QWidget* control, const QString& html, std::function<QPoint()> at = {});
    bool HasTool(const QWidget* control) const;
    QString GetTool(const QWidget* control) const;

    // Shows a help balloon with the text at a point in screen coordinates.
    void ShowHelpTooltip(const QPoint& globalPos, const QString& html, QWidget* control = nullptr);

    // The page a tip shows: the text inside a body that carries the "body" style.
    QString FormatTip(const QString& html) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_parent;
    bool m_balloon = false;
    uint32_t m_behaviour = 0;
    uint32_t m_beginColor = 0;
    uint32_t m_midColor = 0;
    uint32_t m_endColor = 0;
    uint32_t m_effect = 0;
    int m_granularity = 0;
    int m_transparency = 0;
    int m_maxWidth = 0;
    QMap<QString, QString> m_styles;
    QMap<const QObject*, QString> m_tools;
    QMap<const QObject*, std::function<QPoint()>> m_anchors;
};
