/*
 * Keeps the process-wide service pointers and the session validator that other code installs and
 * fetches. The pointers are atomics that are stored but not owned, so an installed object must
 * outlive its users; the validator is guarded by a mutex.
 */
#include "common/Services.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<IWebKiss*> g_webKiss{nullptr};
std::atomic<IUserCenter*> g_userCenter{nullptr};

std::mutex& ValidatorLock() {
    static std::mutex lock;
    return lock;
}

std::function<bool()>& Validator() {
    static std::function<bool()> validator;
    return validator;
}

}  // namespace

IWebKiss* GetWebKiss() { return g_webKiss.load(); }
IUserCenter* GetUserCenter() { return g_userCenter.load(); }

void InstallWebKiss(IWebKiss* webKiss) { g_webKiss.store(webKiss); }
void InstallUserCenter(IUserCenter* userCenter) { g_userCenter.store(userCenter); }

void InstallSessionValidator(std::function<bool()> validator) {
    std::lock_guard<std::mutex> guard(ValidatorLock());
    Validator() = std::move(validator);
}

bool ValidateUserSession() {
    std::function<bool()> validator;
    {
        std::lock_guard<std::mutex> guard(ValidatorLock());
        // Copied under the lock but called after its release, so a validator may itself install
        // another one without deadlocking on this non-recursive mutex.
        validator = Validator();
    }
    if (!validator || !GetWebKiss() || !GetUserCenter() || !GetUserCenter()->GetLoginedUser())
        return false;
    return validator();
}
