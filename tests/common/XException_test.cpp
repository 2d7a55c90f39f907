// The exception type and its entry in the diagnostic log. The log is switched on (level 1) before its
// first use in each test that reads it; those tests run in a process of their own.

#include "common/XException.h"

#include "common/AppPathes.h"
#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The three-argument arg fills code, description and extra in a single pass, so a percent sign
// inside one of those values is not taken for another place to fill.
const QString kEntryMessage =
    QStringLiteral("xException Occur! Exception Code: %1, Exception Desc: %2, Extra Desc: %3.");

// The environment belongs to the whole process, so a caller checks InOwnProcess first; the last
// argument 1 replaces a value already set outside.
void SwitchLogOn() { setenv("ZANVEL_QUILLMATE_LOG", "/LEVEL=1", 1); }

// Anything but exactly one file in the folder gives an empty string, so a missing or a second log
// file fails the checks that look for text. The file name is appended directly, so LogFolder has
// to end with a separator.
QString LogText() {
    const QString folder = CAppPathes::instance().LogFolder;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? QString::fromUtf8(test::ReadBytes(folder + files[0])) : QString();
}

// Returns a copy of what Throw raises, because the caught object ends with its handler. The source
// position is fixed at "..\common\Sample", 12, for the tests to compare.
CXException Raised(const QString& code, const QString& extra, const QString& format, const QString& builtIn,
                   XArgs values) {
    try {
        CXException(QStringLiteral("..\\common\\Sample"), 12).Throw(code, extra, format, builtIn, values);
    } catch (const CXException& e) {
        return e;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a blank exception still
    // has to be returned.
    ADD_FAILURE() << "Throw returned";
    return CXException(QString(), 0);
}

TEST(XExceptionTest, AbsentCodeAndExtraGiveEmptyFieldsInTheExceptionAndTheEntry) {
    if (!test::InOwnProcess())
        return;
    SwitchLogOn();
    const CXException e =
        Raised(QString(), QString(), QStringLiteral("Open %s failed"), QString(), {QStringLiteral("a.db")});
    EXPECT_EQ(e.Code, QString());
    EXPECT_EQ(e.ExtraDesc, QString());
    EXPECT_EQ(e.Desc, QStringLiteral("Open a.db failed"));
    EXPECT_EQ(e.SourceFile, QStringLiteral("..\\common\\Sample"));
    EXPECT_EQ(e.Line, 12);

    const QString log = LogText();
    // An ERROR entry with its call stack; the source position is not part of the message.
    EXPECT_TRUE(log.startsWith(QStringLiteral("[ERROR! "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("]\r\n{")));
    // With both fields empty the message reads "Exception Code: , Exception Desc: Open a.db
    // failed, Extra Desc: ." and a blank line closes the entry.
    EXPECT_TRUE(log.endsWith(QStringLiteral("}\r\n") +
                             kEntryMessage.arg(QString(), QStringLiteral("Open a.db failed"), QString()) +
                             QStringLiteral("\r\n\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Sample")));
}

TEST(XExceptionTest, AFormatWithoutPlaceholdersBecomesTheDescriptionUnchanged) {
    const QString code = QStringLiteral("DISKERR_MAKESURE_DIR");
    const QString builtIn = QStringLiteral("built-in %s");
    const QString plain = QStringLiteral("Cannot make the folder.");
    EXPECT_EQ(Raised(code, QString(), plain, builtIn, {}).Desc, plain);
    EXPECT_EQ(Raised(code, QString(), plain, builtIn, {QStringLiteral("surplus"), 3}).Desc,
              plain);  // surplus values unused
    // The text goes through the formatter even without values: the doubled percent sign comes out
    // as one, and the built-in text stays unused.
    EXPECT_EQ(Raised(code, QString(), QStringLiteral("50%% done"), builtIn, {}).Desc, QStringLiteral("50% done"));
}

// Three %d cannot be filled from one string, so the first format is dropped as a whole and the
// same value goes into the built-in %s.
TEST(XExceptionTest, ACatalogueTextThatDoesNotFitItsValuesFallsBackToTheBuiltInText) {
    const CXException e = Raised(QStringLiteral("DBERR_DATABASE_OPEN"), QString(), QStringLiteral("%d %d %d"),
                                 QStringLiteral("Open database %s failed"), {QStringLiteral("User4.db")});
    EXPECT_EQ(e.Desc, QStringLiteral("Open database User4.db failed"));
}

// Throw writes the entry, while a plain throw of a copy must not, so the count stays at 1 although
// the exception is raised twice.
TEST(XExceptionTest, ACopyThrownAgainOnAnotherThreadIsNotLoggedTwice) {
    if (!test::InOwnProcess())
        return;
    SwitchLogOn();
    std::unique_ptr<CXException> handedOver;
    try {
        CXException(QStringLiteral("..\\common\\Utils"), 314)
            .Throw(QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"), QString(), QStringLiteral("unknown"));
    } catch (const CXException& e) {
        handedOver = std::make_unique<CXException>(e);  // the heap copy a worker hands to the UI thread
    }
    ASSERT_TRUE(handedOver);

    CXException caught(QString(), 0);
    // An exception that leaves a thread function ends the program, so it is caught inside and
    // copied out.
    std::thread other([&] {
        try {
            throw CXException(*handedOver);
        } catch (const CXException& e) {
            caught = e;
        }
    });
    // The join must precede the checks: only after it is the other thread's write to caught safe
    // to read.
    other.join();

    EXPECT_EQ(caught.Code, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"));
    EXPECT_EQ(caught.SourceFile, QStringLiteral("..\\common\\Utils"));
    EXPECT_EQ(caught.Line, 314);
    EXPECT_EQ(LogText().count(QStringLiteral("xException Occur!")), 1);
}

TEST(XExceptionTest, RaisingWithTheLogOffWritesNothingAndStillThrows) {
    if (!test::InOwnProcess())
        return;
    unsetenv("ZANVEL_QUILLMATE_LOG");
    EXPECT_THROW(
        CXException(QString(), 1).Throw(QStringLiteral("DISKERR_READ_FILE"), QString(), QStringLiteral("read")),
        CXException);
    // Not even the folder appears: neither asking for its path nor a Throw with the log off
    // creates it.
    EXPECT_FALSE(QDir(CAppPathes::instance().LogFolder).exists());
}

}  // namespace
