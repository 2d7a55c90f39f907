#pragma once
// The seller's notice that a settings file could not be written: a setting changed in a window is still
// used for this run, but without the notice the seller would only find it lost at the next start. Every
// write of a settings file ends in the one writer (common/SettingsBinding.h), which tells the notice of a
// failure; the notice is told once per file in a run, so a dialog that saves on every click does not
// repeat it.
//
// The program installs the notice that reaches the seller (common/widgets/SettingsWriteMessage.h); without
// one, the failure is only remembered. Any thread may write settings, so the notice is called on the
// writer's thread and must itself reach the UI thread. A caller that tells the seller of its own failure in
// its own words holds a CSettingsWriteReportedHere while it writes, and the notice stays silent for it.

#include <QString>

#include <functional>

using SettingsWriteNotice = std::function<void(const QString& path)>;

// Installs the notice (empty to remove it) and starts a new record of the files told: a test can go
// through a failure again. Any thread.
void InstallSettingsWriteNotice(SettingsWriteNotice notice);

// A settings file could not be written (or was kept because it could not be read): tells the installed
// notice the file's absolute path, the first time only, unless the calling thread holds a
// CSettingsWriteReportedHere. Any thread; the notice runs outside every lock of this file.
void NoteSettingsNotWritten(const QString& path);

// While one lives, failures of the calling thread's writes are left to its holder to tell.
class CSettingsWriteReportedHere {
public:
    CSettingsWriteReportedHere();
    ~CSettingsWriteReportedHere();
    CSettingsWriteReportedHere(const CSettingsWriteReportedHere&) = delete;
    CSettingsWriteReportedHere& operator=(const CSettingsWriteReportedHere&) = delete;
};
