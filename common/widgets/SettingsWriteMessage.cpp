/*
 * Tells the seller of a failed settings write. The installed handler shows the box directly when
 * it runs on the application's thread and otherwise queues it there through CMainThreadCallWnd.
 */
#include "common/widgets/SettingsWriteMessage.h"

#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/SettingsWriteNotice.h"
#include "common/TextFormat.h"
#include "common/widgets/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace {

void ShowSettingsNotWritten(const QString& path) {
    // The reference is held for the whole function because texts refers into the catalogue. With
    // no catalogue the built-in texts serve.
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const CMainLanguage& texts = catalogue ? *catalogue : CMainLanguage::BuiltIn();
    ShowMessageBox(nullptr,
                   FormatMessageText(texts, &SMessageTexts::SettingsFileNotWritten, {QDir::toNativeSeparators(path)}),
                   texts.Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Warning);
}

}  // namespace

void InstallSettingsWriteMessage() {
    // The queued call takes its own copy of the path, since it may run after the handler has
    // returned.
    InstallSettingsWriteNotice([](const QString& path) {
        const QCoreApplication* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) {
            ShowSettingsNotWritten(path);
            return;
        }
        // A worker does not wait for the seller to read it: its write already failed and it goes on.
        CMainThreadCallWnd::instance().Call([path] { ShowSettingsNotWritten(path); }, kNoWait);
    });
}
