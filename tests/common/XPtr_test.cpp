/*
 * Checks the lifetime rules of the reference-counted handles in x_ptr and of dynamic_ptr, a holder
 * whose object can be replaced while others still use it. Tracked objects count their own creation
 * and destruction, so each test can tell when an object died and that it died once. The holder
 * hands out strong handles as snapshots through Get, and Reset swaps in a new object without
 * touching those snapshots. The last test runs this exchange with one writer and four readers.
 */
#include "common/XPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because in the threaded test the last handle may be released by a reader as well as by
// the writer.
std::atomic<int> g_alive{0};
std::atomic<int> g_destroyed{0};

struct Tracked {
    explicit Tracked(int v) : value(v), check(v * 7) { ++g_alive; }
    ~Tracked() {
        // The values used are 0 or more, so value * 7 is never -1 and this mark cannot match a
        // whole object.
        check = -1;
        --g_alive;
        ++g_destroyed;
    }
    int value;
    int check;  // a whole object always has check == value * 7
};

using Ref = x_ptr<Tracked>::ref_ptr;
using Weak = x_ptr<Tracked>::weak_ptr;

// The counters count from each test's start: a test's figures are its own in a process that ran others.
class Counted : public testing::Test {
protected:
    void SetUp() override {
        g_alive = 0;
        g_destroyed = 0;
    }
};
class XPtr : public Counted {};
class DynamicPtr : public Counted {};

TEST_F(XPtr, NullMakesAnEmptyHandle) {
    Ref empty(nullptr);
    EXPECT_FALSE(empty);
    Ref copy(empty);
    EXPECT_FALSE(copy);
    // A weak handle made from an empty strong one has no block to refer to, so it is empty from
    // the start.
    Weak weak(empty);
    EXPECT_TRUE(weak.empty());
}

TEST_F(XPtr, LastStrongHandleDestroysTheObject) {
    {
        Ref a(new Tracked(1));
        Ref b(a);
        // One of two strong handles goes, and b alone must keep the object; the end of the scope
        // then releases b.
        a.reset();
        EXPECT_EQ(g_alive, 1);
        EXPECT_EQ(b->value, 1);
    }
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(XPtr, WeakHandleOutlivesTheObjectButCannotRevive) {
    Weak weak;
    {
        Ref strong(new Tracked(2));
        weak = Weak(strong);
        Ref promoted(weak);
        ASSERT_TRUE(promoted);
        EXPECT_EQ(promoted->value, 2);
    }
    EXPECT_EQ(g_alive, 0);
    EXPECT_FALSE(weak.empty());  // the block is still there
    // Promotion changes its source when it fails, so the check that weak still has its block has
    // to come before this line.
    Ref promoted(weak);
    EXPECT_FALSE(promoted);
    EXPECT_TRUE(weak.empty());  // and the failed promotion let go of it
}

TEST_F(DynamicPtr, FreshHolderGivesEmptySnapshots) {
    dynamic_ptr<Tracked> holder;
    EXPECT_FALSE(holder.Get());
}

TEST_F(DynamicPtr, SnapshotKeepsTheOldObjectUntilReleased) {
    dynamic_ptr<Tracked> holder;
    holder.Reset(new Tracked(1));
    Ref first = holder.Get();
    holder.Reset(new Tracked(2));
    Ref second = holder.Get();
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(second->value, 2);
    // Object 1 left the holder at the second Reset, but first still owns it, so nothing has been
    // destroyed until first lets go.
    EXPECT_EQ(g_destroyed, 0);
    first.reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(DynamicPtr, ResetWithoutSnapshotsDestroysAtOnce) {
    dynamic_ptr<Tracked> holder;
    holder.Reset(new Tracked(1));
    holder.Reset(new Tracked(2));
    EXPECT_EQ(g_destroyed, 1);
    // A null pointer empties the holder: object 2 is destroyed as the second one, and Get gives an
    // empty handle again.
    holder.Reset(nullptr);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_FALSE(holder.Get());
}

TEST_F(DynamicPtr, DestroyedHolderLeavesSnapshotsAlive) {
    Ref snapshot;
    {
        dynamic_ptr<Tracked> holder;
        holder.Reset(new Tracked(5));
        snapshot = holder.Get();
    }
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(snapshot->value, 5);
    snapshot.reset();
    EXPECT_EQ(g_alive, 0);
}

TEST_F(DynamicPtr, ReadersSeeWholeObjectsWhileAWriterReplacesThem) {
    dynamic_ptr<Tracked> holder;
    // Filled before the readers start, so an empty snapshot counts as an error for them.
    holder.Reset(new Tracked(0));
    constexpr int kReplacements = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            // The writer publishes 0, 1, 2 and so on, so a value below the last one seen would
            // mean that a reader was given an older object.
            int lastSeen = 0;
            while (!done.load()) {
                Ref snapshot = holder.Get();
                Ref copy(snapshot);  // copies take their own reference
                if (!snapshot || snapshot->check != snapshot->value * 7 || snapshot->value < lastSeen ||
                    copy.get() != snapshot.get())
                    ++bad;
                lastSeen = snapshot->value;
            }
        });
    }
    for (int i = 1; i <= kReplacements; ++i)
        holder.Reset(new Tracked(i));
    done = true;
    // The readers' snapshots must be gone before the counts are read. Of 20001 objects made, 20000
    // were replaced and the last is still in the holder.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(g_destroyed, kReplacements);  // every replaced object exactly once
    EXPECT_EQ(g_alive, 1);
}

}  // namespace
