/*
 * Holds the installed hooks and hands them to callers on any thread. The two interface pointers
 * are atomics; the validator, a function object, needs a mutex instead.
 */
#include "common/ServiceHooks.h"

#include <atomic>
#include <mutex>

namespace {

// Not owned: nothing here deletes them, so an installed object must stay alive for as long as
// callers may use it.
std::atomic<IDataServiceHooks*> g_dataService{nullptr};
std::atomic<IMemberDirectory*> g_members{nullptr};

std::mutex& ValidatorLock() {
    // Created on first use, so it is ready even for a call made during static initialisation.
    static std::mutex lock;
    return lock;
}

std::function<bool()>& Validator() {
    static std::function<bool()> validator;
    return validator;
}

}  // namespace

IDataServiceHooks* GetDataServiceHooks() { return g_dataService.load(); }
IMemberDirectory* GetMemberDirectory() { return g_members.load(); }

IMemberHooks* GetLoggedInMemberHooks() {
    // Loaded once, so the null test and the call see the same pointer even if the hook is replaced
    // in between.
    IMemberDirectory* members = GetMemberDirectory();
    return members ? members->GetLoginedUser() : nullptr;
}

void InstallDataServiceHooks(IDataServiceHooks* service) { g_dataService.store(service); }
void InstallMemberDirectory(IMemberDirectory* directory) { g_members.store(directory); }

void InstallSessionValidator(std::function<bool()> validator) {
    std::lock_guard<std::mutex> guard(ValidatorLock());
    Validator() = std::move(validator);
}

bool ValidateUserSession() {
    std::function<bool()> validator;
    {
        std::lock_guard<std::mutex> guard(ValidatorLock());
        validator = Validator();
    }
    // The validator runs only with all three present, and outside the lock, so it may take long or
    // install another one.
    if (!validator || !GetDataServiceHooks() || !GetLoggedInMemberHooks())
        return false;
    return validator();
}
