#pragma once
// Pages of HTML that the program builds and shows: escaping outside data, the fixed head and tail of a
// page, the temporary page file, and the HTML view that shows such pages (a text browser: it runs no
// scripts and loads nothing from the network).

#include <QString>
#include <QTextBrowser>

// Escapes text for HTML element content and quoted attribute values: & < > " and '. All
// outside data (marketplace answers, member input, file contents) goes through it before it is put into
// HTML that the program builds.
QString EscapeHtml(const QString& text);

// The head of a page written by the program: one line that opens html (XHTML namespace), a head with the
// UTF-8 content type and a body painted in the window colour.
QString GetHtmlPageHead();
// "</body></html>".
QString GetHtmlPageTail();

// Writes head, the given HTML and tail as UTF-8 (no byte-order mark) to "temp.html" in the temporary
// folder and returns the file's URL ("file:///..."). When the page cannot be written the result is empty
// and the file keeps what it held, so the caller can tell it apart from a fresh page and show no stale
// one.
QString WriteTempHtmlFile(const QString& html);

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
