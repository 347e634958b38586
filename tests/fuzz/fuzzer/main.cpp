// usage: fuzz                        lists the targets
//        fuzz TARGET SECONDS FILE    keeps the input being tried in FILE, which is only left behind by a failure

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/fuzz/fuzzer/coverage.h"
#include "tests/fuzz/fuzzer/mutator.h"
#include "tests/fuzz/targets/targets.h"

namespace kovu::fuzz {
namespace {

constexpr unsigned kSecondsUntilHung = 20;
// Limits only what joins the pool, not what is tried: Mutate may return up to 1 MiB. A longest
// seed of 50000 bytes raises the limit from 32768 to 50000.
constexpr size_t kLongestInputKept = 1 << 15;

void Fuzz(const Target& target, std::chrono::seconds duration, const std::filesystem::path& witness) {
  std::vector<std::string> inputs = target.seeds();
  const size_t seed_count = inputs.size();
  // The target must have at least one seed, since an empty range has no largest element and Mutate
  // needs something to pick from.
  const size_t longest = std::max(kLongestInputKept, std::ranges::max(inputs, {}, &std::string::size).size());
  std::mt19937_64 random(std::random_device{}());
  size_t runs = 0;
  for (const auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end; ++runs) {
    std::string input = runs < seed_count ? inputs[runs] : Mutate(inputs, random);
    // The stream is a temporary, closed at the end of this statement, so the input is written out
    // before the run that may end the process.
    std::ofstream(witness, std::ios::binary) << input;
    // Each call replaces the alarm before it, so the 20 seconds count for one input. SIGALRM has
    // no handler here and ends the process, which leaves the witness file behind.
    alarm(kSecondsUntilHung);
    Accepts(target, input);
    // FoundNewCoverage comes first because it also clears the counts. If the seeds skipped it,
    // their steps would pass for news of the first mutated input.
    if (FoundNewCoverage() && runs >= seed_count && input.size() <= longest) inputs.push_back(std::move(input));
  }
  alarm(0);
  std::filesystem::remove(witness);
  fmt::print("{}: {} runs, {} inputs that reached something new\n", target.name, runs, inputs.size() - seed_count);
}

}  // namespace
}  // namespace kovu::fuzz

int main(int argc, char** argv) {
  for (const kovu::fuzz::Target& target : kovu::fuzz::Targets()) {
    if (argc == 1) fmt::print("{}\n", target.name);
    if (argc != 4 || target.name != argv[1]) continue;
    kovu::fuzz::Fuzz(target, std::chrono::seconds(std::stoi(argv[2])), argv[3]);
    return 0;
  }
  return argc == 1 ? 0 : 2;
}
