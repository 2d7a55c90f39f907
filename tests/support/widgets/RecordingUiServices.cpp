/*
 * Stands in for the user and the desktop: a call that asks something is stored first and then
 * answered from a queue or a preset result, so a test sets its answers before the code under test
 * runs and reads the recorded calls afterwards. An empty queue never blocks; it yields a default
 * answer. Nothing here takes a lock.
 */
#include "support/widgets/RecordingUiServices.h"

namespace test {

namespace {

EMsgAnswer FirstButton(EMsgButtons buttons) {
    switch (buttons) {
    case EMsgButtons::Ok:
    case EMsgButtons::OkCancel:
        return EMsgAnswer::Ok;
    case EMsgButtons::YesNo:
    case EMsgButtons::YesNoCancel:
        return EMsgAnswer::Yes;
    case EMsgButtons::RetryCancel:
        return EMsgAnswer::Retry;
    case EMsgButtons::AbortRetryIgnore:
        return EMsgAnswer::Abort;
    }
    // Reached only by a value outside the cases above; it keeps every path returning an answer.
    return EMsgAnswer::Ok;
}

}  // namespace

EMsgAnswer CRecordingUiServices::ShowMessageBox(const SMessageBox& box) {
    messageBoxes.append(box);
    if (messageBoxAnswers.empty())
        return FirstButton(box.buttons);
    // Copied before the pop, which destroys the front element.
    const EMsgAnswer answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

QStringList CRecordingUiServices::RunFileDialog(const SFileDialog& dialog) {
    fileDialogs.append(dialog);
    if (fileDialogAnswers.empty())
        return {};
    QStringList answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
}

bool CRecordingUiServices::OpenUrl(const QUrl& url) {
    openedUrls.append(url);
    return openUrlResult;
}

bool CRecordingUiServices::StartProcess(const QString& program, const QStringList& arguments,
                                        const QString& workingFolder, int64_t* pid) {
    startedProcesses.append({program, arguments, workingFolder});
    // The caller may pass null for pid. No process is launched: success reports the fixed number
    // 4242, failure 0.
    if (pid)
        *pid = startProcessResult ? 4242 : 0;
    return startProcessResult;
}

bool CRecordingUiServices::SetClipboardText(const QString& text) {
    clipboard = text;
    return true;
}

QString CRecordingUiServices::GetClipboardText() { return clipboard; }

void CRecordingUiServices::ShowBalloon(const SBalloonTip& tip) { balloons.append(tip); }

}  // namespace test
