/*
 * Turns a list of fixes into a point table in memory and runs the snap-to-roads object over it.
 * SnapObject loads the points but does not solve, so a test can still set options, such as the
 * return of lines, before it calls Solve.
 */
#include "tests/travexor/snap/gps_track.h"

#include "platform/store/catalog.h"

namespace kovu::test {

Ref<Table> GpsTable(const std::vector<GpsFix>& fixes, const Ref<SpatialReference>& reference) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> table =
      workspace->CreateTable({.name = L"Track",
                              .fields = {MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = reference}),
                                         Field{.name = L"location_timestamp", .type = FieldType::kDate},
                                         Field{.name = L"horizontal_accuracy", .type = FieldType::kDouble},
                                         Field{.name = L"course", .type = FieldType::kDouble}}});
  const OleDate start = *OleDate::FromCivil({2026, 5, 4, 8, 0, 0, 0});
  for (const GpsFix& fix : fixes) {
    const Ref<Row> row = table->CreateRowBuffer();
    row->SetShape(MakePoint(fix.point, reference));
    // An OleDate counts days, so the seconds are divided by 86400: 43.2 s after the start adds
    // 0.0005. A fix without seconds leaves the field unset.
    if (fix.seconds) row->Set(L"location_timestamp", Variant(OleDate{start.days + *fix.seconds / 86400.0}));
    if (fix.accuracy) row->Set(L"horizontal_accuracy", Variant(*fix.accuracy));
    if (fix.course) row->Set(L"course", Variant(*fix.course));
    table->Insert(*row);
  }
  return table;
}

Ref<GPRZSnapToRoads> SnapObject(NetworkDataset& network, const std::vector<GpsFix>& fixes) {
  const auto snap = Make<GPRZSnapToRoads>();
  snap->Initialize(&network, nullptr);
  // The table takes the network's own spatial reference and, as a temporary, lives until this call
  // ends.
  snap->LoadPoints(kSnapInputPoints, GpsTable(fixes, network.GetSpatialReference()).get(), 2147483647);
  return snap;
}

Ref<GPRZSnapToRoadsResult> Solve(GPRZSnapToRoads& snap) {
  return As<GPRZSnapToRoadsResult>(Ref<IUnknown>(snap.SnapToRoadsSolve()));
}

}  // namespace kovu::test
