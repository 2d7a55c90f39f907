/*
 * Loads the browser module on the first request for a view and passes each request to the factory
 * it exports. With no factory the create functions give null, so callers must check the result.
 */
#include "app/widgets/DescWebViews.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

bool g_loaded = false;

// The module beside the program first, then where the build made it.
const SDescWebFactory* Factory() {
    // Runs once per process: a failed search is remembered as null and not tried again.
    static const SDescWebFactory* factory = [] {
        const QString name = QStringLiteral("quillmate_descweb");
        const QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                                     QStringLiteral(QUILLMATE_DESCWEB_MODULE)};
        for (const QString& candidate : candidates) {
            // Destroying a QLibrary does not unload its module, so the factory pointer outlives
            // this loop.
            QLibrary module(candidate);
            if (!module.load())
                continue;
            if (auto getter = reinterpret_cast<DescWebFactoryGetter>(module.resolve(kDescWebFactoryName))) {
                // Set before the getter runs, so it stays true even if the getter gives null.
                g_loaded = true;
                return getter();
            }
        }
        return static_cast<const SDescWebFactory*>(nullptr);
    }();
    return factory;
}

}  // namespace

IDescDesignView* CreateDescDesignView(QWidget* parent) {
    const SDescWebFactory* factory = Factory();
    return factory ? factory->createDesignView(parent) : nullptr;
}

IDescPreviewView* CreateDescPreviewView(QWidget* parent) {
    const SDescWebFactory* factory = Factory();
    return factory ? factory->createPreviewView(parent) : nullptr;
}

IPictureSpaceBrowser* CreatePictureSpaceBrowser(QWidget* parent) {
    const SDescWebFactory* factory = Factory();
    return factory ? factory->createPictureSpaceBrowser(parent) : nullptr;
}

bool IsDescWebModuleLoaded() { return g_loaded; }
