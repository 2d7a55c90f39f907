// Mendora: the repair program for a damaged member database. It takes no arguments; the program ends
// when its window closes.

#include "mendora/widgets/MendoraDlg.h"
#include "mendora/widgets/QtTranslations.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::unique_ptr<QTranslator> qtTexts = LoadQtChineseTranslator();
    if (qtTexts)
        QCoreApplication::installTranslator(qtTexts.get());
    CMendoraDlg window;
    window.exec();
    return 0;
}
