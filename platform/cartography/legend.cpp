/*
 * Writes the classes of a legend group to an object stream and reads them back in the same order,
 * with each symbol carried as JSON text.
 */
#include "platform/cartography/legend.h"

#include "platform/cartography/definition_json.h"
#include "platform/framework/object_stream.h"

namespace kovu::carto {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

void LegendGroup::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.WriteCount(classes.size());
  for (const Ref<LegendClass>& entry : classes) {
    stream.Write(entry->label, entry->description, SymbolToJson(entry->symbol).ToString());
  }
}

void LegendGroup::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  classes.clear();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    // Each entry becomes a new object, so a class that two groups shared is two after loading.
    LegendClass& entry = *classes.emplace_back(Make<LegendClass>());
    stream.Read(entry.label, entry.description);
    entry.symbol = SymbolFromJson(Json::Parse(stream.Read<std::wstring>()));
  }
}

}  // namespace kovu::carto
