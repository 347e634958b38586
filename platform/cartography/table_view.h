#pragma once

#include <vector>

#include "platform/cartography/layer.h"
#include "platform/framework/persist.h"
#include "platform/store/table.h"

namespace kovu::carto {

/// What a view has besides its definition when it is a member of a layer from a layer file.
struct ViewOptions {
  bool show_tips = true;
  bool use_symbol_levels = false;
  /// Among the layers of a map; a greater one lies higher.
  std::optional<double> position;
  /// These two are not saved.
  bool needs_redraw = false;
  bool in_background = false;
};

/// The rows of a table that pass a definition query, some of which may be selected. What feature layers and
/// standalone tables have in common.
class TableView : public Implements<Object, IPersistStream>, public Layer {
 public:
  ViewOptions& Options() { return options_; }

  /// Opens it when first asked. Throws when it is gone.
  Table& GetTable();
  /// Shows an open table from now on, and points the definition at it.
  void SetTable(Table& table);

  /// Ascending; empty when there is no selection.
  const std::vector<int64_t>& Selection() const { return Definition().selection; }
  void Select(std::vector<int64_t> ids);

  /// The rows that a tool works on: those that pass the definition query and, if any are selected, are selected.
  QueryFilter Filter() const;

  void Bind(DefinitionPtr definition) override;
  Ref<SpatialReference> GetSpatialReference() override { return GetTable().GetSpatialReference(); }
  Envelope Extent() override;

  /// The stream names the table and holds no rows.
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 protected:
  explicit TableView(const Guid& layer_class) : Layer(MakeDefinition(layer_class, {})) {}

  void Connect() override { GetTable(); }

 private:
  Ref<Table> table_;
  ViewOptions options_;
};

/// A table in a map. It is not drawn.
class StandaloneTable final : public TableView {
 public:
  static constexpr ClassInfo kClass{CLSID_StandaloneTable, L"StandaloneTable"};

  StandaloneTable() : TableView(CLSID_StandaloneTable) {}

 private:
  void DrawContent(Display&) override {}
};

/// Without a name it takes the table's alias.
Ref<StandaloneTable> MakeStandaloneTable(Table& table, std::wstring_view name = {});

}  // namespace kovu::carto
