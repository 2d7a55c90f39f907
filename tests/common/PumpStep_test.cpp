/*
 * Runs handlers through CPumpStep::Run and checks what becomes of their results and exceptions.
 * The fixture installs two reporters that collect what Run catches, one for CXException and one
 * for std::exception. A caught exception makes Run return false, and anything of another type
 * passes on to the caller.
 */
#include "common/PumpStep.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class PumpStep : public testing::Test {
protected:
    void SetUp() override {
        CPumpStep::SetExceptionReporter([this](const CXException& e) { reported.push_back(e.Code); });
        CPumpStep::SetLibraryExceptionReporter(
            [this](const std::exception& e) { libraryReported.push_back(QString::fromUtf8(e.what())); });
    }
    // The reporters are shared by the whole class and their lambdas capture this fixture, so they
    // must be removed before the fixture is destroyed.
    void TearDown() override {
        CPumpStep::SetExceptionReporter(nullptr);
        CPumpStep::SetLibraryExceptionReporter(nullptr);
    }
    QStringList reported;
    QStringList libraryReported;
};

TEST_F(PumpStep, PassesTheHandlersResultThrough) {
    EXPECT_TRUE(CPumpStep::Run([] { return true; }));
    EXPECT_FALSE(CPumpStep::Run([] { return false; }));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(libraryReported.isEmpty());
}

TEST_F(PumpStep, ReportsAnEscapedXExceptionAndGoesOn) {
    // The return type is spelled out because a body that just throws would otherwise be deduced as
    // void.
    const bool handled = CPumpStep::Run([]() -> bool {
        CXException(QStringLiteral("..\\common\\AppPathes"), 72)
            .Throw(QStringLiteral("DISKERR_MAKESURE_DIR"), QString(), QStringLiteral("cannot make the folder"));
    });
    EXPECT_FALSE(handled);
    // The reported Code is the first argument of Throw, not the source name or number given to the
    // constructor.
    EXPECT_EQ(reported, QStringList{QStringLiteral("DISKERR_MAKESURE_DIR")});
    EXPECT_TRUE(libraryReported.isEmpty());
}

TEST_F(PumpStep, GivesALibraryExceptionTheLibraryReport) {
    EXPECT_FALSE(CPumpStep::Run([]() -> bool { throw std::runtime_error("bad state"); }));
    EXPECT_EQ(libraryReported, QStringList{QStringLiteral("bad state")});
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(PumpStep, LeavesOtherExceptionsAlone) {
    // An int is neither of the two reported types, so it must leave Run unchanged and reach no
    // reporter.
    EXPECT_THROW(CPumpStep::Run([]() -> bool { throw 42; }), int);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(libraryReported.isEmpty());
}

}  // namespace
