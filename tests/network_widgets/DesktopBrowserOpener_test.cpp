// The launcher's addresses reach the desktop's browser through the UI services, which refuse anything
// but web addresses.

#include "Network/widgets/DesktopBrowserOpener.h"
#include "Network/AutoLoginTicket.h"

#include "support/widgets/RecordingUiServices.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopBrowserOpener, TheLauncherOpensWebAddressesOnTheDesktopOnly) {
    test::CRecordingUiServices services;
    CScopedUiServices scoped(&services);
    InstallDesktopBrowserOpener();

    // Nobody is logged in here, so the addresses open as they are.
    AutoLoginTicket web;
    EXPECT_TRUE(web.OpenUrlInBrowser(QStringLiteral("https://help.zanvel.example/page.htm")));
    AutoLoginTicket local;
    EXPECT_FALSE(local.OpenUrlInBrowser(QStringLiteral("file:///home/seller/.ssh/id_rsa")));
    ASSERT_EQ(services.openedUrls.size(), 1);
    EXPECT_EQ(services.openedUrls[0], QUrl(QStringLiteral("https://help.zanvel.example/page.htm")));

    RemoveDesktopBrowserOpener();
    AutoLoginTicket afterwards;
    EXPECT_FALSE(afterwards.OpenUrlInBrowser(QStringLiteral("https://help.zanvel.example/page.htm")));
    EXPECT_EQ(services.openedUrls.size(), 1);
}

}  // namespace
