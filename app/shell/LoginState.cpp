/*
 * Keeps two things for the whole process, each made on first use: the login state and one hidden
 * CTwiceVerifyWnd, which lives until it is released and is built anew by the next request.
 */
#include "app/shell/LoginState.h"

#include "Network/widgets/TwiceVerifyWnd.h"

#include <memory>

namespace {

std::unique_ptr<CTwiceVerifyWnd>& HiddenTwiceVerifyHolder() {
    static std::unique_ptr<CTwiceVerifyWnd> window;
    return window;
}

}  // namespace

SLoginState& GetLoginState() {
    static SLoginState state;
    return state;
}

CTwiceVerifyWnd* GetHiddenTwiceVerifyWnd() {
    std::unique_ptr<CTwiceVerifyWnd>& window = HiddenTwiceVerifyHolder();
    if (!window) {
        window = std::make_unique<CTwiceVerifyWnd>();
        window->hide();
    }
    return window.get();
}

void ReleaseHiddenTwiceVerifyWnd() { HiddenTwiceVerifyHolder().reset(); }
