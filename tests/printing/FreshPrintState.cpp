// The printing tests' program starts each test in the state a process of its own starts in.

#include "tests/printing/FreshPrintState.h"

namespace {

[[maybe_unused]] const bool g_freshPrintState = test::AppendFreshPrintState();

}  // namespace
