// The software extended float (the BRIX_SOFT_FLOAT build's floats) beside the
// machine's long double: each operation, reading and printing. The software
// operations should stay within a few hundred nanoseconds; printing a huge
// number in fixed notation writes its thousands of digits.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "value/extended.h"

namespace {

using brix::value::Extended;

// Makes 1024 non-negative quotients from a fixed seed. The shifts leave 52 bits for the numerator
// and 34 for the divisor, so both fit int64_t, and the + 1 keeps the divisor from being zero.
std::vector<Extended> operands() {
    std::mt19937_64 random(1);
    std::vector<Extended> values;
    for (int index = 0; index < 1024; ++index)
        values.push_back(Extended(static_cast<int64_t>(random() >> 12)) /
                         Extended(static_cast<int64_t>(random() >> 30) + 1));
    return values;
}

// Times one operation over varying operand pairs. The mask 1023 wraps the index and relies on
// operands() returning exactly 1024 values. Index 200 pairs slot 200 with slot 377, as 1401 & 1023
// is 377; the two slots never coincide, because 6 * index + 1 is odd.
template <class Operation> void softOperation(benchmark::State& state, Operation operation) {
    const std::vector<Extended> values = operands();
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(operation(values[index & 1023], values[(index * 7 + 1) & 1023]));
        ++index;
    }
}

void softAdd(benchmark::State& state) { softOperation(state, [](Extended a, Extended b) { return a + b; }); }
void softMultiply(benchmark::State& state) { softOperation(state, [](Extended a, Extended b) { return a * b; }); }
void softDivide(benchmark::State& state) { softOperation(state, [](Extended a, Extended b) { return a / b; }); }
void softCompare(benchmark::State& state) { softOperation(state, [](Extended a, Extended b) { return a < b; }); }

// Uses the seed, shifts and index pattern of the software benchmarks, so the two divisions meet
// similar operands.
void hardwareDivide(benchmark::State& state) {
    std::vector<long double> values;
    std::mt19937_64 random(1);
    for (int index = 0; index < 1024; ++index)
        values.push_back(static_cast<long double>(random() >> 12) / static_cast<long double>((random() >> 30) + 1));
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[index & 1023] / values[(index * 7 + 1) & 1023]);
        ++index;
    }
}

void softRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(brix::value::parseExtended("123.456789e3"));
}

void hardwareRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtold("123.456789e3", nullptr));
}

void softPrint(benchmark::State& state) {
    // Computed once outside the loop, so the division is not part of the printing time.
    const Extended third = Extended(1) / Extended(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(brix::value::formatExtendedGeneral(third, 20));
}

void hardwarePrint(benchmark::State& state) {
    char buffer[64];
    // Being volatile, the value is loaded again on every pass, and the compiler cannot work out
    // the text in advance.
    const volatile long double third = 1.0L / 3.0L;
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%.20Lg", third);
        benchmark::DoNotOptimize(buffer);
    }
}

void softPrintHugeFixed(benchmark::State& state) {
    // The highest exponent below the one reserved for infinities and NaNs, with every significand
    // bit set: the largest finite value, about 1.19e4932.
    const Extended largest = Extended::fromBits(0x7ffe, ~uint64_t{0});
    for (auto _ : state)
        benchmark::DoNotOptimize(brix::value::formatExtendedFixed(largest, 6));
}

void hardwarePrintHugeFixed(benchmark::State& state) {
    // Has room for the 4933 integer digits of the largest 80-bit value, the point, six decimals
    // and the terminator. "%Lf" prints six decimals by default, matching the 6 passed in
    // softPrintHugeFixed.
    static char buffer[6000];
    const volatile long double largest = std::numeric_limits<long double>::max();
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%Lf", largest);
        benchmark::DoNotOptimize(buffer);
    }
}

} // namespace

// Benchmarks run in the order registered here, which puts each hardware figure directly below its
// software counterpart.
BENCHMARK(softAdd);
BENCHMARK(softMultiply);
BENCHMARK(softDivide);
BENCHMARK(hardwareDivide);
BENCHMARK(softCompare);
BENCHMARK(softRead);
BENCHMARK(hardwareRead);
BENCHMARK(softPrint);
BENCHMARK(hardwarePrint);
BENCHMARK(softPrintHugeFixed);
BENCHMARK(hardwarePrintHugeFixed);
