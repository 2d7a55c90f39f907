#pragma once
// A test program run whole (one process, tests shuffled, the run repeated) gives each test what a process
// of its own gives it under ctest, where every test starts fresh: after every test, once its fixture is
// gone, a listener takes away what the test may have left behind in the process:
// - the service hooks (common/ServiceHooks.h): an object a test installed is gone with the test, and a
//   hook left on it would call into freed memory; tests install hooks through the scoped installers of
//   support/ScopedHooks.h, this is the net under them;
// - the files of the data root: the stores, settings files and logs a test wrote. A file the process still
//   writes by appending (a log whose writer lives for the process) is emptied in place, where a removed
//   one would take its later lines out of sight; in a kept root (QUILLMATE_TEST_KEEP_ROOT) the logs stay
//   whole, for the secrets check that reads them after the run;
// - the folders the test took with NewTempFolder (support/TestRoot.h), with everything in them: a suite of
//   large stores would otherwise hold every test's copies until the process ends;
// - the process-wide settings holders, which load their files again at their next use, as in a fresh
//   process;
// - what the libraries of the program add with AddLeftoverReset (the internet session's cookies).
// State a test cannot give back (the program's quitting, a first reading once per process) is tested in
// a process of its own (support/OwnProcess.h).
//
// The listener also names the text of a CXException that leaves a test, which the test framework reports
// only as an unknown exception.

#include <functional>

namespace test {

// Appends the listener to the program's; the test mains call it once.
void InstallLeftoverReset();

// Adds a reset run after every test, after the listener's own; for state of a library the support library
// does not link. Called before the tests run (at static initialisation).
bool AddLeftoverReset(std::function<void()> reset);

// Empties the data root of this process as the listener does after a test (through support/OwnFolder.h,
// which refuses any folder the process did not make).
void EmptyDataRoot();

}  // namespace test
