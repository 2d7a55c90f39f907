#pragma once
// The tool panel's row of big buttons. Each button asks the main window for one thing through the
// application's notifier (app/core/AppNotifier.h), synchronously; the row is as wide as its visible
// buttons. A button is enabled when the main window's enabling rule allows it (the rule its menu commands
// follow: a feature the program does not have yet leaves its button disabled); the trade-manager button
// is also disabled when the general setting TradeManagerEnable is exactly "false". The new-product button
// shows only for members of user type 1.
//
// Texts come from the catalogue sections "ToolDlg" (captions, font) and "Tooltips". UI thread only.

#include "common/widgets/PPToolTip.h"

#include <QFont>
#include <QList>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QToolButton;

class CToolDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 212;

    // The buttons, laid out for a member of that user type.
    explicit CToolDlg(int32_t userType, QWidget* parent = nullptr);

    // Height of the first button; width (button width + 3) per visible button, plus 10.
    QSize GetPreferredSize() const;
    int GetVisibleButtonCount() const { return m_visibleCount; }
    bool IsNewProductButtonShown() const { return m_newProductShown; }
    // The button of a control id; null for another id.
    QToolButton* GetButton(int id) const;

    // Shows or hides the new-product button (a member of another user type logged in), counting it.
    void ShowNewProductButton(bool show);
    // Re-reads the captions, font and tooltips and lays the buttons out again.
    void ApplyLanguage();

    // Whether the button of that control id can run now; without a rule every button can.
    using EnablingRule = std::function<bool(int buttonId)>;
    // Sets the rule and applies it to every button.
    void SetEnablingRule(EnablingRule rule);
    // Asks the rule again for every button.
    void UpdateButtonStates();

    // The tooltip of the buttons.
    const CPPToolTip& GetToolTip() const { return m_toolTip; }

private:
    void LayoutButtons();
    void OnButtonClicked(int id);

    CPPToolTip m_toolTip;
    QList<QToolButton*> m_buttons;  // in the row's order
    std::optional<QFont> m_font;
    EnablingRule m_enablingRule;
    int m_visibleCount = 0;
    bool m_newProductShown = false;
};
