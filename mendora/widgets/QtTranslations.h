#pragma once
// Qt's own Chinese translations for Mendora, whose texts are all Chinese: the standard buttons of its
// message boxes and the file dialog then read as the rest of the window. UI thread, before the window.

#include <memory>

class QTranslator;

// Qt's simplified Chinese translation of its own texts from Qt's translations folder; null when it is not
// installed (the texts then stay Qt's English).
std::unique_ptr<QTranslator> LoadQtChineseTranslator();
