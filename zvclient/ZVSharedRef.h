#pragma once
// Reference counting for the framework's objects that cross threads (connectors, transports,
// connections, proxies, the session), and the counted reference that holds them.

#include <mutex>
#include <utility>

class CZVSharedRef {
public:
    CZVSharedRef() = default;
    CZVSharedRef(const CZVSharedRef&) = delete;
    CZVSharedRef& operator=(const CZVSharedRef&) = delete;
    virtual ~CZVSharedRef() = default;

    void AddRef() {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
    }

    // The release that takes the count from 1 to 0 deletes the object, once, after the lock is left.
    void Release() {
        bool destroy = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            --m_count;
            if (m_count == 0 && !m_destroyed) {
                m_destroyed = true;
                destroy = true;
            }
        }
        if (destroy)
            delete this;
    }

    int RefCount() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    int m_count = 0;
    bool m_destroyed = false;
};

// A counted reference: holds one reference of any type with AddRef and Release. Assigning a new object
// takes its reference before dropping the old one; assigning the object already held does nothing.
template <class T>
class CZVRef {
public:
    CZVRef() = default;
    CZVRef(T* object) : m_object(object) {  // NOLINT: a raw object converts, as the framework passes them
        if (m_object)
            m_object->AddRef();
    }
    CZVRef(const CZVRef& other) : CZVRef(other.m_object) {}
    CZVRef(CZVRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    CZVRef(const CZVRef<U>& other) : CZVRef(other.Get()) {}
    ~CZVRef() {
        if (m_object)
            m_object->Release();
    }

    CZVRef& operator=(const CZVRef& other) {
        Reset(other.m_object);
        return *this;
    }
    CZVRef& operator=(CZVRef&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    CZVRef& operator=(T* object) {
        Reset(object);
        return *this;
    }

    void Reset(T* object = nullptr) {
        if (object == m_object)
            return;
        if (object)
            object->AddRef();
        T* old = std::exchange(m_object, object);
        if (old)
            old->Release();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

template <class T, class U>
bool operator==(const CZVRef<T>& a, const CZVRef<U>& b) {
    return a.Get() == b.Get();
}
