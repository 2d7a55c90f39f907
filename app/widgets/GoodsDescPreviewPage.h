#pragma once
// The description preview: the description as a buyer sees it, in the embedded browser of the
// description (app/widgets/DescWebViews.h; no script of the description runs, nothing navigates away).
// The goods editor's preview tab and the batch editor's preview show it. The browser is made when the
// page is first shown, so that an editor never shown never loads it. UI thread only.

#include <QString>
#include <QWidget>

class IDescPreviewView;

class CGoodsDescPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit CGoodsDescPreviewPage(QWidget* parent = nullptr);

    // Shows the text as the whole document; an empty text shows a blank page and gives false (there is
    // nothing to preview).
    bool ShowDescription(const QString& html);
    // The browser, made now when it was not; null when its module cannot be loaded.
    IDescPreviewView* View();

private:
    IDescPreviewView* m_view = nullptr;
};
