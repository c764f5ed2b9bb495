#pragma once

#include <array>
#include <string>
#include <string_view>

#include "value/pool.h"
#include "value/ref.h"

namespace brix::value {

// Something the interpreter derives from a text once and keeps with it, such
// as the split and classified form of a block. Kept on the text buffer, so it
// lives exactly as long as that exact text and is never consulted for another.
class TextAnnotation : public Counted {};

// The kinds of annotation a text can carry, one slot each.
enum class AnnotationKind : uint8_t { Program, Block, Expression, Call, Name, Origin, Count };

// Text is an immutable byte string shared by its copies. Copying costs a
// reference count; the first change through a shared copy clones the bytes.
// Because the bytes of a buffer never change while it is shared, anything
// derived from them can be cached on the buffer (see TextAnnotation).
class Text {
public:
    Text() = default;
    Text(std::string bytes) {
        if (!bytes.empty())
            buffer_ = new Buffer(std::move(bytes));
    }
    Text(std::string_view bytes) : Text(std::string(bytes)) {}
    Text(const char* bytes) : Text(std::string(bytes)) {}

    const std::string& str() const { return buffer_ ? buffer_->bytes : emptyString(); }
    std::string_view view() const { return str(); }
    size_t size() const { return buffer_ ? buffer_->bytes.size() : 0; }
    bool empty() const { return size() == 0; }
    char operator[](size_t index) const { return buffer_->bytes[index]; }

    // Gives writable bytes; clones them first if another Text shares them, and
    // forgets every annotation because the bytes are about to change.
    std::string& mutate() {
        if (!buffer_)
            buffer_ = new Buffer(std::string());
        else if (buffer_->refCount() > 1)
            buffer_ = new Buffer(buffer_->bytes);
        else
            for (Ref<TextAnnotation>& annotation : buffer_->annotations)
                if (annotation)
                    annotation = Ref<TextAnnotation>();
        return buffer_->bytes;
    }

    void clear() { buffer_ = Ref<Buffer>(); }

    // The cached annotation of the given kind, or null.
    TextAnnotation* annotation(AnnotationKind kind) const {
        return buffer_ ? buffer_->annotations[static_cast<size_t>(kind)].get() : nullptr;
    }
    // Keeps an annotation with these bytes. An empty text has no buffer and
    // keeps nothing.
    void annotate(AnnotationKind kind, Ref<TextAnnotation> annotation) const {
        if (buffer_)
            buffer_->annotations[static_cast<size_t>(kind)] = std::move(annotation);
    }

    // True when both share one buffer, so their bytes are the same (cheap;
    // may say false for equal texts).
    bool sameBuffer(const Text& other) const { return buffer_ && buffer_ == other.buffer_; }

    bool operator==(const Text& other) const { return view() == other.view(); }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    struct Buffer : Counted {
        explicit Buffer(std::string b) : bytes(std::move(b)) {}
        // Texts are made and dropped by the million (every string a program
        // builds): their records come from a pool, like Values.
        static void* operator new(size_t) { return NodePool<sizeof(Buffer), alignof(Buffer)>::allocate(); }
        static void operator delete(void* block) { NodePool<sizeof(Buffer), alignof(Buffer)>::release(block); }
        std::string bytes;
        std::array<Ref<TextAnnotation>, static_cast<size_t>(AnnotationKind::Count)> annotations;
    };
    static const std::string& emptyString() {
        static const std::string instance;
        return instance;
    }
    Ref<Buffer> buffer_;
};

} // namespace brix::value
