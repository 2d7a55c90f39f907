#pragma once
// What every screens test shares: the folder the pictures go to, the render-and-save step and the fixture
// that sets the CJK font and Qt's Chinese translation. A new window's pictures go into a test file of its
// own in this folder, with a fixture derived from Screens.

#include "shell/QuillmateGUIApp.h"
#include "support/ScreensFolder.h"
#include "support/widgets/TabOrder.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace screens {

using test::ScreensFolder;

// Draws the window as the seller would see it and saves it as <name>.png. A seller filling it in by
// keyboard finds Tab going through it in reading order: each step against it fails the test.
inline void Render(QWidget& window, const QString& name) {
    window.adjustSize();
    window.show();
    QApplication::processEvents();
    for (const QString& problem : test::TabOrderProblems(window))
        ADD_FAILURE() << name.toStdString() << ": Tab goes back from " << problem.toStdString();
    const QPixmap picture = window.grab();
    window.hide();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_GE(picture.height(), 60) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

class Screens : public testing::Test {
protected:
    void SetUp() override {
        // The CJK font the program relies on (fonts-wqy-microhei): without it Chinese prints as boxes.
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        ASSERT_FALSE(families.isEmpty()) << "no font with Chinese glyphs is installed";
        if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        // Qt's standard buttons as the program shows them with its built-in texts.
        static const std::unique_ptr<QTranslator> translator = [] {
            std::unique_ptr<QTranslator> loaded = LoadQtTranslator(0);
            if (loaded)
                QCoreApplication::installTranslator(loaded.get());
            return loaded;
        }();
        ASSERT_NE(translator, nullptr) << "Qt's Chinese translation is not installed";
    }
};

}  // namespace screens

using screens::Render;
using screens::Screens;
using screens::ScreensFolder;
