#pragma once

#include <gtest/gtest.h>

#include "platform/geometry/geometry.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/workspace.h"
#include "tests/support/program/program.h"

namespace kovu::test {

/// A project with the database "city.lms" and the template "city.xml" for it, but no network yet.
///
/// Five streets follow one another eastwards along the equator, each 0.001 degrees long. "Turns" holds turns of up to
/// two edges, and has one from the first street to the second. "Parks" is a class of polygons.
class SmallCity : public ::testing::Test {
 protected:
  static constexpr char kTemplate[] = R"(<NetworkDataset name="Streets_ND">
  <Sources>
    <EdgeSource name="Streets" connectivity="endpoints"/>
    <TurnSource name="Turns"/>
  </Sources>
  <Attributes>
    <Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost>
    <Restriction name="Banned" usage="PROHIBITED"><Constant source="Turns">true</Constant></Restriction>
  </Attributes>
</NetworkDataset>)";

  SmallCity() {
    CreateDatabase("city.lms");
    WriteFile(project_.path() / "city.xml", kTemplate);
  }

  static Ref<Geometry> Eastwards(int from, int to) {
    return MakePolyline({{from * 0.001, 0}, {to * 0.001, 0}}, SpatialReference::Wgs84());
  }

  /// Through `edges` streets, after passing over `skipped`.
  static void AddTurn(Table& turns, int skipped, int edges) {
    const Ref<Row> row = turns.CreateRow();
    row->SetShape(Eastwards(skipped, skipped + edges));
    row->Set(L"Edge1End", L"Y");
    for (int edge = 1; edge <= edges; ++edge) {
      const std::vector<Field> fields = TurnEdgeFields(edge);
      row->Set(fields[0].name, turns.GetWorkspace()->OpenTable(L"Streets")->ClassId());
      row->Set(fields[1].name, skipped + edge);
      row->Set(fields[2].name, 0.5);
    }
    row->Store();
  }

  void CreateDatabase(std::string_view name) const {
    const auto dataset = CreateWorkspace(project_ / name)->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
    const Field lines = MakeShapeField({GeometryType::kPolyline});
    const Ref<Table> streets = dataset->CreateTable({L"Streets", {lines}});
    for (int i = 0; i < 5; ++i) streets->Insert({{L"Shape", Eastwards(i, i + 1)}});

    std::vector<Field> fields = {lines, {L"Edge1End", FieldType::kString}};
    for (const int edge : {1, 2}) std::ranges::copy(TurnEdgeFields(edge), std::back_inserter(fields));
    AddTurn(*dataset->CreateTable({L"Turns", fields}), 0, 2);
    dataset->CreateTable({L"Parks", {MakeShapeField({GeometryType::kPolygon})}});
  }

  void CreateAndBuild() const {
    ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main");
    ASSERT_RUNS(project_, "BuildNetwork", "city.lms/main/Streets_ND");
  }

  ProjectFolder project_;
};

}  // namespace kovu::test
