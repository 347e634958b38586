/*
 * Turns a built network into CSV text, with two rows for an edge and one for another element, and
 * puts the finished files in place together. The Write method of a kind builds a header and a row
 * callback; WriteChunks divides the IDs among files, and WriteChunk runs the callback over its
 * range and buffers the text into a draft. The drafts collect in drafts_ until Commit, which has
 * to come last.
 */
#include "travexor/scripting/network/network_csv_export.h"

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"

namespace kovu {
namespace {

constexpr size_t kFlushBytes = 524'288;

/// One kind of file: its name, how many element IDs each chunk holds, and how it writes its header and rows.
struct CsvFile {
  std::string_view name;
  ElementType type;
  // Must be above zero, as WriteChunks divides by it.
  int64_t chunk_size;
};

/// A value of a network attribute, as the files write it.
void AppendAttributeValue(std::string& line, const Variant& value) {
  switch (value.Type()) {
    case VT_I2:
    case VT_I4:
      fmt::format_to(std::back_inserter(line), "{}", value.ToInt32());
      break;
    case VT_R8:
      fmt::format_to(std::back_inserter(line), "{:.4f}", value.ToDouble());
      break;
    case VT_BOOL:
      line += value.ToBool() ? 'Y' : 'N';
      break;
    default:  // empty, null, single, text and dates give an empty field
      break;
  }
  // The comma follows an empty field too, so the values after it stay under their headings.
  line += ',';
}

/// Positions and azimuths are written in single precision.
void AppendSingle(std::string& line, double value) {
  // Narrowing comes before formatting, so the digits are those of the float: 123456.789 is written
  // as 123456.7891, where the double would give 123456.7890.
  const float single = static_cast<float>(value);
  if (std::isfinite(single)) {
    fmt::format_to(std::back_inserter(line), "{:.4f},", single);
  } else {
    line += std::signbit(single) ? "-" : "";
    line += std::isinf(single) ? "inf," : "nan,";
  }
}

// Takes off one turn at most: 360 gives 0 and 365 gives 5. The result is below 360 for input below
// 720.
double ReducedAzimuth(double degrees) { return degrees >= 360 ? degrees - 360 : degrees; }

// Both directions of an edge share one ID, so the letter tells them apart: edge 17 is "17F," along
// and "17B," against.
void AppendEdgeInList(std::string& line, const Edge& edge) {
  fmt::format_to(std::back_inserter(line), "{}{},", edge.Id(), edge.IsAlong() ? 'F' : 'B');
}

class CsvWriter {
 public:
  CsvWriter(const NetworkDataset& network, std::filesystem::path folder, OleDate time, CsvChunkSizes sizes)
      : network_(network), values_(network.values()), folder_(std::move(folder)), time_(time), sizes_(sizes) {
    // IDs and headings come from one loop, so the value columns, written in the order of
    // attribute_ids_, match the header.
    for (const NetworkAttribute& attribute : network.schema().attributes) {
      attribute_ids_.push_back(attribute.id);
      attribute_header_ += ToUtf8(attribute.name) + ',';
    }
  }

  void WriteEdges() {
    WriteChunks({"Edges", ElementType::kEdge, sizes_.edges},
                "EID,FromPosition,ToPosition,FromJunction,ToJunction,SourceID,SourceOID,IsHyperedge,"
                "TurnParticipation,FromAzimuth,ToAzimuth," +
                    attribute_header_,
                [&](ElementId id, std::string& text) {
                  const Edge along = network_.EdgeById(id, EdgeDirection::kAlong);
                  // The two rows bear the same ID and no direction letter; the along direction
                  // comes first.
                  for (const Edge& edge : {along, along.Opposite()}) AppendEdgeRow(id, edge, text);
                });
  }

  void WriteJunctions() {
    WriteChunks({"Junctions", ElementType::kJunction, sizes_.others}, "EID,SourceID,SourceOID," + attribute_header_,
                [&](ElementId id, std::string& text) {
                  const Junction junction = network_.JunctionById(id);
                  fmt::format_to(std::back_inserter(text), "{},{},{},", id, junction.SourceId(), junction.ObjectId());
                  for (const int32_t attribute : attribute_ids_) {
                    AppendAttributeValue(text, values_.ToVariant(attribute, values_.Value(junction, attribute)));
                  }
                  text += '\n';
                });
  }

  void WriteTurns() {
    // The header needs the widest turn before a row is written, hence a first pass over all turns.
    // The width is that of the whole network, so numbered files have the same columns.
    int32_t width = 0;
    for (ElementId id = 1; id <= network_.ElementCount(ElementType::kTurn); ++id) {
      width = std::max(width, network_.TurnById(id).EdgeCount());
    }
    std::string header = "EID,Junction,SourceID,SourceOID,";
    for (int32_t i = 1; i <= width; ++i) fmt::format_to(std::back_inserter(header), "Edge{},", i);
    WriteChunks({"Turns", ElementType::kTurn, sizes_.others}, header + attribute_header_,
                [&](ElementId id, std::string& text) {
                  const Turn turn = network_.TurnById(id);
                  fmt::format_to(std::back_inserter(text), "{},{},{},{},", id, turn.FirstEdge().ToJunction().Id(),
                                 turn.SourceId(), turn.ObjectId());
                  for (int32_t i = 0; i < turn.EdgeCount(); ++i) AppendEdgeInList(text, turn.EdgeAt(i));
                  // A turn of 3 edges in a file 5 wide gets 2 more commas, which keeps its
                  // attribute values in their columns.
                  text.append(std::max(0, width - turn.EdgeCount()), ',');
                  for (const int32_t attribute : attribute_ids_) {
                    AppendAttributeValue(text, values_.ToVariant(attribute, values_.Value(turn, attribute)));
                  }
                  text += '\n';
                });
  }

