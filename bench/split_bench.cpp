// How fast the splitter cuts source text, and that its time grows linearly
// with the length of the text. Every block, function body and parenthesised
// expression is split again each time it runs, so this is on the path of
// every BRIX program.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "split/splitter.h"

namespace {

// A small deterministic generator, so every run splits the same text.
class Generator {
public:
    uint32_t next(uint32_t bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_ = 12345u;
};

// A nested block of the given depth: statements, quoted strings and
// parenthesised conditions inside braces, indented as programs are.
void appendBlock(std::string& out, Generator& random, int depth, int indent) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    out += "{\n";
    const uint32_t statements = 2 + random.next(4);
    for (uint32_t index = 0; index < statements; ++index) {
        out += pad;
        out += "  ";
        if (depth > 0 && random.next(3) == 0) {
            out += "compare (i < ";
            out += std::to_string(random.next(100));
            out += ") ";
            appendBlock(out, random, depth - 1, indent + 2);
        } else {
            out += 'v';
            out += std::to_string(random.next(50));
            out += " = (v + \"";
            out.append(random.next(30), 'q');
            out += "\")";
        }
        out += '\n';
    }
    out += pad;
    out += '}';
}

// A BRIX source text of at least `length` bytes: many short lines, calls
// with parenthesised arguments, functions with nested blocks, and long
// double- and single-quoted strings, some spanning lines.
std::string makeSource(size_t length) {
    std::string out;
    out.reserve(length + 4096);
    Generator random;
    while (out.size() < length) {
        switch (random.next(6)) {
        case 0:
        case 1:
            out += 'x';
            out += std::to_string(random.next(1000));
            out += " = (a + ";
            out += std::to_string(random.next(100000));
            out += ")\n";
            break;
        case 2:
            out += "$print$(\"value: \" + (x * 2) \"nah\")\n";
            break;
        case 3:
            out += 'f';
            out += std::to_string(random.next(100));
            out += " = ";
            appendBlock(out, random, 3, 0);
            out += '\n';
            break;
        case 4:
            out += "s = \"";
            out.append(200 + random.next(2000), 's');
            out += "\nstill the string\"\n";
            break;
        case 5:
            out += "t = '";
            out.append(100 + random.next(500), 't');
            out += "' + 'x'\n";
            break;
        }
    }
    return out;
}

void splitSource(benchmark::State& state) {
    const std::string source = makeSource(static_cast<size_t>(state.range(0)));
    size_t statements = 0;
    for (auto _ : state) {
        auto result = brix::split::splitStatements(source);
        statements = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    state.SetComplexityN(static_cast<int64_t>(source.size()));
    state.counters["statements"] = static_cast<double>(statements);
}

// 1 MB, 2 MB, 4 MB and 8 MB; the fitted complexity should come out as O(N).
BENCHMARK(splitSource)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
