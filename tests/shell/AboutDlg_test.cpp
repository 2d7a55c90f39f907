// The about box: its built-in lines, and the catalogue's section replacing the caption and any line.

#include "shell/AboutDlg.h"

#include "common/MainLanguage.h"
#include "common/ProgramVersion.h"
#include "common/widgets/ControlIds.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QString AboutLine(QWidget& dialog, int id) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (GetControlId(label) == id)
            return label->text();
    }
    return QStringLiteral("<none>");
}

TEST(AboutDlgTest, ShowsTheVersionAndTakesTheCataloguesTexts) {
    // The catalogue is shared by the whole process, so the built-in texts are only sure to show
    // after a fresh one is installed.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
    {
        CAboutDlg dialog;
        EXPECT_TRUE(AboutLine(dialog, CAboutDlg::kVersionId).contains(ProgramVersion()));
        EXPECT_EQ(AboutLine(dialog, CAboutDlg::kNameId), QStringLiteral("ZanvelQuillmate"));
    }
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->AboutDlg[QStringLiteral("Title")] = QStringLiteral("About Quillmate");
    // A line's key is "IDC_" followed by its control id in decimal.
    catalogue->AboutDlg[QStringLiteral("IDC_%1").arg(CAboutDlg::kMakerId)] = QStringLiteral("Zanvel sellers' tools");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Quillmate"));
    EXPECT_EQ(AboutLine(dialog, CAboutDlg::kMakerId), QStringLiteral("Zanvel sellers' tools"));
    // The section has no entry for this id, so the built-in line stays: a partial section replaces
    // only what it names.
    EXPECT_EQ(AboutLine(dialog, CAboutDlg::kNameId), QStringLiteral("ZanvelQuillmate"));
    // Leaves a fresh catalogue behind, so that later tests in this process don't see the texts set
    // above.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

}  // namespace
