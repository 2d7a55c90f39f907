/*
 * Hosts the preview browser in a page without margins, creating it on the first request and
 * reusing it afterwards.
 */
#include "app/widgets/GoodsDescPreviewPage.h"

#include "app/widgets/DescWebViews.h"

#include <QVBoxLayout>

CGoodsDescPreviewPage::CGoodsDescPreviewPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("宝贝描述预览"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

IDescPreviewView* CGoodsDescPreviewPage::View() {
    // A failed creation leaves the pointer null, so the next call asks again.
    if (!m_view) {
        m_view = CreateDescPreviewView(this);
        if (m_view)
            layout()->addWidget(m_view->Widget());
    }
    return m_view;
}

bool CGoodsDescPreviewPage::ShowDescription(const QString& html) {
    IDescPreviewView* view = View();
    if (!view)
        return false;
    // Clears what an earlier description left showing.
    if (html.isEmpty()) {
        view->ShowBlank();
        return false;
    }
    view->WriteHtml(html);
    return true;
}
