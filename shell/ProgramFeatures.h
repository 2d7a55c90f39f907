#pragma once
// The features of the program, as the main window reaches them (SMainFrameFeatures,
// app/widgets/MainFrameFeatures.h): one installer call per feature folder the shell links, and the
// shell's own dialogs (the goods search, the about box). Adding a feature adds its installer here and its
// library to the shell's links.
//
// UI thread only.

#include "app/widgets/MainFrameFeatures.h"

#include <functional>

class IMainFramePanes;
class IWorkspaceHost;

// The features the program has now, over the main window's face `host` (which must outlive them); `panes`
// gives the window's views (read when a feature runs, so it may still be empty when the features are made).
SMainFrameFeatures GetProgramFeatures(IWorkspaceHost& host, std::function<IMainFramePanes*()> panes);

// Whether a main-window command can run with these features: false for a command whose feature is
// missing, true for every other command.
bool HasCommandFeature(const SMainFrameFeatures& features, int commandId);
