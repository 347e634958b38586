/*
 * Wraps a path in a new catalog path object, throwing if storing it fails.
 */
#include "travexor/scripting/network/catalog_path.h"

namespace kovu {

Ref<IGPRZCatalogPath> MakeCatalogPath(std::wstring_view path) {
  auto object = Make<GPRZCatalogPath>();
  Check(object->put_CatalogPath(path));
  return object;
}

}  // namespace kovu
