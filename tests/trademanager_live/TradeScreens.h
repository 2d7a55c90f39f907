#pragma once
// The trade windows' pictures, as the seller sees them, for the live trade programs: the font they are
// drawn in and the save into the screens folder. UI thread.

#include "support/ScreensFolder.h"
#include "support/widgets/TabOrder.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace live {

// The CJK font the program relies on: without it Chinese prints as boxes.
inline void UseTradeScreensFont() {
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    ASSERT_FALSE(families.isEmpty()) << "no font with Chinese glyphs is installed";
    if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
}

// Saves the shown window as <name>.png in the screens folder. Tab must go through it in reading order.
inline void SaveTradeScreen(QWidget& window, const QString& name) {
    QApplication::processEvents();
    for (const QString& problem : test::TabOrderProblems(window))
        ADD_FAILURE() << name.toStdString() << ": Tab goes back from " << problem.toStdString();
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    const QString folder = test::ScreensFolder();
    EXPECT_TRUE(picture.save(folder + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace live
