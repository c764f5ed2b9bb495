#pragma once

#include <cstddef>
#include <new>

// Whether NodePool keeps its own free lists (off under the address sanitizer).
#ifndef BRIX_POOL_ENABLED
#if defined(__SANITIZE_ADDRESS__)
#define BRIX_POOL_ENABLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIX_POOL_ENABLED 0
#endif
#endif
#endif
#ifndef BRIX_POOL_ENABLED
#define BRIX_POOL_ENABLED 1
#endif

namespace brix::value {

// NodePool hands out blocks of one size for the interpreter's small heap
// objects (Values, scope and list storage), which are made and dropped by the
// million: a free list is much cheaper than the general allocator and needs
// no header per block. Freed blocks are kept for reuse, not given back.
//
// Only the interpreter's thread makes and drops these objects. Under the
// address sanitizer the pool steps aside, so that every block is checked.
template <size_t Size, size_t Align> class NodePool {
public:
    static void* allocate() {
#if BRIX_POOL_ENABLED
        if (Slot* slot = free_) {
            free_ = slot->next;
            return slot;
        }
        if (unused_ != end_) {
            char* block = unused_;
            unused_ += Size;
            return block;
        }
        return refill();
#else
        return ::operator new(Size, std::align_val_t(Align));
#endif
    }

    static void release(void* block) {
#if BRIX_POOL_ENABLED
        Slot* slot = static_cast<Slot*>(block);
        slot->next = free_;
        free_ = slot;
#else
        ::operator delete(block, std::align_val_t(Align));
#endif
    }

private:
    struct Slot {
        Slot* next;
    };
    static_assert(Size >= sizeof(Slot) && Size % Align == 0);
    static constexpr size_t slabBytes = 64 * 1024;

    // A fresh slab is handed out block by block, in order: its pages are
    // touched only as they are used (threading a free list through all of it
    // would fault in every page at once, a tenth of a short program's start-up).
    static void* refill() {
        constexpr size_t count = slabBytes / Size;
        char* slab = static_cast<char*>(::operator new(count * Size, std::align_val_t(Align)));
        unused_ = slab + Size;
        end_ = slab + count * Size;
        return slab;
    }

    static inline Slot* free_ = nullptr;
    // The part of the newest slab not handed out yet.
    static inline char* unused_ = nullptr;
    static inline char* end_ = nullptr;
};

// An allocator for the element arrays of vectors that mostly stay small (the
// entries of a scope's overlay): arrays of up to 16 elements come from
// NodePools of 4, 8 and 16 elements, larger ones from the general allocator.
template <class T> class SmallArrayAllocator {
public:
    using value_type = T;
    SmallArrayAllocator() = default;
    template <class U> SmallArrayAllocator(const SmallArrayAllocator<U>&) {}

    T* allocate(size_t count) {
        if (count <= 4)
            return static_cast<T*>(NodePool<4 * sizeof(T), alignof(T)>::allocate());
        if (count <= 8)
            return static_cast<T*>(NodePool<8 * sizeof(T), alignof(T)>::allocate());
        if (count <= 16)
            return static_cast<T*>(NodePool<16 * sizeof(T), alignof(T)>::allocate());
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }
    void deallocate(T* array, size_t count) {
        if (count <= 4)
            NodePool<4 * sizeof(T), alignof(T)>::release(array);
        else if (count <= 8)
            NodePool<8 * sizeof(T), alignof(T)>::release(array);
        else if (count <= 16)
            NodePool<16 * sizeof(T), alignof(T)>::release(array);
        else
            ::operator delete(array, std::align_val_t(alignof(T)));
    }
    template <class U> bool operator==(const SmallArrayAllocator<U>&) const { return true; }
};

} // namespace brix::value
