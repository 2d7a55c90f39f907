#include "Network/TcpOp.h"

#include <mutex>

namespace {

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

TcpOpFactory& Factory() {
    static TcpOpFactory factory;
    return factory;
}

}  // namespace

void InstallTcpOpFactory(TcpOpFactory factory) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<CNetworkOpBase> CreateTcpOp() {
    TcpOpFactory factory;
    {
        std::lock_guard<std::mutex> guard(FactoryLock());
        factory = Factory();
    }
    std::unique_ptr<CNetworkOpBase> op = factory ? factory() : nullptr;
    return op ? std::move(op) : std::make_unique<CAbsentTcpOp>();
}
