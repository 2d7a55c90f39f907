#include "app/core/UserCenter.h"

#include <atomic>

namespace {

std::atomic<IUserCenter*> g_userCenter{nullptr};

}  // namespace

IUserCenter* GetUserCenter() { return g_userCenter.load(); }

void InstallUserCenter(IUserCenter* userCenter) {
    g_userCenter.store(userCenter);
    InstallMemberDirectory(userCenter);
}
