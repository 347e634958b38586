#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/json_writer.h"
#include "platform/framework/property_set.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/solving/analysis.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/street_directions.h"
#include "travexor/server/server_properties.h"
#include "travexor/server/solver_params.h"

// What the tests of the server's answers share: the server's properties, rows as texts and a solve's directions.

namespace kovu::test {

/// Each street takes a minute and is 100 m long.
inline constexpr std::string_view kTwoBlocks = R"(
    A---B---C
    |   |   |
    D---E---F)";

/// The parameters of a request of one kind (`Base`), on a copy of the test's solver, whose return flags the test
/// answers.
template <class Base>
class Request : public Base {
 public:
  explicit Request(const IRZSolver& solver) : Base(CloneThroughStream(&solver)) {}

  bool all = true;
  bool geometries = true;
  std::wstring checksum;
  Ref<SpatialReference> output;

  HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) override { return Give(reference, output); }
  HRESULT get_Checksum(std::wstring* text) override { return Give(text, checksum); }
};

/// The server's properties, from their texts.
inline Ref<IRZServerProperties> ServerProperties(const std::map<std::wstring, std::wstring>& values = {}) {
  const auto set = Make<PropertySet>();
  for (const auto& [name, value] : values) set->SetProperty(name, Variant(value));
  const auto properties = Make<RZServerProperties>();
  Check(properties->Initialize(nullptr, set));
  return properties;
}

inline std::vector<std::wstring> FieldNames(const Table& table) {
  std::vector<std::wstring> names;
  for (const Field& field : *table.GetFields()) names.push_back(field.name);
  return names;
}

/// The rows as texts, with the ID first and the shape as its vertex count.
inline std::vector<std::vector<std::wstring>> RowValues(Table& table, const std::vector<std::wstring>& fields) {
  std::vector<std::vector<std::wstring>> rows;
  const Ref<Cursor> cursor = table.Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    std::vector<std::wstring>& values = rows.emplace_back(1, std::to_wstring(row->Id()));
    for (const std::wstring& field : fields) {
      const int index = row->FindField(field);
      if (index == row->GetFields().ShapeIndex()) {
        const Ref<Geometry> shape = row->Shape();
        values.push_back(shape ? std::to_wstring(shape->VertexCount()) : L"none");
      } else {
        values.push_back(row->Text(index));
      }
    }
  }
  return rows;
}

/// The directions of a solved context, as the server's solve writes them.
inline Ref<IRZDirectionsOutput> WriteDirections(IRZContext& context) {
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  Check(engine->CreateDirectionFeatureOutputs(workspace, {}, {}, &context, output));
  Check(engine->CreateDirectionsTextOutput(workspace, {}, &context, output));
  Check(output->putref_DirectionPointsJsonWriter(Make<JsonWriter>()));
  Check(output->putref_DirectionLinesJsonWriter(Make<JsonWriter>()));
  Check(output->putref_StreetDirectionsContainer(
      Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer)));
  Check(output->putref_CompactStreetDirectionsContainer(
      Create<IRZCompactStreetDirectionsContainer>(CLSID_RZCompactStreetDirectionsContainer)));
  Check(engine->GenerateContextDirections(nullptr, &context, nullptr, output, Make<Messages>()));
  return output;
}

}  // namespace kovu::test
