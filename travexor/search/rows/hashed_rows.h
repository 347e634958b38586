#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>

#include "travexor/search/rows/row.h"

namespace kovu::Detail {

/// Makes sparse rows and owns their memory, so it must outlive them.
class Hashed_row_creator {
 public:
  /// Its rows keep up to 16 values inside their map, and more in blocks of their own.
  static std::unique_ptr<Hashed_row_creator> Create(uint32_t attribute_count, std::pmr::memory_resource* upstream);

  virtual ~Hashed_row_creator() = default;
  virtual std::unique_ptr<Row> create_row(uint32_t expected_entries) = 0;
};

}  // namespace kovu::Detail
