#pragma once
// Qt's own translations of its texts (the standard buttons of message boxes, the file dialog), so that
// they read in the language of the rest of the window. Both programs load one on the UI thread before
// their first window.

#include <QString>

#include <cstdint>
#include <memory>

class QTranslator;

// The locale of Qt's translation for a language pack's Windows language id; empty where Qt's own English
// stays.
QString QtTranslationLocale(int32_t langId);

// Qt's translation of its own texts for the locale ("zh_CN") from Qt's translations folder; null when the
// locale is empty or the translation is not installed (the texts then stay Qt's English).
std::unique_ptr<QTranslator> LoadQtTranslation(const QString& locale);
