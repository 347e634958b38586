#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cartography/drawing/page.h"

namespace kovu::carto::drawing {

/// Finds room for labels on a page, first come first served. No two labels overlap, and none leaves the page.
class LabelPlacer {
 public:
  explicit LabelPlacer(PageSize page);

  /// Labels cover a marker only when they have nowhere else to go.
  void AddMarker(const PageBox& box) { Mark(box, kMarker); }
  /// Labels never cover this.
  void Reserve(const PageBox& box) { Mark(box, kLabel); }

  /// Takes a place beside the anchor, `clearance` away from it; none when there is no room.
  std::optional<PageBox> Place(PagePoint anchor, PageSize size, double clearance);

 private:
  enum Use : uint8_t { kMarker = 1, kLabel = 2 };

  template <class Visit>
  void ForEachCell(const PageBox& box, Visit visit);
  void Mark(const PageBox& box, Use use);
  bool IsFree(const PageBox& box, uint8_t of_uses);

  int columns_;
  int rows_;
  /// What each square point of the page is used for.
  std::vector<uint8_t> cells_;
};

}  // namespace kovu::carto::drawing
