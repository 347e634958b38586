#pragma once

#include <span>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/geometry/tin.h"

namespace kovu {

/// A feature class of lines with a field for their level, as WriteContours writes into it: it finds the field, or adds
/// it and finds it again, and then sets the value and the shape of one feature after the other.
struct IContourFeatureClass : virtual IUnknown {
  static constexpr Iid<IContourFeatureClass> kIid{"{F87A575D-CAA6-44D5-8A1B-A8EBC21B0ACB}"};

  /// -1 when the class has no field of that name.
  virtual HRESULT FindField(std::wstring_view name, int32_t* index) = 0;
  /// A field of doubles.
  virtual HRESULT AddField(std::wstring_view name) = 0;
  virtual HRESULT SetValue(int32_t field, const Variant& value) = 0;
  virtual HRESULT SetShape(Geometry* shape) = 0;
};

/// Writes the contours of the surface (Tin::Contours) at each level in turn into the feature class: one closed
/// polyline for each, with its level in the field of that name. Throws what the feature class refuses.
void WriteContours(const Tin& surface, std::span<const double> levels, IContourFeatureClass& features,
                   std::wstring_view value_field);

}  // namespace kovu
