#pragma once
// The child's side of the crash tests: a child process runs a job, says on its standard output that it
// reached the point its parent chose, and waits there to be killed (SIGKILL, no clean-up of any kind).
// Called on the child's test thread.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace test {

// What the child prints when it stands at its kill point; the parent waits for this line.
inline constexpr char kKillPointMarker[] = "AT-KILL-POINT";

// Prints the marker and waits; a child the parent never kills ends by itself with code 3.
[[noreturn]] inline void SignalKillPointAndWait() {
    std::fputs(kKillPointMarker, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(120));
    std::_Exit(3);  // never killed: the parent has given up already
}

}  // namespace test
