#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/com/ole_date.h"

namespace kovu {

class NetworkDataset;

/// Writes a built network as the plain CSV files Edges.csv, Junctions.csv, Turns.csv and Adjacencies.csv, for programs
/// that read a network as text. A kind with more elements than one file takes is cut into numbered files such as
/// Edges_1.csv, Edges_2.csv, each with its header; chunk k holds the IDs from 1 + S(k - 1) to S k.
///
/// Every field, the last included, ends in a comma, and every line in a line feed; nothing is quoted. Attribute
/// values are those of the network's current parameter values, at the UTC `time` (0 for none), each edge in its own
/// time zone. Throws when a file cannot be written, and leaves the files of an earlier export as they were.
/// Element IDs per file.
struct CsvChunkSizes {
  int64_t edges = 500'000;
  int64_t others = 1'000'000;
};

void ExportNetworkCsv(const NetworkDataset& network, const std::filesystem::path& folder, OleDate time,
                      CsvChunkSizes sizes = {});

}  // namespace kovu
