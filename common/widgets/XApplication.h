#pragma once
// The application object: every event it delivers goes through the UI thread's one pumping step
// (common/PumpStep.h), so an exception that escapes an event handler is reported and the program goes on.
// It also installs the message of a settings file that could not be written (SettingsWriteMessage.h).

#include <QApplication>

class CXApplication : public QApplication {
public:
    // Also ties the end of the event loop to the call window's quitting state, so that workers waiting
    // for the UI thread are released when it stops answering.
    CXApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