  void WriteAdjacencies() {
    int32_t width = 0;
    for (ElementId id = 1; id <= network_.ElementCount(ElementType::kJunction); ++id) {
      width = std::max(width, network_.JunctionById(id).EdgeCount());
    }
    std::string header = "EID,";
    for (int32_t i = 1; i <= width; ++i) fmt::format_to(std::back_inserter(header), "Edge{},", i);
    WriteChunks({"Adjacencies", ElementType::kJunction, sizes_.others}, header, [&](ElementId id, std::string& text) {
      const Junction junction = network_.JunctionById(id);
      fmt::format_to(std::back_inserter(text), "{},", id);
      for (int32_t i = 0; i < junction.EdgeCount(); ++i) AppendEdgeInList(text, junction.EdgeLeaving(i));
      // The width is the maximum over these same junctions, so the count is not negative. Junction
      // 9 without edges, in a file 4 wide, gives "9,,,,,".
      text.append(width - junction.EdgeCount(), ',');
      text += '\n';
    });
  }

  /// Every file takes the place of the one of its name at once, once all of them are written: an export that fails,
  /// as on a full disk, leaves the files of the one before, each whole.
  void Commit() {
    // Flushing has a loop of its own so that a draft that fails here throws before another has
    // replaced its file.
    for (const std::unique_ptr<FileReplacement>& draft : drafts_) draft->Flush();
    for (const std::unique_ptr<FileReplacement>& draft : drafts_) draft->Commit();
  }

 private:
  using RowWriter = std::function<void(ElementId, std::string&)>;

  void AppendEdgeRow(ElementId id, const Edge& edge, std::string& text) const {
    fmt::format_to(std::back_inserter(text), "{},", id);
    AppendSingle(text, edge.FromPosition());
    AppendSingle(text, edge.ToPosition());
    fmt::format_to(std::back_inserter(text), "{},{},{},{},N,{},", edge.FromJunction().Id(), edge.ToJunction().Id(),
                   edge.SourceId(), edge.ObjectId(), static_cast<int32_t>(edge.Participation()));
    AppendSingle(text, ReducedAzimuth(edge.StartAzimuth()));
    AppendSingle(text, ReducedAzimuth(edge.EndAzimuth()));
    // Without a time, or for an edge with zone 0, the values are read with an empty When.
    // Otherwise the one UTC time becomes the edge's local time: 45000.5, which is noon, is about
    // 45000.583 in a zone two hours ahead.
    const int32_t zone = time_.days > 0 ? values_.TimeZoneOf(edge) : 0;
    const When when =
        zone != 0 ? When{values_.UtcToLocal(zone, time_.days), TimeDirection::kForward, time_.days} : When{};
    for (const int32_t attribute : attribute_ids_) {
      AppendAttributeValue(text, values_.ToVariant(attribute, values_.Value(edge, attribute, when)));
    }
    text += '\n';
  }

  /// Chunk k holds the IDs from 1 + S(k - 1) to S k. A kind that fits one chunk, none included, has one file.
  void WriteChunks(const CsvFile& file, const std::string& header, const RowWriter& write_row) {
    const int64_t count = network_.ElementCount(file.type);
    // Rounds up: 1,200,000 edges at 500,000 a file give 3 chunks, the last from 1,000,001 to
    // 1,200,000, while exactly 500,000 give 1 and the plain name. With no elements the single
    // chunk runs from 1 to 0, so its file holds the header alone.
    const int64_t chunks = std::max<int64_t>(1, (count + file.chunk_size - 1) / file.chunk_size);
    for (int64_t k = 1; k <= chunks; ++k) {
      const std::string name = chunks == 1 ? fmt::format("{}.csv", file.name) : fmt::format("{}_{}.csv", file.name, k);
      const ElementId first = 1 + file.chunk_size * (k - 1);
      WriteChunk(folder_ / name, header, first, std::min(count, file.chunk_size * k), write_row);
    }
  }

  void WriteChunk(const std::filesystem::path& path, const std::string& header, ElementId first, ElementId last,
                  const RowWriter& write_row) {
    RefuseDatabaseFileAsOutput(PathText(path), path);
    auto draft = std::make_unique<FileReplacement>(path);
    std::ostream& stream = draft->out();
    std::string text = header + '\n';
    text.reserve(kFlushBytes + 4096);
    for (ElementId id = first; id <= last; ++id) {
      write_row(id, text);
      // Tested after a whole row, so the buffer may pass the limit by one row; the extra bytes
      // reserved above leave room for that.
      if (text.size() > kFlushBytes) {
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
      }
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A write that the disk did not take fails the commit, which says why.
    drafts_.push_back(std::move(draft));
  }

  const NetworkDataset& network_;
  const AttributeValues& values_;
  const std::filesystem::path folder_;
  const OleDate time_;
  const CsvChunkSizes sizes_;
  std::vector<int32_t> attribute_ids_;
  std::string attribute_header_;
  std::vector<std::unique_ptr<FileReplacement>> drafts_;
};

}  // namespace

// Reads the parameter values as they stand, so a caller sets those of a travel mode first, as
// ExportCSVFiles does.
void ExportNetworkCsv(const NetworkDataset& network, const std::filesystem::path& folder, OleDate time,
                      CsvChunkSizes sizes) {
  CsvWriter writer(network, folder, time, sizes);
  writer.WriteEdges();
  writer.WriteJunctions();
  writer.WriteTurns();
  writer.WriteAdjacencies();
  writer.Commit();
}

}  // namespace kovu
