#pragma once

#include "value/ref.h"

namespace brix::value {

// Cow holds a T that copies in constant time: copies share one boxed T, and
// the first change through a shared copy clones it. An empty Cow stands for a
// default-constructed T and allocates nothing.
template <class T> class Cow {
public:
    const T& get() const { return box_ ? box_->value : empty(); }

    T& mutate() {
        if (!box_)
            box_ = new Box();
        else if (box_->refCount() > 1)
            box_ = new Box(box_->value);
        return box_->value;
    }

    void clear() { box_ = Ref<Box>(); }
    bool isEmptyBox() const { return !box_; }
    bool sharesWith(const Cow& other) const { return box_ == other.box_; }

private:
    struct Box : Counted {
        Box() = default;
        explicit Box(const T& v) : value(v) {}
        T value;
    };
    static const T& empty() {
        static const T instance{};
        return instance;
    }
    Ref<Box> box_;
};

} // namespace brix::value
