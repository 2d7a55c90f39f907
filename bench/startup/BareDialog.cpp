// The baseline of the start-up benchmark: a bare Qt program that shows one dialog with two fields and two
// buttons, about what the login dialog holds.

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("会员名："), new QLineEdit(&dialog));
    form->addRow(QStringLiteral("密  码："), new QLineEdit(&dialog));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(new QPushButton(QStringLiteral("登录"), &dialog));
    buttons->addWidget(new QPushButton(QStringLiteral("取消"), &dialog));
    form->addRow(buttons);
    return dialog.exec();
}
