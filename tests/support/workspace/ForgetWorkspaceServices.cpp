// The data service and the user centre a test installed (InstallWebKiss, InstallUserCenter) are gone with
// the test: after every test the workspace forgets them, so that no later test of the process reaches them.

#include "support/LeftoverReset.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"

namespace {

[[maybe_unused]] const bool g_forgetWorkspaceServices = test::AddLeftoverReset([] {
    InstallWebKiss(nullptr);
    InstallUserCenter(nullptr);
});

}  // namespace
