#pragma once
// The main window's status-bar text as the network code reaches it. The main window belongs to the
// application shell, which installs the sink when the window exists and removes it before the window
// goes. The sink shows the text and returns only once it has been shown (from another thread it waits
// for the UI thread), so the caller's text stays valid for the whole call.
//
// A text sent while there is no sink is kept (the last one only: the pane shows one text) and shown as
// soon as a sink is installed: the product server's login reports its result a few seconds after the
// login dialog's OK, which can be before the main window exists (a first login asks its question
// first).

#include <QString>

#include <functional>

using StatusTextSink = std::function<void(const QString& text)>;

// An empty sink: there is no main window. A new sink is given the text kept since there was none, if
// any, before this returns.
void InstallMainWindowStatusSink(StatusTextSink sink);

// Shows the text in the main window's status bar; false without a main window, when the text is kept
// for the next sink instead.
bool SendMainWindowStatusText(const QString& text);
