// The about box as the seller sees it.

#include "shell/AboutDlg.h"
#include "tests/screens/ScreensSupport.h"

namespace {

class AboutScreens : public screens::Screens {};

TEST_F(AboutScreens, TheAboutBox) {
    CAboutDlg dialog;
    screens::Render(dialog, QStringLiteral("about_box"));
}

}  // namespace
