#pragma once
// The service hooks (common/ServiceHooks.h) a test installs, installed for a scope: the hook goes when the
// installer goes, also when a failed assertion leaves the test early, so that no later test of the process
// calls an object that is gone. The hook installed before comes back.

#include "common/ServiceHooks.h"

#include <functional>
#include <utility>

namespace test {

// A hook that has a reader: the one installed before the scope is installed again at its end.
template <typename Hook, Hook* (*Get)(), void (*Install)(Hook*)>
class ScopedHook {
public:
    explicit ScopedHook(Hook* hook) : m_previous(Get()) { Install(hook); }
    ~ScopedHook() { Install(m_previous); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook* m_previous;
};

using ScopedDataServiceHooks = ScopedHook<IDataServiceHooks, &GetDataServiceHooks, &InstallDataServiceHooks>;
using ScopedMemberDirectory = ScopedHook<IMemberDirectory, &GetMemberDirectory, &InstallMemberDirectory>;

// The validator has no reader: the scope ends with none installed.
class ScopedSessionValidator {
public:
    explicit ScopedSessionValidator(std::function<bool()> validator) { InstallSessionValidator(std::move(validator)); }
    ~ScopedSessionValidator() { InstallSessionValidator({}); }
    ScopedSessionValidator(const ScopedSessionValidator&) = delete;
    ScopedSessionValidator& operator=(const ScopedSessionValidator&) = delete;
};

}  // namespace test
