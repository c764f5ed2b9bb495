#pragma once

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brix::fs {

// A file descriptor that is closed when it goes out of scope, so that no
// handle outlives a builtin call, whatever leaves it; or earlier by close(),
// which says whether closing failed.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    bool isOpen() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }
    // Closes now. A close that fails can mean that written data never
    // reached the file (a full disk over the network), so it is a failure.
    // On Linux the descriptor is gone even then, so it is never closed twice.
    std::error_code close() {
        int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0 && errno != EINTR)
            return {errno, std::generic_category()};
        return {};
    }

private:
    int descriptor_;
};

} // namespace brix::fs
