#pragma once
// Pages of HTML that the program builds: escaping outside data, the fixed head and tail of a page, and the
// temporary page file. The view that shows such pages is common/widgets/HtmlView.h.

#include <QString>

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
