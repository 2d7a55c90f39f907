/*
 * Shows a page by URL or as given HTML; replacing the body wraps the new text in the shared page
 * head and tail, and needs a page in the view first.
 */
#include "common/widgets/HtmlView.h"

#include "common/HtmlPage.h"
#include "common/widgets/ControlIds.h"

#include <QUrl>

CHtmlView::CHtmlView(QWidget* parent) : QTextBrowser(parent) { setOpenExternalLinks(false); }

void CHtmlView::Navigate(const QString& url) { setSource(QUrl(url)); }

// A page set as text has no source URL, so a filled document counts too.
bool CHtmlView::HasDocument() const { return source().isValid() || !document()->isEmpty(); }

CHtmlView* CreateHtmlView(QWidget* parent) {
    auto* view = new CHtmlView(parent);
    view->setWindowTitle(QStringLiteral("Dummy Name"));
    SetControlId(view, CHtmlView::kViewId);
    if (parent)
        view->setGeometry(parent->rect());
    view->show();
    return view;
}

void WriteHtmlToDocument(CHtmlView* view, const QString& html) {
    if (!view || !view->HasDocument())
        return;
    view->setHtml(GetHtmlPageHead() + html + GetHtmlPageTail());
}
