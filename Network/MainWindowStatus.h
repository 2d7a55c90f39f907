#pragma once
// The main window's status-bar text as the network code reaches it. The main window belongs to the
// application shell, which installs the sink when the window exists and removes it before the window
// goes. The sink shows the text and returns only once it has been shown (from another thread it waits
// for the UI thread), so the caller's text stays valid for the whole call.

#include <QString>

#include <functional>

using StatusTextSink = std::function<void(const QString& text)>;

// An empty sink: there is no main window.
void InstallMainWindowStatusSink(StatusTextSink sink);

// Shows the text in the main window's status bar; false (and nothing shown) without a main window.
bool SendMainWindowStatusText(const QString& text);
