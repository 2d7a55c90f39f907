#pragma once
// What a widget test shows, for the failure of a test that waited on a window it did not expect. The
// UI thread only.

#include <string>

class QWidget;

namespace test {

// One line a visible top-level window: its class, title and whether it is modal.
std::string DescribeShownWindows();

// Closes the modal windows that are open, innermost first (a dialog is rejected), so that the waits
// of their exec() end; answers what was shown before.
std::string CloseModalWindows();

// For the windows answerers of a test: a visible modal window that the answerer does not know fails
// the test, naming it, and is rejected so that the test goes on instead of waiting for ever. Answers
// whether the window was one.
bool RefuseUnexpectedWindow(QWidget* window);

}  // namespace test
