#pragma once
// The foundation's part of start-up and shutdown, in the order the rest of the program relies on.

// Makes the UI-thread call window, creates the application folders object and loads the process-wide
// settings from the configurations folder. Called first thing in main, on the thread that becomes the UI
// thread, before any other thread.
void InitFoundation();

// Writes back what shutdown keeps: the general settings to "common.ini", then the active error
// catalogue to the temporary folder. Failures are ignored; an unreadable "common.ini" is left alone.
void SaveFoundationAtExit();
