#pragma once
// The message that tells the seller a settings file could not be written (common/SettingsWriteNotice.h):
// once per file in a run, in a message box of the desktop's UI services, whichever thread wrote. The
// application object installs it (common/widgets/XApplication.h); call from the UI thread.

// Installs the message as the settings write notice; a second call starts a new record of files told.
void InstallSettingsWriteMessage();
