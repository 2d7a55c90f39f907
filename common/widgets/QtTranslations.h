#pragma once
// Qt's own translations of its texts (the standard buttons of message boxes, the file dialog), so that
// they read in the language of the rest of the window, and the locale Qt formats by (month and day names,
// dates, sizes). Qt's file list writes its dates in the system's locale whatever the default is: the file
// dialog gets them in this one through common/widgets/FileDialogDates.h. Both programs load one and set the
// other on the UI thread before their first window.

#include <QString>

#include <cstdint>
#include <memory>

class QTranslator;

// The locale of Qt's translation for a language pack's Windows language id; empty where Qt's own English
// stays.
QString QtTranslationLocale(int32_t langId);

// Qt's translation of its own texts for the locale ("zh_CN") from Qt's translations folder, with the few
// words of the file dialog that translation lacks; null when the locale is empty or the translation is not
// installed (the texts then stay Qt's English).
std::unique_ptr<QTranslator> LoadQtTranslation(const QString& locale);

// Makes the locale ("zh_CN") the default of every QLocale made from now on: the texts Qt formats itself,
// which no translation reaches, read in the program's language whatever the system's locale is. Qt carries
// the data of every locale, so nothing needs to be installed for it. An empty locale leaves the default.
void UseQtLocale(const QString& locale);
