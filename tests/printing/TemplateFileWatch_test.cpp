// The watch that spares the waybill preview a look at its template at every paint: it holds until the
// system notices a change of the file or its folder (a write, a rename over it, the file removed), is set
// anew to hold again, and never holds for a file that is not there.

#include "printing/TemplateFileWatch.h"

#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

TEST(TemplateFileWatch, HoldsUntilTheSystemNoticesAChange) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/EMS.ini");
    struct SChange {
        const char* name;
        std::function<void()> make;
    };
    const SChange changes[] = {
        {"a write", [&] { test::WriteBytes(path, QByteArray("[Label]\nRect=2,2,3,4\n")); }},
        {"a rename over the file",
         [&] {
             test::WriteBytes(folder + QStringLiteral("/new.ini"), QByteArray("[Label]\nRect=3,2,3,4\n"));
             ASSERT_EQ(std::rename(QFile::encodeName(folder + QStringLiteral("/new.ini")).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         }},
        {"the file removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    CTemplateFileWatch watch;
    for (const SChange& change : changes) {
        test::WriteBytes(path, QByteArray("[Label]\nRect=1,2,3,4\n"));
        watch.Watch(path);
        QCoreApplication::processEvents();
        ASSERT_TRUE(watch.Holds()) << change.name;
        change.make();
        QCoreApplication::processEvents();
        EXPECT_FALSE(watch.Holds()) << change.name;
        EXPECT_TRUE(watch.Reliable()) << change.name;
    }
    // A file that is not there cannot be watched: nothing would tell of its coming.
    watch.Watch(path);
    EXPECT_FALSE(watch.Holds());
    EXPECT_FALSE(watch.Reliable());
    watch.Watch(QString());
    EXPECT_FALSE(watch.Holds());
}

}  // namespace
