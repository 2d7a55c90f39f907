#include "common/widgets/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtTranslationLocale(int32_t langId) {
    switch (langId) {
    case 2052:  // Chinese (PRC)
    case 4100:  // Chinese (Singapore)
        return QStringLiteral("zh_CN");
    case 1028:  // Chinese (Taiwan)
    case 3076:  // Chinese (Hong Kong)
    case 5124:  // Chinese (Macao)
        return QStringLiteral("zh_TW");
    default:
        return QString();
    }
}

std::unique_ptr<QTranslator> LoadQtTranslation(const QString& locale) {
    if (locale.isEmpty())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

void UseQtLocale(const QString& locale) {
    if (!locale.isEmpty())
        QLocale::setDefault(QLocale(locale));
}
