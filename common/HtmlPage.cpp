#include "common/HtmlPage.h"

#include "platform/AtomicFile.h"

#include "common/AppPathes.h"

#include <QUrl>

QString EscapeHtml(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

QString GetHtmlPageHead() {
    // The blanks before the closing quotes are part of the page as it has always been written.
    return QStringLiteral(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8 \" /></head>"
        "<body style=\"background-color:Window \">");
}

QString GetHtmlPageTail() { return QStringLiteral("</body></html>"); }

QString WriteTempHtmlFile(const QString& html) {
    const QString path = CAppPathes::instance().TemporaryFolder + QStringLiteral("temp.html");
    // The page is written beside the file and renamed over it, so a failed write leaves no half page.
    if (!platform::AtomicWriteFile(path, (GetHtmlPageHead() + html + GetHtmlPageTail()).toUtf8()))
        return {};
    return QUrl::fromLocalFile(path).toString();
}
