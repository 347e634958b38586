#pragma once

namespace kovu::bench {

/// The unit of speed: the mean time of one textbook Dijkstra over all of New York, measured once per process.
double SweepSeconds();

}  // namespace kovu::bench
