#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/framework/units.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {

/// Where the time and the distance of a cost store are, and in what units: -1 for an attribute that the analysis
/// lacks. Files hold seconds and meters.
struct PathCostAttributes {
  int32_t time_attribute = -1;
  Units time_units = Units::kSeconds;
  int32_t distance_attribute = -1;
  Units distance_units = Units::kMeters;
};

/// The costs of one solved matrix, or of files that were read, as scripts hand them on. It shares its store with the
/// result that made it, and does not change it.
class GPRZPathCosts final : public Implements<Unknown, IGPRZPathCosts> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZPathCosts, L"GPRZPathCosts"};

  void Initialize(Ref<RZODCostMatrixResult> store, PathCostAttributes attributes, int32_t build_time);

  HRESULT get_NetworkBuildTime(int32_t* build_time) override;
  HRESULT ReadArrowFiles(std::wstring_view folder, const std::vector<std::wstring>& locations_files,
                         const std::vector<std::wstring>& costs_files, const std::vector<Ref<Table>>& filter) override;
  HRESULT WriteArrowFiles(std::wstring_view folder, std::wstring_view locations_file, std::wstring_view costs_file,
                          int64_t max_batch_size) override;

 private:
  Ref<RZODCostMatrixResult> store_;
  PathCostAttributes attributes_;
  std::optional<int32_t> build_time_;
};

/// The name with ".arrow" at its end, added when it lacks it (compared exactly).
std::wstring ArrowFileName(std::wstring_view name);

}  // namespace kovu
