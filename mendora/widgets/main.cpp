// Mendora: the repair program for a damaged member database. It takes no arguments; the program ends
// when its window closes.

#include "common/widgets/QtTranslations.h"
#include "mendora/widgets/MendoraDlg.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Mendora's texts are all Simplified Chinese, whatever language pack the main program uses.
    UseQtLocale(QtTranslationLocale(2052));
    const std::unique_ptr<QTranslator> qtTexts = LoadQtTranslation(QtTranslationLocale(2052));
    if (qtTexts)
        QCoreApplication::installTranslator(qtTexts.get());
    CMendoraDlg window;
    window.exec();
    return 0;
}
