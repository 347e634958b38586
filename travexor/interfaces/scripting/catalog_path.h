#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ref.h"

namespace kovu {

/// The path of a dataset, folder or file that a scripting object hands back.
struct IGPRZCatalogPath : virtual IUnknown {
  static constexpr Iid<IGPRZCatalogPath> kIid{"{BBFB4118-12ED-42CC-A78D-AC948EC78642}"};

  /// Nothing while no path was set.
  virtual HRESULT get_CatalogPath(std::optional<std::wstring>* path) = 0;
  virtual HRESULT put_CatalogPath(std::wstring_view path) = 0;
};

/// The path of an Arrow table that an operation wrote.
struct IGPRZArrowTableResult : virtual IGPRZCatalogPath {
  static constexpr Iid<IGPRZArrowTableResult> kIid{"{E116E18A-867E-4703-B5BE-C5466B820580}"};
};

}  // namespace kovu
