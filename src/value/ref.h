#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace brix::value {

// Ref is the one owning pointer of the interpreter. It counts references
// without atomics (brix runs on one thread) and is never null unless it was
// default-constructed or moved from; code that may hold "nothing" says so with
// an explicit check of `operator bool`.
//
// T must provide `retain()` and `release()`; `release()` destroys the object
// when the last reference goes.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* pointer) : pointer_(pointer) {
        if (pointer_)
            pointer_->retain();
    }
    Ref(const Ref& other) : pointer_(other.pointer_) {
        if (pointer_)
            pointer_->retain();
    }
    Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    // A Ref to a derived class converts to a Ref to its base.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(Ref<U> other) : pointer_(other.leak()) {}
    ~Ref() {
        if (pointer_)
            pointer_->release();
    }
    Ref& operator=(const Ref& other) {
        T* old = pointer_;
        pointer_ = other.pointer_;
        if (pointer_)
            pointer_->retain();
        if (old)
            old->release();
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(pointer_, std::exchange(other.pointer_, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    bool operator==(const Ref& other) const { return pointer_ == other.pointer_; }

    // Gives up ownership without releasing; the caller takes the reference over.
    T* leak() { return std::exchange(pointer_, nullptr); }

private:
    T* pointer_ = nullptr;
};

// A plain reference-counted object that holds no Values (texts, byte arrays,
// parse caches). Objects that hold Values derive from GcNode instead, so the
// cycle collector can see through them.
class Counted {
public:
    Counted() = default;
    Counted(const Counted&) : refCount_(0) {}
    Counted& operator=(const Counted&) { return *this; }
    virtual ~Counted() = default;

    void retain() const { ++refCount_; }
    void release() const {
        if (--refCount_ == 0)
            delete this;
    }
    uint32_t refCount() const { return refCount_; }

private:
    mutable uint32_t refCount_ = 0;
};

} // namespace brix::value
