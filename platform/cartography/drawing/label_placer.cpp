#include "platform/cartography/drawing/label_placer.h"

#include <algorithm>
#include <cmath>

namespace kovu::carto::drawing {
namespace {

/// The sides of an anchor in the order that map makers prefer them, upper right first.
constexpr PagePoint kSides[] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}};
/// Enough that rounding to cells does not put a label on its own marker.
constexpr double kGap = 2;

int CellIndex(double rounded, int count) {
  return rounded > 0 ? static_cast<int>(std::min<double>(rounded, count)) : 0;
}

}  // namespace

LabelPlacer::LabelPlacer(PageSize page)
    : columns_(static_cast<int>(page.width)), rows_(static_cast<int>(page.height)), cells_(columns_ * rows_) {}

template <class Visit>
void LabelPlacer::ForEachCell(const PageBox& box, Visit visit) {
  const int left = CellIndex(std::floor(box.left), columns_), right = CellIndex(std::ceil(box.right), columns_);
  const int top = CellIndex(std::floor(box.top), rows_), bottom = CellIndex(std::ceil(box.bottom), rows_);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) visit(cells_[row * columns_ + column]);
  }
}

void LabelPlacer::Mark(const PageBox& box, Use use) {
  ForEachCell(box, [&](uint8_t& cell) { cell |= use; });
}

bool LabelPlacer::IsFree(const PageBox& box, uint8_t of_uses) {
  if (!(box.left >= 0 && box.top >= 0 && box.right <= columns_ && box.bottom <= rows_)) return false;
  uint8_t uses = 0;
  ForEachCell(box, [&](uint8_t cell) { uses |= cell; });
  return (uses & of_uses) == 0;
}

std::optional<PageBox> LabelPlacer::Place(PagePoint anchor, PageSize size, double clearance) {
  for (const int avoided : {kLabel | kMarker, +kLabel}) {
    for (const PagePoint& side : kSides) {
      // At a corner the label tucks in from above or below, which keeps it close to a round marker.
      const double rise = side.x == 0 ? clearance + kGap + size.height / 2 : clearance / 2 + size.height / 4;
      const PagePoint center{anchor.x + side.x * (clearance + kGap + size.width / 2), anchor.y + side.y * rise};
      const PageBox box = PageBox::Around(center, size);
      if (!IsFree(box, static_cast<uint8_t>(avoided))) continue;
      Reserve(box);
      return box;
    }
  }
  return std::nullopt;
}

}  // namespace kovu::carto::drawing
