#pragma once

#include <span>
#include <vector>

#include "platform/geometry/tin_contours.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/tin_contours.h"

namespace kovu {

/// The feature class that a surface writes its contour lines into, in memory: it takes any field name, keeps each line
/// with its level, and gives them back in that order. Any write starts the reading again at the first line.
class TinInMemoryFeatureClass final : public Implements<Unknown, IContourFeatureClass, ITinInMemoryFeatureClass> {
 public:
  static constexpr ClassInfo kClass{CLSID_TinInMemoryFeatureClass, L"TinInMemoryFeatureClass"};

  /// The class has no field until the writer has added one; from then on every name is that field.
  HRESULT FindField(std::wstring_view name, int32_t* index) override;
  HRESULT AddField(std::wstring_view) override { return S_OK; }
  HRESULT SetValue(int32_t field, const Variant& value) override;
  HRESULT SetShape(Geometry* shape) override;

  /// Lines and levels pair by the order of writing; a line without its level, or the reverse, is not given out.
  HRESULT Next(Ref<Geometry>* line, double* value) override;

 private:
  static constexpr int32_t kValueField = 2;

  int32_t next_ = -1;
  bool looked_up_ = false;
  std::vector<Ref<Geometry>> lines_;
  std::vector<double> values_;
};

struct ContourLine {
  Ref<Geometry> line;
  double value = 0;
};

/// The contour lines of the surface at the levels, level after level, as the surface writes them into a
/// TinInMemoryFeatureClass; the same level comes back once for each separate line.
std::vector<ContourLine> ContourLines(const Tin& surface, std::span<const double> levels);

}  // namespace kovu
