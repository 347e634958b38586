#pragma once

// The working grid of an opened service-area index: the part of the grid that a polygon is drawn on, fitted around an
// area or around features, its cell numbers and corners, and the barriers that are cut out of it.

#include <cstdint>
#include <span>
#include <vector>

#include "travexor/solvers/service_area/service_area_index_record.h"

namespace kovu::sa {

/// Every working grid has this many empty cells around what it is fitted to, besides the caller's margin.
inline constexpr uint32_t kWorkingGridBorder = 512;
/// The inner frame lies this many cells inside the working grid's edge.
inline constexpr uint32_t kInnerFrameCells = 8;

struct WorkingGridSize {
  uint64_t cell_count = 0;
  uint64_t width = 0;
};

/// Fits the working grid around an envelope, with `margin` cells more on every side than the border. Throws
/// E_UNEXPECTED before a grid is selected, and E_INVALIDARG for an envelope beyond the grid's 32-bit range of cells.
WorkingGridSize FitGridToEnvelope(SAIndexRecord& record, const Envelope& envelope, uint32_t margin);
/// Fits the working grid around the cells of the features, given by source and object ID in two lists of equal length;
/// the grid stays as it is where they have no cells or the lists differ.
WorkingGridSize FitGridToFeatures(SAIndexRecord& record, std::span<const int32_t> source_ids,
                                  std::span<const int32_t> oids, uint32_t margin);

std::vector<uint64_t> CellsToIds(const SAIndexRecord& record, std::span<const ChainCell> cells);
std::vector<ChainCell> IdsToCells(const SAIndexRecord& record, std::span<const uint64_t> ids);

enum class CellCorner { kUpperLeft = 0, kUpperRight = 1, kLowerLeft = 2, kLowerRight = 3 };
Vertex CellCornerPoint(const SAIndexRecord& record, uint64_t id, CellCorner corner);

/// Adds the cells that a barrier line passes through; false for a line of fewer than two points. Throws E_INVALIDARG
/// for a null line and E_UNEXPECTED before a grid is selected.
bool AddBarrierLine(SAIndexRecord& record, const Geometry* line);
/// Keeps a barrier polygon to cut out of polygons; false for a null one.
bool AddBarrierPolygon(SAIndexRecord& record, const Geometry* polygon);
/// The working-grid IDs of the barrier cells inside the inner frame.
std::vector<uint64_t> GetBarrierCellIds(const SAIndexRecord& record);
/// The polygon less every barrier polygon that it meets.
void SubtractBarrierPolygons(const SAIndexRecord& record, Ref<Geometry>& polygon);

}  // namespace kovu::sa
