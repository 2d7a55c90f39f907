// What a login that cannot open the member's data tells the seller: the store's own words for a damaged
// file or a full disk, the repair offered where it mends the store (and started from the program's folder
// when the seller takes it), the catalogue's format error for anything else.

#include "shell/StoreOpenFailure.h"
#include "common/InterruptedRepair.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Produces a store failure in the form a login holds it after catching it. Throw both fills in the
// exception and raises it, so it is caught here at once and handed on as an exception_ptr, which
// keeps it alive beyond the handler.
std::exception_ptr Raised(const QString& code, const QString& extra, const QString& description) {
    try {
        CXException exception(QStringLiteral("StoreOpenFailure_test"), __LINE__);
        exception.Throw(code, extra, description);
    } catch (...) {
        return std::current_exception();
    }
    // Reached only if Throw came back without raising; the null pointer then stands for no
    // failure.
    return {};
}

// A program folder holding an executable Mendora.
QString FolderWithMendora() {
    // The program's folder as the program names it: one slash before the program's name.
    QString folder = test::NewTempFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString mendora = folder + QStringLiteral("Mendora");
    test::WriteBytes(mendora, "#!/bin/sh\nexit 0\n");
    // The owner's execute bit makes the stub a program that can be started, not merely a file of
    // the right name.
    QFile::setPermissions(mendora, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}  // namespace

// The rows show that the text decides, not the error code alone: DBERR_DATABASE_EXECUTING gives
// the full-disk words in one row and the general format error in another, while a damaged store
// reads the same under two different codes. A repair left half-way comes with an empty extra text,
// so its words come from the description.
TEST(StoreOpenFailure, EachFailureIsToldInItsOwnWordsAndOnlyARepairableStoreOffersMendora) {
    const QString damaged = QString::fromUtf16(kDamagedStoreText);
    const QString full = QString::fromUtf16(kStoreDiskFullText);
    const QString question = QStringLiteral("\n\n") + QString::fromUtf16(kStartMendoraQuestion);
    const QString formatError = GetMainLanguage()->Messages.DBFormatError;
    const QString interrupted = QString::fromUtf16(kRepairInterruptedText);
    const struct {
        const char* name;
        std::exception_ptr failure;
        EMsgAnswer answer;
        QString text;
        EMsgButtons buttons;
        // Whether Mendora is expected to be started, which takes both a store that can be repaired
        // and the answer Yes.
        bool started;
    } cases[] = {
        {"damaged, repair taken", Raised(QStringLiteral("DBERR_DATASET_EXECUTING"), damaged, QStringLiteral("x")),
         EMsgAnswer::Yes, damaged + question, EMsgButtons::YesNo, true},
        {"damaged, repair declined", Raised(QStringLiteral("DBERR_DATABASE_PREPARING"), damaged, QStringLiteral("x")),
         EMsgAnswer::No, damaged + question, EMsgButtons::YesNo, false},
        {"repair left half-way", Raised(QString::fromLatin1(kRepairInterruptedCode), QString(), interrupted),
         EMsgAnswer::Yes, interrupted + question, EMsgButtons::YesNo, true},
        {"full disk", Raised(QStringLiteral("DBERR_DATABASE_EXECUTING"), full, QStringLiteral("x")), EMsgAnswer::Ok,
         full, EMsgButtons::Ok, false},
        {"another store failure",
         Raised(QStringLiteral("DBERR_DATABASE_EXECUTING"), QStringLiteral("no such table: Goods"),
                QStringLiteral("Database executing failed. sqlite errcode: 1.")),
         EMsgAnswer::Ok, formatError, EMsgButtons::Ok, false},
        {"no store exception", std::make_exception_ptr(std::runtime_error("no member logged in")), EMsgAnswer::Ok,
         formatError, EMsgButtons::Ok, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CRecordingUiServices ui;
        // Declared after `ui`, so it is destroyed first and the recorder is no longer installed
        // when it goes away.
        CScopedUiServices installed{&ui};
        // Queued before the call, since the box is shown and answered inside TellStoreOpenFailure.
        ui.messageBoxAnswers.push_back(c.answer);
        const QString folder = FolderWithMendora();
        TellStoreOpenFailure(nullptr, c.failure, QStringLiteral("Quillmate"), folder);
        // Fatal on purpose: the checks below index the first box.
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes[0].text, c.text);
        EXPECT_EQ(ui.messageBoxes[0].buttons, c.buttons);
        EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Error);
        // The row of the missing table carries an sqlite errcode in its description; such a number
        // must not reach the seller.
        EXPECT_FALSE(ui.messageBoxes[0].text.contains(QStringLiteral("errcode")));
        ASSERT_EQ(ui.startedProcesses.size(), c.started ? 1 : 0);
        if (c.started) {
            // The name is joined to the folder without a separator, which is why FolderWithMendora
            // ends its path with a slash.
            EXPECT_EQ(ui.startedProcesses[0].program, folder + QStringLiteral("Mendora"));
            EXPECT_TRUE(ui.startedProcesses[0].arguments.isEmpty());
        }
    }
}

// The new folder is empty, so taking the repair leads to a second box instead of a started
// process.
TEST(StoreOpenFailure, ARepairTakenWithoutAMendoraBesideTheProgramSaysItIsNotThere) {
    test::CRecordingUiServices ui;
    CScopedUiServices installed{&ui};
    ui.messageBoxAnswers.push_back(EMsgAnswer::Yes);
    TellStoreOpenFailure(
        nullptr,
        Raised(QStringLiteral("DBERR_DATASET_EXECUTING"), QString::fromUtf16(kDamagedStoreText), QStringLiteral("x")),
        QStringLiteral("Quillmate"), test::NewTempFolder() + u'/');
    // Box 0 is the repair question, answered with the queued Yes; box 1 is the message about the
    // missing program.
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, GetMainLanguage()->Messages.MendoraNotFound);
    EXPECT_TRUE(ui.startedProcesses.isEmpty());
}
