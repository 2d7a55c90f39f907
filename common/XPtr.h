#pragma once
// The program's reference counting for objects shared between threads.
//
// A control block counts the handles that refer to it (block count) and the strong handles (strong
// count). The object lives while the strong count is above zero, the block while the block count is;
// a strong count that reached zero never rises again, so a weak handle can be promoted only while the
// object still lives. `dynamic_ptr` holds the current object of a process-wide service: readers take
// counted snapshots with Get, a writer installs a whole new object with Reset.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

template <class T>
struct x_ptr_life_mgr {
    static void Destroy(T* object) { delete object; }
};

template <class T, class LifeMgr = x_ptr_life_mgr<T>>
class x_ptr {
public:
    struct ControlBlock {
        std::atomic<int32_t> blockCount;
        std::atomic<int32_t> strongCount;
        std::atomic<T*> object;
    };

    class weak_ptr;

    class ref_ptr {
    public:
        ref_ptr() = default;
        explicit ref_ptr(T* object) {
            if (object)
                m_block = new ControlBlock{{1}, {1}, {object}};
        }
        ref_ptr(const ref_ptr& other) : m_block(LockIfAlive(other.m_block)) {}
        ref_ptr(ref_ptr&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
        // Promotion. When the object is gone the result is empty and the weak handle lets go too.
        explicit ref_ptr(weak_ptr& weak) {
            m_block = LockIfAlive(weak.m_block);
            if (!m_block)
                weak.Drop();
        }
        virtual ~ref_ptr() {
            if (m_block)
                Release(m_block);
        }
        ref_ptr& operator=(ref_ptr other) noexcept {
            std::swap(m_block, other.m_block);
            return *this;
        }

        T* get() const { return m_block ? m_block->object.load(std::memory_order_acquire) : nullptr; }
        T* operator->() const { return get(); }
        T& operator*() const { return *get(); }
        explicit operator bool() const { return get() != nullptr; }
        void reset() { ref_ptr().swap(*this); }
        void swap(ref_ptr& other) noexcept { std::swap(m_block, other.m_block); }

    private:
        friend class weak_ptr;
        ControlBlock* m_block = nullptr;
    };

    class weak_ptr {
    public:
        weak_ptr() = default;
        explicit weak_ptr(const ref_ptr& strong) {
            ControlBlock* block = strong.m_block;
            if (block && block->object.load(std::memory_order_acquire)) {
                block->blockCount.fetch_add(1, std::memory_order_relaxed);
                m_block = block;
            }
        }
        weak_ptr(const weak_ptr& other) : m_block(other.m_block) {
            if (m_block)
                m_block->blockCount.fetch_add(1, std::memory_order_relaxed);
        }
        weak_ptr& operator=(weak_ptr other) noexcept {
            std::swap(m_block, other.m_block);
            return *this;
        }
        virtual ~weak_ptr() { Drop(); }

        ref_ptr lock() { return ref_ptr(*this); }
        bool empty() const { return m_block == nullptr; }

    private:
        friend class ref_ptr;
        void Drop() {
            if (m_block)
                ReleaseBlock(std::exchange(m_block, nullptr));
        }
        ControlBlock* m_block = nullptr;
    };

    // Takes one more strong reference on the block, or returns null when the object is already gone.
    static ControlBlock* Lock(ControlBlock* block) {
        block->blockCount.fetch_add(1, std::memory_order_relaxed);
        int failedAttempts = 0;
        int32_t strong = block->strongCount.load(std::memory_order_acquire);
        while (strong != 0) {
            if (block->strongCount.compare_exchange_weak(strong, strong + 1, std::memory_order_acq_rel))
                return block;
            if (++failedAttempts == 32) {
                failedAttempts = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                strong = block->strongCount.load(std::memory_order_acquire);
            }
        }
        ReleaseBlock(block);
        return nullptr;
    }

    // Drops one strong and one block reference, destroying the object and the block at zero.
    static void Release(ControlBlock* block) {
        if (block->strongCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (T* object = block->object.exchange(nullptr, std::memory_order_acq_rel))
                LifeMgr::Destroy(object);
        }
        ReleaseBlock(block);
    }

private:
    static ControlBlock* LockIfAlive(ControlBlock* block) {
        if (!block || !block->object.load(std::memory_order_acquire))
            return nullptr;
        return Lock(block);
    }
    static void ReleaseBlock(ControlBlock* block) {
        if (block->blockCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete block;
    }
};

template <class T>
using ref_ptr = typename x_ptr<T>::ref_ptr;

// Holder of the current object of a process-wide service.
template <class T>
class dynamic_ptr {
public:
    using Ref = typename x_ptr<T>::ref_ptr;

    dynamic_ptr() : m_installed(new Ref()) {}
    dynamic_ptr(const dynamic_ptr&) = delete;
    dynamic_ptr& operator=(const dynamic_ptr&) = delete;
    virtual ~dynamic_ptr() { delete m_installed; }

    // A counted snapshot of the current object: it stays valid, and the same object, while held.
    Ref Get() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return Ref(*m_installed);
    }

    // Installs a fully built object (null installs nothing). The previous object is released after
    // the lock is dropped, so no destructor runs while readers wait.
    void Reset(T* object) {
        Ref* fresh = new Ref(object);
        Ref* previous = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            previous = std::exchange(m_installed, fresh);
        }
        delete previous;
    }

private:
    mutable std::mutex m_lock;
    Ref* m_installed;
};
