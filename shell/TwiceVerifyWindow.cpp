/*
 * Finds the module's factory function at the first request and keeps the answer for the rest of
 * the program, a failure included: later requests then return null without trying to load again.
 */
#include "shell/TwiceVerifyWindow.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

// The module beside the program first, then where the build made it.
TwiceVerifyWindowFactory LoadFactory() {
    static TwiceVerifyWindowFactory factory = [] {
        const QString name = QStringLiteral("quillmate_twiceverify");
        const QStringList candidates{QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                                     QStringLiteral(QUILLMATE_TWICEVERIFY_MODULE)};
        for (const QString& candidate : candidates) {
            // Destroying a QLibrary does not unload its module, so the returned function pointer
            // stays valid. A module that loads but lacks the entry is passed over for the next
            // candidate.
            QLibrary module(candidate);
            if (!module.load())
                continue;
            if (auto found = reinterpret_cast<TwiceVerifyWindowFactory>(module.resolve(kTwiceVerifyFactoryName)))
                return found;
        }
        return TwiceVerifyWindowFactory(nullptr);
    }();
    return factory;
}

}  // namespace

std::unique_ptr<ITwiceVerifyWindow> CreateTwiceVerifyWindow(QWidget* parent) {
    const TwiceVerifyWindowFactory factory = LoadFactory();
    return std::unique_ptr<ITwiceVerifyWindow>(factory ? factory(parent) : nullptr);
}
