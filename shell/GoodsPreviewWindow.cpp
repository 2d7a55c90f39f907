/*
 * Has a goods' preview page written to disk and shows it in one reused window whose implementation
 * comes from a library loaded at run time. PreviewGoods goes on to the window only when the page
 * was written. It then takes the window kept by OpenPreview, or has CreateGoodsPreviewWindow make
 * one through the factory that LoadFactory found.
 */
#include "shell/GoodsPreviewWindow.h"

#include "app/core/GoodsPreviewFile.h"
#include "app/core/UserCenter.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QWidget>

namespace {

// The module beside the program first, then where the build made it.
GoodsPreviewWindowFactory LoadFactory() {
    // The first call runs the search and the static keeps its result, so a failed search also
    // lasts until the program ends.
    static GoodsPreviewWindowFactory factory = [] {
        const QString name = QStringLiteral("quillmate_goodspreview");
        const QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                                     QStringLiteral(QUILLMATE_GOODSPREVIEW_MODULE)};
        for (const QString& candidate : candidates) {
            QLibrary module(candidate);
            if (!module.load())
                continue;
            // The pointer outlives `module` because destroying a QLibrary does not unload the
            // library. A library without this symbol is passed over for the next candidate.
            if (auto found = reinterpret_cast<GoodsPreviewWindowFactory>(module.resolve(kGoodsPreviewFactoryName)))
                return found;
        }
        return GoodsPreviewWindowFactory(nullptr);
    }();
    return factory;
}

// The one open preview window: the widget deletes itself when closed (or goes with its parent), which
// the guard notices.
struct SOpenPreview {
    IGoodsPreviewWindow* window = nullptr;
    QPointer<QWidget> guard;
};

SOpenPreview& OpenPreview() {
    static SOpenPreview open;
    return open;
}

}  // namespace

std::unique_ptr<IGoodsPreviewWindow> CreateGoodsPreviewWindow(QWidget* parent) {
    const GoodsPreviewWindowFactory factory = LoadFactory();
    return std::unique_ptr<IGoodsPreviewWindow>(factory ? factory(parent) : nullptr);
}

void PreviewGoods(const SGoodsRecord& goods, QWidget* parent) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user || !user->GetUserDB())
        return;
    QString pageFile;
    switch (WriteGoodsPreview(*user, goods, pageFile)) {
    case EGoodsPreviewResult::Written:
        break;
    case EGoodsPreviewResult::MarkerMissing:
        return;
    case EGoodsPreviewResult::TemplateUnreadable:
    case EGoodsPreviewResult::PageUnwritable: {
        SMessageBox box;
        box.parent = parent;
        box.text = GetMainLanguage()->Messages.OpenHtmlTemplateFailed;
        box.icon = EMsgIcon::Warning;
        GetUiServices().ShowMessageBox(box);
        return;
    }
    }

    SOpenPreview& open = OpenPreview();
    // Only the guard tells whether `window` may be used, since that raw pointer keeps its old
    // value after the widget is gone.
    if (!open.guard) {
        std::unique_ptr<IGoodsPreviewWindow> window = CreateGoodsPreviewWindow(parent);
        if (!window)
            return;
        QWidget* widget = window->Window();
        widget->setAttribute(Qt::WA_DeleteOnClose);
        // Closing now deletes the widget, so the unique_ptr must let go or the window would be
        // deleted twice.
        open.window = window.release();  // the widget owns itself from here
        open.guard = widget;
    }
    open.window->ShowPage(pageFile);
}
