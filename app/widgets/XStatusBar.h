#pragma once
// A status bar whose panes draw their own text, one of them in a colour of its own (a marketplace
// notice in red, a finished upload in green) while every other pane stays black.
//
// The code that creates the bar adds its panes; each pane draws its text vertically centred and cut
// with an ellipsis when it is too long. UI thread only.

#include <QColor>
#include <QList>
#include <QStatusBar>
#include <QString>

class CStatusPane;

class CXStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit CXStatusBar(QWidget* parent = nullptr);

    // Adds a pane at the right end and returns its index, from 0. A stretched pane takes the space the
    // others leave; the others are at least minimumWidth pixels wide.
    int AddPane(int minimumWidth, bool stretch = false);
    int GetPaneCount() const { return int(m_panes.size()); }

    // Sets the text of a pane; nothing for an index without a pane.
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;

    // Remembers the pane and its colour (the previously coloured pane turns black again), repaints the
    // whole bar and sets the pane's text.
    void SetColoredPaneText(int index, const QString& text, const QColor& color);

    // The colour a pane draws its text in: the remembered colour for the coloured pane, else black.
    QColor GetPaneTextColor(int index) const;
    int GetColoredPane() const { return m_coloredPane; }

    // The pane widget (for layout and for looking at it); null for an index without a pane.
    QWidget* GetPane(int index) const;

private:
    QList<CStatusPane*> m_panes;
    int m_coloredPane = -1;  // none coloured
    QColor m_color = Qt::black;
};
