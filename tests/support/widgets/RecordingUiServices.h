#pragma once
// UI services for tests: message boxes and file dialogs answer from queues, and everything shown, opened,
// started or copied is recorded. Install it for a test with CScopedUiServices.

#include "common/widgets/UiServices.h"

#include <QList>

#include <deque>

namespace test {

class CRecordingUiServices : public IUiServices {
public:
    struct SStartedProcess {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    // Answers given to the next message boxes, in order. With none queued a box answers with its first
    // button (OK, Yes, Retry or Abort).
    std::deque<EMsgAnswer> messageBoxAnswers;
    // Selections given by the next file dialogs, in order; with none queued a dialog is cancelled.
    std::deque<QStringList> fileDialogAnswers;
    // Whether opening an address and starting a program succeed.
    bool openUrlResult = true;
    bool startProcessResult = true;

    QList<SMessageBox> messageBoxes;
    QList<SFileDialog> fileDialogs;
    QList<QUrl> openedUrls;
    QList<SStartedProcess> startedProcesses;
    QList<SBalloonTip> balloons;
    QString clipboard;

    EMsgAnswer ShowMessageBox(const SMessageBox& box) override;
    QStringList RunFileDialog(const SFileDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override;
    bool StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      int64_t* pid) override;
    bool SetClipboardText(const QString& text) override;
    QString GetClipboardText() override;
    void ShowBalloon(const SBalloonTip& tip) override;
};

}  // namespace test
