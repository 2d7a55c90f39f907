/*
 * Keeps one login state and at most one hidden second-verification window for the whole process,
 * each made on first use.
 */
#include "shell/LoginState.h"

#include "shell/TwiceVerifyWindow.h"

#include <QDialog>

#include <memory>

namespace {

std::unique_ptr<ITwiceVerifyWindow>& HiddenTwiceVerifyHolder() {
    static std::unique_ptr<ITwiceVerifyWindow> window;
    return window;
}

}  // namespace

SLoginState& GetLoginState() {
    static SLoginState state;
    return state;
}

ITwiceVerifyWindow* GetHiddenTwiceVerifyWnd() {
    std::unique_ptr<ITwiceVerifyWindow>& window = HiddenTwiceVerifyHolder();
    if (!window) {
        // A failed creation leaves the holder empty, so the next call tries again.
        window = CreateTwiceVerifyWindow();
        if (window)
            window->Dialog()->hide();
    }
    return window.get();
}

void ReleaseHiddenTwiceVerifyWnd() { HiddenTwiceVerifyHolder().reset(); }
