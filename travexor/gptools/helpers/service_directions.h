#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/geoprocessing/gp_server.h"
#include "travexor/context/row_loader.h"
#include "travexor/interfaces/enums/solver_settings.h"

// Copying the directions of a routing service into a layer's "DirectionPoints" and "DirectionLines", with their ID
// fields keyed again to the layer's own rows.
namespace kovu {

class AnalysisMapLayer;
class Table;
class Workspace;

/// From the job's record sets (services of version 10.9 and later). `route_ids` maps the service's route ObjectIDs
/// to those of the routes already copied. Throws E_UNEXPECTED when the job has too few outputs for the layer's kind.
void CopyDirectionResultFromRecordSets(const std::vector<gp::JobOutput>& outputs, AnalysisMapLayer& layer,
                                       const ObjectIdMap& route_ids);
/// The same into two given classes, for a route (`kind` kRoute) or closest-facility solve.
void CopyDirectionResultFromRecordSets(const std::vector<gp::JobOutput>& outputs, SolverKind kind, Table& points,
                                       Table& lines, const ObjectIdMap& route_ids);

/// From a route data archive (older services); for a closest-facility layer the facility and incident IDs that an
/// older archive lacks are filled from the stops. Returns false when the archive already had them.
bool CopyDirectionResultToLocalFeatureClasses(const std::filesystem::path& archive, AnalysisMapLayer& layer,
                                              const ObjectIdMap& route_ids);

/// The same into two given classes, without the closest-facility repair.
void CopyDirectionResultToClasses(const std::filesystem::path& archive, Table& points, Table& lines,
                                  const ObjectIdMap& route_ids);

/// One field of the direction points whose value is the ObjectID of a service output's row, replaced by a field of
/// that row, such as "StopID" by the stop's "ORIG_FID".
struct ServiceRekey {
  std::wstring target_field;
  Table* output = nullptr;
  std::wstring source_field;
};
void RekeyFieldsFromServiceOutputs(Table& points, const std::vector<ServiceRekey>& rekeys);

/// Local route ObjectID -> "Sequence" -> "StopID", from the direction points of an archive.
using StopIdsByRouteAndSequence = std::map<int32_t, std::map<int32_t, int32_t>>;
StopIdsByRouteAndSequence CollectStopIdsByRouteAndSequence(Table& archive_points, const ObjectIdMap& route_ids);

/// Fills "FacilityID" and "IncidentID" of the points at stops from an archive that lacks them. False when there was
/// nothing to do: another kind than closest facility, or an archive that has both fields.
bool FillClosestFacilityDirectionPointIds(Workspace& archive, AnalysisMapLayer& layer, const ObjectIdMap& route_ids);

}  // namespace kovu
