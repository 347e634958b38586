#pragma once

#include <string>
#include <vector>

#include "platform/cartography/symbol.h"
#include "platform/framework/persist.h"

namespace kovu::carto {

/// One line of a legend. It is an object, so that several groups can list the same one.
struct LegendClass final : Object {
  explicit LegendClass(std::wstring_view text = {}) : label(text) {}

  std::wstring label;
  std::wstring description;
  Symbol symbol;
};

class LegendGroup final : public Implements<Object, IPersistStream> {
 public:
  static constexpr ClassInfo kClass{Guid("{167C5EA2-AF20-11D1-8817-080009EC732A}"), L"LegendGroup"};

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

  std::vector<Ref<LegendClass>> classes;
};

}  // namespace kovu::carto
