/*
 * Loads Qt's Chinese texts without installing them; the caller owns the translator and keeps it
 * while installed.
 */
#include "mendora/widgets/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

std::unique_ptr<QTranslator> LoadQtChineseTranslator() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}
