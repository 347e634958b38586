#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"

namespace kovu {

class Table;

/// The time and distance between the locations of a solved cost matrix, written to and read from pairs of Arrow files:
/// a locations file and a costs file. A name without ".arrow" gets it.
struct IGPRZPathCosts : virtual IUnknown {
  static constexpr Iid<IGPRZPathCosts> kIid{"{B370F3A4-60A2-4588-B720-3F6226C825EA}"};

  /// The build time of the network that the costs were solved on, in seconds since 1970; S_FALSE when unknown.
  virtual HRESULT get_NetworkBuildTime(int32_t* build_time) = 0;
  /// Reads the pairs in order. With filter tables, which hold SourceID, SourceOID, PosAlong and SideOfEdge, only the
  /// locations that they list are kept. A failed read keeps what the object held.
  virtual HRESULT ReadArrowFiles(std::wstring_view folder, const std::vector<std::wstring>& locations_files,
                                 const std::vector<std::wstring>& costs_files,
                                 const std::vector<Ref<Table>>& filter) = 0;
  /// Creates the folder, one level deep, and replaces both files. A batch holds at most `max_batch_size` rows, but
  /// never splits the rows of one origin.
  virtual HRESULT WriteArrowFiles(std::wstring_view folder, std::wstring_view locations_file,
                                  std::wstring_view costs_file, int64_t max_batch_size) = 0;
};

}  // namespace kovu
