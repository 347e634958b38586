// Prints the length of a sweep on this machine.

#include <fmt/format.h>

#include "bench/support/sweep.h"

int main() { fmt::print("One sweep takes {:.2f} ms.\n", kovu::bench::SweepSeconds() * 1000); }
