#pragma once
// A static text with its own text and background colours, font and optional icon, for the labels of the
// goods editor and the batch editor that stand out from the dialog.
//
// The text is drawn moved by the left and top offsets, aligned as the alignment says: as one vertically
// centred line in "centre image" mode, else wrapped at word boundaries from the top. With an icon the
// icon is drawn centred instead of the text. UI thread only.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

// The text flags for a static's horizontal alignment (left, centre or right) and mode.
int StaticTextFlags(Qt::Alignment horizontal, bool centreImage);

class CStaticColorable : public QWidget {
    Q_OBJECT

public:
    // Takes the parent's font (else the application's); colours as the system's button text and face.
    explicit CStaticColorable(const QString& text = QString(), QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString GetText() const { return m_text; }

    // Stores the text colour; with redraw the static repaints at once.
    void SetTextColor(const QColor& color, bool redraw = true);
    QColor GetTextColor() const { return m_textColor; }
    void SetBkColor(const QColor& color);
    QColor GetBkColor() const { return m_bkColor; }

    void SetIcon(const QIcon& icon);
    void SetTextOffset(int left, int top);
    void SetFont(const QFont& font);

    // Horizontal alignment of the text (left, centre or right).
    void SetAlignment(Qt::Alignment horizontal);
    // One vertically centred line instead of wrapped text.
    void SetCentreImage(bool centreImage);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_textColor;
    QColor m_bkColor;
    QIcon m_icon;
    int m_offsetLeft = 0;
    int m_offsetTop = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_centreImage = false;
};
