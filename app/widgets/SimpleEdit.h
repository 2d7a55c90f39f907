#pragma once
// A one-line edit that shows a grey hint text ("会员名", "请输入宝贝标题") while it is empty, also while it
// has the focus, and hides it as soon as the user types. UI thread only.

#include <QColor>
#include <QLineEdit>
#include <QString>

// The colour of the hint text.
inline const QColor kHintTextColor{150, 150, 150};
// Where the hint text starts, in pixels from the edit's left edge.
inline constexpr int kHintTextLeft = 5;

class CSimpleEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CSimpleEdit(QWidget* parent = nullptr);

    void SetHintText(const QString& text);
    QString GetHintText() const { return m_hint; }
    // Whether the edit shows its hint now: it has one and no text.
    bool IsHintShown() const { return !m_hint.isEmpty() && text().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hint;
};
