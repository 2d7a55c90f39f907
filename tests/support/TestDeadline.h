#pragma once
// A deadline for every test of a test program, so that a wait that never ends fails the test that waited,
// naming what the program showed, instead of hanging the whole program until ctest kills it. The test
// mains install it, on the main thread, after InitGoogleTest; nothing else calls it.
//
// A test that runs past the deadline (QUILLMATE_TEST_DEADLINE seconds, 240 unless set: inside ctest's own
// time-out of a test, so that the test names its wait first; 0 switches it off) gets a failure naming the test and what
// the handler reports (the widget main names the windows shown and closes the modal ones, so that a dialog nobody
// answers ends its wait). This needs the main thread to run its event loop, as every modal wait does. A test still
// running as long again later (a minute at most), its main thread blocked outside any event loop, ends the program with
// the same report on standard error.

#include <functional>
#include <string>

namespace test {

// Runs on the main thread when a test passes its deadline; answers a description of what is shown.
using DeadlineHandler = std::function<std::string()>;

void InstallTestDeadline(DeadlineHandler onExpiry);

// The deadline of each test in seconds; 0 when switched off.
int TestDeadlineSeconds();

}  // namespace test
