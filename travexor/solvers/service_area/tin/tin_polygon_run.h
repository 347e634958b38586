#pragma once

// The TIN path of classic service areas: which polygons are built on one surface, how far the search must go for
// them, and what is said about facilities whose polygons could not be built.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/polygons/ground_frame.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"
#include "travexor/solvers/service_area/tin/tin_polygon_writer.h"

namespace kovu::sa {

struct TinFacility {
  int32_t id = 0;  ///< The facility's object ID; the search's records carry it.
  std::wstring name;
  std::vector<double> breaks;  ///< Ascending.
};

/// The search of the classic path for the facilities at the given indexes: each goes as far as its own largest break
/// times `reach`, and none beyond `limit`, in impedance units. It throws when it fails.
using TinSearch =
    std::function<std::vector<ServiceAreaLineRecord>(std::span<const size_t> facilities, double limit, double reach)>;

struct TinPolygonRequest {
  bool overlap = true;
  bool merge = false;
  bool rings = false;
  /// In any order: the search of all facilities goes as far as the largest of them, or of a facility's own breaks.
  std::vector<double> default_breaks;
  /// In the order in which they are searched.
  std::vector<TinFacility> facilities;
  /// The builder's settings but its mode, rings, breaks, names and cost factor, which the run decides.
  TinPolygonSettings surface;
  /// The plane that the surface is built in: the records and the source shapes are taken into it, and the polygons
  /// back to the map, so that its triangles, its frame and the polygons' generalization are measured on the ground.
  /// Its distances are planar in units north, whatever `surface.geographic` says of the map.
  GroundFrame frame;
  /// The name of the polygons' class, and where to say which facility's polygons are being built; may be empty.
  std::wstring output_name;
  std::function<void(const std::wstring&)> progress;
  /// Advances the progressor by the given number of steps: where polygons may overlap, once each facility's are
  /// written; apart, once each facility's are drawn; merged, as they are built and once they are written (see
  /// `TinPolygonSettings::step`). May be empty.
  std::function<void(int64_t steps)> step;
  /// Told of an error that does not end the run: with overlapping polygons, that the search of a facility traversed no
  /// edge outside the excluded sources. It is said once; that facility and any later one like it get no polygons.
  std::function<void(HRESULT code, std::wstring_view text)> error;
};

/// A facility whose search ran out of network before its largest break.
struct ShortServiceArea {
  std::wstring facility;
  /// The largest cost that its search reached.
  double reached = 0;
  double largest_break = 0;
};

struct TinPolygonReport {
  /// Some facility's polygons are missing or fall short of its largest break.
  bool partial = false;
  /// The facilities whose polygons fall short of their largest break, for a warning each.
  std::vector<ShortServiceArea> short_of_breaks;
  /// How much farther than the breaks the search went: 1.2, or 1 where facilities have breaks of their own.
  double search_factor = 1;
};

/// Searches, builds the polygons and writes them into `polygons`. A facility whose polygons cannot be built gets no
/// rows, and `unbuilt` is told its name, for a warning; running out of memory, cancelling and writing errors end the
/// run. Where no edge was traversed, a run of one search for all facilities fails with E_FAIL and "No edges were
/// traversed."; with overlapping polygons that error is told to `request.error` and the next facility goes on.
TinPolygonReport RunTinPolygons(const TinPolygonRequest& request, const TinSearch& search, Table& polygons,
                                const std::function<void(const std::wstring& facility)>& unbuilt);

/// The builder's mode for the solver's settings; overlapping wins over merging.
TinPolygonMode ChooseTinPolygonMode(bool overlap, bool merge);

}  // namespace kovu::sa
