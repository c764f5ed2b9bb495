/*
 * Appends words from a fixed table, each with a random separator, until the text is long enough,
 * then cuts it to the exact length. The seed alone drives the choices, so a run can be repeated
 * with the same standard library.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

// Sample inputs shared by the codec tests and benchmarks.
namespace brix::testsupport {

// Prose-like text: words of a small vocabulary, drawn unevenly, with
// punctuation and line ends, as BRIX programs and library files are.
inline std::string textLike(size_t length, unsigned seed) {
    static const char* const words[] = {"the",
                                        "of",
                                        "and",
                                        "a",
                                        "to",
                                        "in",
                                        "is",
                                        "print",
                                        "list",
                                        "each",
                                        "value",
                                        "scaffold",
                                        "until",
                                        "compare",
                                        "string",
                                        "return",
                                        "index",
                                        "where",
                                        "class",
                                        "origin",
                                        "self",
                                        "$print$(",
                                        "\"hello world\"",
                                        "{",
                                        "}",
                                        "=",
                                        "+",
                                        "(x + 1)",
                                        "brix",
                                        "interpreter"};
    std::mt19937 random(seed);
    // Small indexes come up most: index 0 has a chance of 0.15, index 1 of 0.1275, so the order of
    // the table sets how frequent a word is.
    std::geometric_distribution<size_t> pick(0.15);
    std::string text;
    while (text.size() < length) {
        // The distribution has no upper bound, so the remainder keeps the index inside the table:
        // with 30 words, a draw of 31 picks index 1.
        text += words[pick(random) % std::size(words)];
        const unsigned separator = random() % 12;
        // Of twelve equally likely values, one gives a line feed, one a comma and ten a blank.
        text += separator == 0 ? "\n" : separator == 1 ? ", " : " ";
    }
    // The last word or separator may overshoot, so the text can end in the middle of a word.
    text.resize(length);
    return text;
}

} // namespace brix::testsupport
