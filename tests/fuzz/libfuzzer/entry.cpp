// The targets under libFuzzer, one per run, chosen by the environment:
//   TRAVEXOR_FUZZ_TARGET=NAME  the target; without it the program lists the targets and ends
//   TRAVEXOR_FUZZ_SEEDS=DIR    writes the target's seeds into DIR first, to start the corpus from

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/targets/targets.h"

namespace {

const kovu::fuzz::Target* chosen = nullptr;

void WriteSeeds(const kovu::fuzz::Target& target, const std::filesystem::path& folder) {
  int number = 0;
  for (const std::string& seed : target.seeds()) {
    std::ofstream(folder / ("seed-" + std::to_string(++number)), std::ios::binary) << seed;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("TRAVEXOR_FUZZ_TARGET");
  for (const kovu::fuzz::Target& target : kovu::fuzz::Targets()) {
    if (!name) std::printf("%.*s\n", static_cast<int>(target.name.size()), target.name.data());
    if (name && target.name == name) chosen = &target;
  }
  if (!name) std::exit(0);
  if (!chosen) {
    std::fprintf(stderr, "There is no fuzz target \"%s\".\n", name);
    std::exit(2);
  }
  if (const char* folder = std::getenv("TRAVEXOR_FUZZ_SEEDS")) WriteSeeds(*chosen, folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kovu::fuzz::Accepts(*chosen, std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
