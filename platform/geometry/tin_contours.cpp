/*
 * Settles the index of the level field before any contour is computed, so even an empty list of
 * levels leaves the field in place.
 */
#include "platform/geometry/tin_contours.h"

#include "platform/com/error.h"
#include "platform/geometry/geometry.h"

namespace kovu {

void WriteContours(const Tin& surface, std::span<const double> levels, IContourFeatureClass& features,
                   std::wstring_view value_field) {
  int32_t field = -1;
  Check(features.FindField(value_field, &field));
  if (field < 0) {
    // AddField gives no index back, so the name is looked up again.
    Check(features.AddField(value_field));
    Check(features.FindField(value_field, &field));
  }
  for (double level : levels) {
    for (const Tin::Contour& contour : surface.Contours(level)) {
      Check(features.SetValue(field, Variant(contour.value)));
      Check(features.SetShape(MakePolyline(contour.ring)));
    }
  }
}

}  // namespace kovu
