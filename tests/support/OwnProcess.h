#pragma once
// A test whose subject happens once per process runs its body in a process of its own: the program's start
// and end, the process-wide auto-login server (never made again once released), a settings holder that
// reads its file on first use. Run in a process shared with other tests, such a body would depend on what
// ran before it and leave the later tests a process that is no longer fresh.
//
//     TEST(Suite, Name) {
//         if (!test::InOwnProcess())
//             return;
//         ... the body, in a fresh process ...
//     }
//
// The test program starts itself again with a filter naming only the current test and an environment that
// tells the child to run the body; the child's data root lies below the parent's. The parent's test fails
// with the child's output unless the child passed. A body that needs an environment the process reads once
// at its start (the system's locale, say) names the variables to set in the child.

#include <QStringList>

namespace test {

// In the child: true. In the parent: runs the current test in a child, with the variables of `environment`
// ("NAME=value") set there, records a failure unless it passed, and answers false.
bool InOwnProcess(const QStringList& environment = {});

}  // namespace test
