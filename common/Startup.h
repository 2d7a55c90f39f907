#pragma once
// The foundation's part of start-up and shutdown, in the order the rest of the program relies on.

// Installs the crash handler, makes the UI-thread call window, then creates the application folders object and loads
// the process-wide settings from the configurations folder: network settings, the UI text catalogue (building the
// region table through the builder that trade management installed beforehand, common/RegionTableHook.h), the error
// catalogue, the general settings, the (still empty) language-pack list and the GUI settings. Called first thing in
// main, on the thread that becomes the UI thread, before any other thread.
void InitFoundation();

// Writes back what shutdown keeps: the general settings to "common.ini", then the active UI text
// catalogue as "MainLang.ini" and the active error catalogue as "ErrorMsg.ini" in the temporary folder;
// then frees the language-pack list. Failures are ignored; an unreadable "common.ini" is left alone.
void SaveFoundationAtExit();
