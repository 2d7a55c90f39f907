#pragma once
// The HTML view of the program's dialogs: a text browser that shows the pages of common/HtmlPage.h. It runs
// no scripts and loads nothing from the network. UI thread only.

#include <QString>
#include <QTextBrowser>

// The HTML view of the program's dialogs.
class CHtmlView : public QTextBrowser {
public:
    // Child id of a view made by CreateHtmlView.
    static constexpr int kViewId = 0xE900;

    explicit CHtmlView(QWidget* parent = nullptr);

    // Shows the page at a URL (the temporary page of WriteTempHtmlFile).
    void Navigate(const QString& url);
    // Whether the view shows a page.
    bool HasDocument() const;
};

// A new visible HTML view filling the parent's client area, titled "Dummy Name" with child id 0xE900; the
// parent owns it.
CHtmlView* CreateHtmlView(QWidget* parent);

// Replaces the body of the page the view shows by the given HTML; nothing happens without a view or
// without a page shown in it.
void WriteHtmlToDocument(CHtmlView* view, const QString& html);
