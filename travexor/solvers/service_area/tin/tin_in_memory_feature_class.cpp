/*
 * Stores contour lines and their levels in two parallel lists as the contour writer calls in, then
 * hands them back in pairs.
 */
#include "travexor/solvers/service_area/tin/tin_in_memory_feature_class.h"

#include <algorithm>
#include <utility>

#include "platform/geometry/geometry.h"

namespace kovu {

HRESULT TinInMemoryFeatureClass::FindField(std::wstring_view /*name*/, int32_t* index) {
  // Checked before the lookup is noted, so a call with a null pointer does not use up the one
  // answer of -1.
  if (!index) return E_POINTER;
  *index = std::exchange(looked_up_, true) ? kValueField : -1;
  return S_OK;
}

HRESULT TinInMemoryFeatureClass::SetValue(int32_t /*field*/, const Variant& value) {
  return Guard([&] {
    values_.push_back(value.ToDouble());
    next_ = 0;
  });
}

HRESULT TinInMemoryFeatureClass::SetShape(Geometry* shape) {
  return Guard([&] {
    lines_.emplace_back(shape);
    next_ = 0;
  });
}

HRESULT TinInMemoryFeatureClass::Next(Ref<Geometry>* line, double* value) {
  if (!line || !value) return E_POINTER;
  // The position is -1 until the first write, so reading an untouched class ends at once.
  if (next_ < 0 || static_cast<size_t>(next_) >= std::min(lines_.size(), values_.size())) return S_FALSE;
  *line = lines_[next_];
  *value = values_[next_];
  ++next_;
  return S_OK;
}

std::vector<ContourLine> ContourLines(const Tin& surface, std::span<const double> levels) {
  // The name of the field is the writer's to give; this class keeps the level whatever its name.
  constexpr std::wstring_view kValueFieldName = L"THISISAPOINTLESSFIELDNAME";
  const auto features = Make<TinInMemoryFeatureClass>();
  WriteContours(surface, levels, *features, kValueFieldName);
  std::vector<ContourLine> lines;
  ContourLine read;
  while (features->Next(&read.line, &read.value) == S_OK) {
    // A null line still holds its place in the list, so the levels after it stay paired with their
    // own lines; it is dropped only here.
    if (read.line) lines.push_back(read);
  }
  return lines;
}

}  // namespace kovu
