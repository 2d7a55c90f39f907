// The whole suite shares one stand-in marketplace, started before the first test.

#include "support/SandboxProcess.h"

namespace {

[[maybe_unused]] testing::Environment* const sandbox = testing::AddGlobalTestEnvironment(new test::SandboxEnvironment);

}  // namespace
