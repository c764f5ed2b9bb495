// How fast the encodings are on large inputs. The LZ77 compressor is measured
// against the direct scan of every window position that its tokens must
// equal; the list text writer and reader must stay linear in the size of the
// text, since the shell stores the whole standard library as one list text.

#include <benchmark/benchmark.h>

#include "../tests/unit/support/sample_text.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encode/base64.h"
#include "encode/list_text.h"
#include "encode/lz77.h"
#include "encode/lz77_reference.h"
#include "value/gc.h"
#include "value/value.h"

namespace {

using brix::value::Ref;
using brix::value::Value;

// Both the size of the compression inputs and the unit that the list benchmarks' arguments are
// multiplied by: 1,048,576 bytes.
constexpr size_t megabyte = 1 << 20;

// The fixed seed gives the same bytes on every run, so timings of different builds can be
// compared. Each draw of 32 bits keeps only its low 8.
std::string randomBytes(size_t length) {
    std::mt19937 random(1);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Built on the first call and then shared, so the compressor, the direct scan and the expander all
// work on identical text.
const std::string& textMegabyte() {
    static const std::string text = brix::testsupport::textLike(megabyte, 2);
    return text;
}

const std::string& randomMegabyte() {
    static const std::string bytes = randomBytes(megabyte);
    return bytes;
}

// One loop times both compressors, so their figures differ only by the algorithm. The input is
// built by the caller before the loop starts, while freeing the tokens at the end of each pass is
// timed.
void compressWith(benchmark::State& state, const std::string& input, bool directScan) {
    for (auto _ : state) {
        auto tokens = directScan ? brix::encode::compressByDirectScan(input) : brix::encode::compress(input);
        benchmark::DoNotOptimize(tokens.data());
    }
    // The rate counts input bytes, not tokens: 10 iterations over 1,048,576 bytes report
    // 10,485,760 bytes processed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void Lz77CompressText(benchmark::State& state) {
    compressWith(state, textMegabyte(), false);
}
void Lz77DirectScanText(benchmark::State& state) {
    compressWith(state, textMegabyte(), true);
}
void Lz77CompressRandom(benchmark::State& state) {
    compressWith(state, randomMegabyte(), false);
}
void Lz77DirectScanRandom(benchmark::State& state) {
    compressWith(state, randomMegabyte(), true);
}
BENCHMARK(Lz77CompressText)->Unit(benchmark::kMillisecond);
BENCHMARK(Lz77DirectScanText)->Unit(benchmark::kMillisecond);
BENCHMARK(Lz77CompressRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(Lz77DirectScanRandom)->Unit(benchmark::kMillisecond);

void Lz77ExpandText(benchmark::State& state) {
    // Compressing and writing the stream happen before the loop, so only reading tokens and
    // expanding them are timed.
    const std::string stream = brix::encode::writeTokens(brix::encode::compress(textMegabyte()));
    for (auto _ : state) {
        std::string bytes = brix::encode::expand(brix::encode::readTokens(stream));
        benchmark::DoNotOptimize(bytes.data());
    }
    // Counted in expanded bytes rather than stream bytes, which keeps the rate comparable with the
    // compression benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyte));
}
BENCHMARK(Lz77ExpandText)->Unit(benchmark::kMillisecond);

void Base64RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        // Encoding and decoding are timed together but the bytes are counted once, so the rate is
        // that of a whole round trip.
        std::string bytes = brix::encode::decodeBase64(brix::encode::encodeBase64(randomMegabyte()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyte));
}
BENCHMARK(Base64RoundTrip)->Unit(benchmark::kMillisecond);

Ref<Value> heap(Value value) {
    return Value::createCopy(std::move(value));
}

// A list whose list text is about `size` bytes: strings (some long, as the
// base64 files of a library snapshot are), numbers and small nested lists.
std::vector<brix::value::ListSlot> listOfTextSize(size_t size) {
    // A fixed seed makes the list depend on the size alone: EncodeListText and DecodeListText get
    // equal lists for equal arguments.
    std::mt19937 random(3);
    std::vector<brix::value::ListSlot> elements;
    // Running estimate of the text length. Starting at 1, an element whose one-element list text
    // has 12 characters brings it to 12. The loop stops once the estimate reaches the size, so the
    // last element may overshoot it; a size of 0 or 1 gives an empty list.
    size_t written = 1;
    while (written < size) {
        Ref<Value> element;
        switch (random() % 5) {
        case 0:
            // Lengths run from 1 to 2000, so this case never makes an empty string.
            element = heap(Value::string(std::string(1 + random() % 2000, 'x')));
            break;
        case 1:
            element = heap(Value::string(std::string("two words")));
            break;
        case 2:
            // Draws in the upper half of the 32-bit range become negative, for instance 4294967295
            // becomes -1, so signs are covered too.
            element = heap(Value::integer(static_cast<int32_t>(random())));
            break;
        case 3:
            // Dividing by 7 leaves a repeating fraction for most draws, which gives the writer and
            // reader many digits to handle.
            element = heap(Value::floating(static_cast<long double>(random()) / 7.0L));
            break;
        default: {
            Value nested = Value::list();
            nested.items.mutate() = {heap(Value::integer(1)),
                                     heap(Value::string(std::string("in (nested)")))};
            element = heap(std::move(nested));
        }
        }
        // Must come before the push_back below, which moves the element away.
        written += brix::encode::writeListText({element}).size() - 1;
        elements.push_back(std::move(element));
    }
    return elements;
}

void EncodeListText(benchmark::State& state) {
    const auto elements = listOfTextSize(static_cast<size_t>(state.range(0)) * megabyte);
    // Carries the real text length out of the loop, since listOfTextSize only comes near the
    // requested size.
    size_t length = 0;
    for (auto _ : state) {
        std::string text = brix::encode::writeListText(elements);
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
// With a linear writer the time grows about tenfold from 1 to 10 while the bytes per second stay
// level.
BENCHMARK(EncodeListText)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

void DecodeListText(benchmark::State& state) {
    // The source list is a temporary, released before timing starts; only its text is kept.
    const std::string text =
        brix::encode::writeListText(listOfTextSize(static_cast<size_t>(state.range(0)) * megabyte));
    for (auto _ : state) {
        auto elements = brix::encode::readListText(text);
        benchmark::DoNotOptimize(elements.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Runs after the last timed iteration, so the collector's work stays out of the figures.
    brix::value::CycleCollector::collect();
}
BENCHMARK(DecodeListText)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
