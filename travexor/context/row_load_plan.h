#pragma once

#include <optional>
#include <vector>

#include "travexor/context/row_loader.h"

namespace kovu {

/// Which fields of a source go into which fields of a target, worked out once before any row is read.
struct RowLoadPlan {
  struct Target {
    int field;
    /// For a source value that is null; only a field map gives one.
    Variant default_value;
  };

  struct Source {
    std::vector<Target> targets;
    /// It holds blank-separated numbers that are spread over numbered fields.
    bool is_quantity_list = false;
  };

  struct Remap {
    int source_field;
    int target_field;
    const FieldValueRemap* record;
  };

  /// It may take "SpecialtyName" out of the field map. The options must outlive it.
  RowLoadPlan(const Fields& source, const Fields& target, const RowLoadOptions& options);

  std::vector<Source> sources;   ///< By source field.
  std::vector<Target> unfilled;  ///< The targets that only get their default.
  std::vector<Remap> remaps;
  bool keeps_ids = false;
  /// Source fields; -1 where unused.
  int first_remap_field = -1;
  int second_remap_field = -1;
  int specialty_field = -1;
  int specialty_name_field = -1;
};

}  // namespace kovu
