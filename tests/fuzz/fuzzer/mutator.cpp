/*
 * Makes a new input by copying a random one of the pool and changing it in one, two or four
 * places. Each change draws a position, a length and one of eight kinds: bits, small sums, awkward
 * numbers and texts, removal, repetition, or bytes of another input. All randomness comes from the
 * caller's generator, and the pool is only read; it must not be empty.
 */
#include "tests/fuzz/fuzzer/mutator.h"

#include <algorithm>
#include <cstring>

namespace kovu::fuzz {
namespace {

constexpr size_t kLongestInput = 1 << 20;

// Small and extreme integers, then infinity, NaN and the largest double.
constexpr uint64_t kAwkwardWords[] = {0,
                                      1,
                                      2,
                                      0x7F,
                                      0xFF,
                                      0x7FFF,
                                      0x7FFFFFFF,
                                      0x80000000,
                                      ~uint64_t{0},
                                      0x7FF0000000000000,
                                      0x7FF8000000000000,
                                      0x7FEFFFFFFFFFFFFF};
constexpr std::string_view kAwkwardTexts[] = {
    "-1", "0", "2147483648", "99999999999999999999", "1e308", "nan", "null", "[]", "{}", "\"", "'", "(", ";",
    " ",  "#", "..",         "\xF0\x9F\x9A\x97"};

}  // namespace

std::string Mutate(std::span<const std::string> inputs, std::mt19937_64& random) {
  const auto pick = [&](const auto& choices) -> const auto& { return choices[random() % std::size(choices)]; };
  std::string input = pick(inputs);
  for (int changes = 1 << random() % 3; changes > 0; --changes) {
    const size_t at = random() % (input.size() + 1);
    // The inner shift gives 2 to 128, so the length is 1 to 128 but mostly short, cut to what is
    // left. It is 0 when the position is the very end, where the insertions below then append.
    const size_t length = std::min<size_t>(input.size() - at, 1 + random() % (2 << random() % 7));
    const std::string& other = pick(inputs);
    switch (random() % 8) {
      case 0:
        if (length > 0) input[at] = static_cast<char>(input[at] ^ 1 << random() % 8);
        break;
      case 1:
        // Adds -4 to 4: the unsigned sum may wrap, but the cast keeps just its low byte, which
        // comes out right.
        if (length > 0) input[at] = static_cast<char>(input[at] + random() % 9 - 4);
        break;
      case 2:
        // Overwrites 1, 2, 4 or 8 bytes in place, fewer near the end, so the input keeps its
        // length.
        std::memcpy(&input[at], &pick(kAwkwardWords), std::min<size_t>(input.size() - at, 1 << random() % 4));
        break;
      case 3:
        input.erase(at, length);
        break;
      case 4:
        input.replace(at, std::min<size_t>(length, random() % 4), pick(kAwkwardTexts));
        break;
      case 5:
        input.replace(at, length, other, random() % (other.size() + 1), random() % 2 ? length : random() % 64);
        break;
      case 6: {
        const std::string piece = input.substr(at, length);
        // One time in 64 the piece is repeated 2000 times, so that a single "[" becomes deep
        // nesting.
        for (size_t copies = random() % 64 == 0 ? 2000 : 1; copies > 0; --copies) input.insert(at, piece);
        break;
      }
      default:
        // Takes the other input's bytes from the same offset, or none if it is shorter than that,
        // so that fields at fixed places tend to stay in place.
        input.replace(at, length, other, std::min(at, other.size()), length);
    }
  }
  // Several long repetitions can add up, so the size is capped once, after all changes.
  input.resize(std::min(input.size(), kLongestInput));
  return input;
}

}  // namespace kovu::fuzz
