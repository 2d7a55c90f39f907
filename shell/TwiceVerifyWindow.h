#pragma once
// The second-verification window (Network/widgets/TwiceVerifyWnd.h) as the login reaches it: through a
// module of its own, loaded the first time a login needs the window. Only the module links the embedded
// browser, whose libraries take longer to load than the whole login dialog; a start-up whose member has
// no login protection never loads them.
//
// The module (shell/twiceverify/) lies beside the program, or in the build tree. It shares the
// program's settings and services: the programs that load it export their symbols. UI thread only.

#include <QString>

#include <cstdint>
#include <memory>

class QDialog;
class QWidget;

class ITwiceVerifyWindow {
public:
    // The codes of the window's fileSendEvent(int code, bool success, int failureFlag, QString token)
    // signal and the results of DoModalResult, as the window gives them.
    static constexpr int32_t kCodeStarted = 255;
    static constexpr int32_t kCodeTimedOut = 257;
    static constexpr int kModalSuccess = 255;

    // The window itself, for its signal and its placement.
    virtual QDialog* Dialog() = 0;
    virtual void SetRequest(const QString& nick, const QString& passwordHash, int32_t mode) = 0;
    virtual void Start() = 0;
    virtual int DoModalResult() = 0;
    virtual QString GetToken() const = 0;
    virtual ~ITwiceVerifyWindow() = default;
};

// The module's one entry: makes a window (owned by the caller) with the parent.
using TwiceVerifyWindowFactory = ITwiceVerifyWindow* (*)(QWidget* parent);
inline constexpr char kTwiceVerifyFactoryName[] = "QuillmateCreateTwiceVerifyWindow";

// A new window, the module loaded first when needed; null when the module cannot be loaded.
std::unique_ptr<ITwiceVerifyWindow> CreateTwiceVerifyWindow(QWidget* parent = nullptr);
