#pragma once
// The object the second-verification page calls through the web channel (see
// Network/widgets/TwiceVerifyWnd.h). Each call is passed to the window only while the page shown is the
// verification page; the window checks that before it acts. UI thread only.

#include <QObject>
#include <QString>

class CTwiceVerifyWnd;

class CTwiceVerifyBridge : public QObject {
    Q_OBJECT
public:
    explicit CTwiceVerifyBridge(CTwiceVerifyWnd* window);

    // The page's JSON answer.
    Q_INVOKABLE void JS_VerifyInfo(const QString& answer);
    // The page has loaded; nothing to do.
    Q_INVOKABLE void JS_LoadFinished();
    // Starts the verification again.
    Q_INVOKABLE void JS_Refresh();

private:
    CTwiceVerifyWnd* m_window;
};
