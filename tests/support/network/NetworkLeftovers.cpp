// What a test leaves in the network library for the rest of the process goes after every test, as a
// fresh process has it: the internet session's cookies (a login made by one test would be the next
// one's), and the main window's status sink a test installed with the text kept while none was.

#include "support/LeftoverReset.h"

#include "Network/InternetSession.h"
#include "Network/MainWindowStatus.h"

namespace {

[[maybe_unused]] const bool g_networkLeftovers = test::AddLeftoverReset([] {
    CInternetProtocols::instance()->ClearCookies();
    // A sink takes the kept text; then there is none.
    InstallMainWindowStatusSink([](const QString&) {});
    InstallMainWindowStatusSink(nullptr);
});

}  // namespace
