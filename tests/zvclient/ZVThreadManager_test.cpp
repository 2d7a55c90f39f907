/*
 * Checks how the process-wide strategy decides which thread counts as the current one and whether
 * connectors can be made. The strategy can be set only once per process, so tests that need it
 * unset run in a process of their own, while the others set the single worker and ignore the
 * answer. Tests that start the single worker shut it down at their end, so that the next test in
 * the process starts without one.
 */
#include "zvclient/ZVThreadManager.h"
#include "zvclient/ZVConnectionFactory.h"
#include "zvclient/ZVMultiWorker.h"
#include "zvclient/ZVThreadProxy.h"

#include "support/OwnProcess.h"
#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

// The strategy is set once per process: these two need a process where nobody has set it yet.
TEST(ZVThreadManager, WithoutAStrategyThereIsNoCurrentThreadAndNoConnector) {
    if (!test::InOwnProcess())
        return;
    zvtest::CLogCapture log;
    EXPECT_EQ(CZVThreadManager::Instance()->GetCurrentThread(), nullptr);
    EXPECT_TRUE(log.AnyContains("CZVThreadManager::GetCurrentThread: hasn't initialized, m_strategy=0"));

    CZVConnectorRef connector(new CZVClientThreadProxy(0));
    // The raw address is kept to show that a failed call leaves the caller's connector as it was.
    IZVConnector* before = connector.Get();
    EXPECT_EQ(CZVConnectionFactory::CreateZVServer(connector, 1), 1002);
    EXPECT_EQ(connector.Get(), before);
    EXPECT_TRUE(log.AnyContains("CZVConnectionFactory::CreateZVServer: framework is not initialized!"));
}

TEST(ZVThreadManager, TheStrategyIsSetOnce) {
    if (!test::InOwnProcess())
        return;
    EXPECT_EQ(CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker), 0);
    EXPECT_EQ(CZVThreadManager::Instance()->SetStrategy(kZVStrategyMultiWorker), -1);
    EXPECT_EQ(CZVThreadManager::Instance()->Strategy(), kZVStrategySingleWorker);
}

TEST(ZVThreadManager, SingleWorkerNamesTheDefaultThreadOnlyOnItsOwnThread) {
    // The answer is ignored, because an earlier test in this process may have set the strategy
    // already.
    CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker);
    std::thread([] { CZVSingleWorkerTS::Instance(); }).join();  // another thread becomes the default thread
    CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing();
    EXPECT_EQ(CZVThreadManager::Instance()->GetCurrentThread(), ts->WorkerThread())
        << "the test thread is a foreign thread";
    CZVSingleWorkerTS::Shutdown();
    EXPECT_EQ(CZVSingleWorkerTS::Existing(), nullptr);
}

TEST(ZVConnectionFactory, EachCallMakesANewConnectorAndDropsTheOld) {
    CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker);
    CZVSingleWorkerTS::Instance();
    CZVConnectorRef connector;
    ASSERT_EQ(CZVConnectionFactory::CreateZVServer(connector, 1), 0);
    CZVConnectorRef first = connector;
    // One reference is held by connector, the other by first.
    EXPECT_EQ(first->RefCount(), 2);
    ASSERT_EQ(CZVConnectionFactory::CreateZVServer(connector, 1), 0);
    EXPECT_NE(connector.Get(), first.Get());
    EXPECT_EQ(first->RefCount(), 1) << "the factory's reference to the first one was dropped";
    EXPECT_NE(dynamic_cast<CZVClientThreadProxy*>(connector.Get()), nullptr);
    // Both proxies are released before the worker is shut down.
    first.Reset();
    connector.Reset();
    CZVSingleWorkerTS::Shutdown();
}

TEST(ZVMultiWorker, TheCurrentThreadIsSearchedFromTheLastEntry) {
    CZVThread older(ACE_Reactor::instance());  // both bound to the calling thread
    CZVThread newer(ACE_Reactor::instance());
    CZVMultiWorkerTS* ts = CZVMultiWorkerTS::Instance();
    ts->AddWorkerThread(&older);
    ts->AddWorkerThread(&newer);
    EXPECT_EQ(ts->GetCurrentThread(), &newer);
    ts->SetMainThread(&older);
    EXPECT_EQ(ts->GetCurrentThread(), &older) << "the main thread comes first";
    // Starts as a non-null pointer, so the null below can only come from the other thread's call.
    CZVThread* fromOther = &older;
    std::thread([&] { fromOther = ts->GetCurrentThread(); }).join();
    EXPECT_EQ(fromOther, nullptr);
    // The entries are addresses of local objects, so they must be removed before this scope ends.
    ts->Clear();
}
