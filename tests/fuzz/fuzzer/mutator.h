#pragma once

#include <random>
#include <span>
#include <string>

namespace kovu::fuzz {

/// One of the inputs with a few random changes, which may bring in pieces of the others.
std::string Mutate(std::span<const std::string> inputs, std::mt19937_64& random);

}  // namespace kovu::fuzz
