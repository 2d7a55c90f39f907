#pragma once
// The service hooks (common/ServiceHooks.h) a test installs, installed for a scope: the hook goes when the
// installer goes, also when a failed assertion leaves the test early, so that no later test of the process
// calls an object that is gone. The hook installed before comes back.

#include "common/ServiceHooks.h"

#include <functional>
#include <utility>

namespace test {

class ScopedDataServiceHooks {
public:
    explicit ScopedDataServiceHooks(IDataServiceHooks* service) : m_previous(GetDataServiceHooks()) {
        InstallDataServiceHooks(service);
    }
    ~ScopedDataServiceHooks() { InstallDataServiceHooks(m_previous); }
    ScopedDataServiceHooks(const ScopedDataServiceHooks&) = delete;
    ScopedDataServiceHooks& operator=(const ScopedDataServiceHooks&) = delete;

private:
    IDataServiceHooks* m_previous;
};

class ScopedMemberDirectory {
public:
    explicit ScopedMemberDirectory(IMemberDirectory* directory) : m_previous(GetMemberDirectory()) {
        InstallMemberDirectory(directory);
    }
    ~ScopedMemberDirectory() { InstallMemberDirectory(m_previous); }
    ScopedMemberDirectory(const ScopedMemberDirectory&) = delete;
    ScopedMemberDirectory& operator=(const ScopedMemberDirectory&) = delete;

private:
    IMemberDirectory* m_previous;
};

// The validator has no reader: the scope ends with none installed.
class ScopedSessionValidator {
public:
    explicit ScopedSessionValidator(std::function<bool()> validator) { InstallSessionValidator(std::move(validator)); }
    ~ScopedSessionValidator() { InstallSessionValidator({}); }
    ScopedSessionValidator(const ScopedSessionValidator&) = delete;
    ScopedSessionValidator& operator=(const ScopedSessionValidator&) = delete;
};

}  // namespace test
