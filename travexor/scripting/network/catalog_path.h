#pragma once

#include <optional>
#include <string>

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/catalog_path.h"

namespace kovu {

/// One path that a scripting object hands back: of a dataset, a folder, or an Arrow table that it wrote.
class GPRZCatalogPath final : public Implements<Unknown, IGPRZCatalogPath, IGPRZArrowTableResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCatalogPath, L"GPRZCatalogPath", ErrorSource::kNone};

  HRESULT get_CatalogPath(std::optional<std::wstring>* path) override { return Give(path, path_); }
  HRESULT put_CatalogPath(std::wstring_view path) override { return Keep(path_, std::wstring(path)); }

 private:
  std::optional<std::wstring> path_;
};

/// A new catalog path object that holds the path.
Ref<IGPRZCatalogPath> MakeCatalogPath(std::wstring_view path);

}  // namespace kovu
