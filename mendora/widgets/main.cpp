// Mendora: the repair program for a damaged member database. It takes no arguments; the program ends
// when its window closes.

#include "mendora/widgets/MendoraDlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CMendoraDlg window;
    window.exec();
    return 0;
}
