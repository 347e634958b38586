/*
 * Resolves the key of a request to a table of the service's map. The map's entries are first split
 * into layers and standalone tables, so a standalone table does not count in the layer numbers.
 * The key is then tried as a layer number, as a layer name and as the name of a standalone table.
 */
#include "travexor/server/map_lookups.h"

#include <functional>
#include <vector>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/map.h"
#include "platform/cartography/table_view.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

/// The table that the layer shows; null for one that shows none, or whose data is gone.
Ref<Table> TableOf(carto::Layer& layer) {
  auto* view = dynamic_cast<carto::TableView*>(&layer);
  if (!view) return nullptr;
  try {
    return Ref<Table>(&view->GetTable());
  } catch (const HrException&) {
    return nullptr;
  }
}

bool IsStandaloneTable(const carto::Layer& layer) { return dynamic_cast<const carto::StandaloneTable*>(&layer); }

}  // namespace

Ref<Table> FindTableInMap(carto::Map& map, std::wstring_view key) {
  std::vector<Ref<carto::Layer>> layers;
  std::vector<Ref<carto::Layer>> tables;
  for (const std::wstring& name : map.LayerNames()) {
    if (Ref<carto::Layer> layer = map.FindLayer(name)) {
      (IsStandaloneTable(*layer) ? tables : layers).push_back(std::move(layer));
    }
  }
  // With three layers "2" takes the third; with two it is searched as a name, as is the number of
  // a layer without a table.
  if (const std::optional<int64_t> index = ParseInteger(key); index && *index >= 0 && *index < std::ssize(layers)) {
    if (Ref<Table> table = TableOf(*layers[static_cast<size_t>(*index)])) return table;
  }
  Ref<Table> found;
  std::function<bool(carto::Layer&)> visit = [&](carto::Layer& layer) {
    if (auto* group = dynamic_cast<carto::CompositeLayer*>(&layer)) {
      for (const Ref<carto::Layer>& member : group->Layers()) {
        if (visit(*member)) return true;
      }
      return false;
    }
    // A layer of the right name but without a table leaves `found` null, so the walk goes on to
    // later layers.
    if (EqualsNoCase(layer.Name(), key)) found = TableOf(layer);
    return static_cast<bool>(found);
  };
  for (const Ref<carto::Layer>& layer : layers) {
    if (visit(*layer)) return found;
  }
  for (const Ref<carto::Layer>& table : tables) {
    if (EqualsNoCase(table->Name(), key)) return TableOf(*table);
  }
  return nullptr;
}

}  // namespace kovu
