#pragma once
// The second-verification window (Network/widgets/TwiceVerifyWnd.h) as the login reaches it: through a
// module of its own, loaded the first time a login needs the window. Only the module links the embedded
// browser, whose libraries take longer to load than the whole login dialog; a start-up whose member has
// no login protection never loads them.
//
// The module (shell/twiceverify/) lies beside the program, or in the build tree. It shares the
// program's settings and services: the programs that load it export their symbols. UI thread only.

#include "Network/TwiceVerifyRequest.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QDialog;
class QObject;
class QWidget;

class ITwiceVerifyWindow {
public:
    // What the window reports at each change of its state: what changed, whether it succeeded, the
    // failure flag and, with success, the token.
    using EventHandler =
        std::function<void(ETwiceVerifyEvent code, bool success, int failureFlag, const QString& token)>;

    // The window itself, for its placement.
    virtual QDialog* Dialog() = 0;
    // Hands the window's reports to `handler` for as long as `receiver` lives, after any handler connected
    // before for that receiver is let go. A typed connection: the window's type stays in its module.
    virtual void ConnectEvents(QObject* receiver, EventHandler handler) = 0;
    virtual void SetRequest(const QString& nick, const QString& passwordHash, int32_t mode) = 0;
    virtual void Start() = 0;
    virtual ETwiceVerifyModal DoModalResult() = 0;
    virtual QString GetToken() const = 0;
    virtual ~ITwiceVerifyWindow() = default;
};

// The module's one entry: makes a window (owned by the caller) with the parent.
using TwiceVerifyWindowFactory = ITwiceVerifyWindow* (*)(QWidget* parent);
inline constexpr char kTwiceVerifyFactoryName[] = "QuillmateCreateTwiceVerifyWindow";

// A new window, the module loaded first when needed; null when the module cannot be loaded.
std::unique_ptr<ITwiceVerifyWindow> CreateTwiceVerifyWindow(QWidget* parent = nullptr);
