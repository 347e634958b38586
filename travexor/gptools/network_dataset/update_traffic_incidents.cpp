/*
 * Brings a provider's traffic incidents into a point feature class, and keeps the tool's
 * parameters consistent while they are edited. Location and name together give the path of the
 * class, which is both the target of the run and the derived output. UpdateParameters drops a
 * time-zone field that does not fit newly chosen zones and follows the provider, and
 * UpdateMessages reports what still does not fit. Execution settles provider, credentials and
 * zones before it touches the class. A class that the run itself created is deleted again if the
 * update fails.
 */
#include "travexor/gptools/network_dataset/update_traffic_incidents.h"

#include <ranges>

#include "platform/framework/text.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"
#include "travexor/gptools/framework/parameter_tables.h"
#include "travexor/gptools/network_dataset/traffic_tool_support.h"
#include "travexor/traffic/providers/traffic_values.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// The catalog path of the incidents feature class; empty until both its location and its name are given.
std::wstring IncidentsPath(const gp::Parameters& parameters, std::wstring_view location, std::wstring_view name) {
  const std::wstring place = parameters[location].IsEmpty() ? L"" : gp::CatalogPathOf(*parameters[location].value);
  const std::wstring base = parameters[name].Text();
  if (place.empty() || base.empty()) return {};
  return JoinCatalogPath(place, base);
}

/// Null when the location is not there or cannot be opened.
std::optional<CatalogItem> FindLocation(const gp::Parameter& location, gp::Environment& environment) {
  if (location.IsEmpty()) return std::nullopt;
  std::optional<CatalogItem> item;
  // A lookup that fails leaves the item empty, which UpdateMessages reports in the same way as a
  // location that is not there.
  Guard([&] { item = environment.FindData(gp::CatalogPathOf(*location.value)); });
  return item;
}

// Null when no zones are given or they cannot be opened. UpdateParameters then clears the field
// name, and UpdateMessages skips its check of the field. Execute decodes the zones by itself
// instead, so that a failure there ends the run.
Ref<Table> TimeZonesOf(const gp::Parameter& zones, gp::Environment& environment) {
  if (zones.IsEmpty()) return nullptr;
  Ref<Table> table;
  Guard([&] { table = gp::DecodeFeatureLayer(*zones.value, environment).table; });
  return table;
}

/// The vendors' incident fields, whose points are in WGS 84. In a feature dataset with a coordinate system of its own
/// the class takes that one, as every class made there does, and the points are projected into it as they are written.
std::vector<Field> IncidentFieldsAt(const std::wstring& path, std::vector<Field> fields) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  // A class outside a feature dataset keeps the coordinate system that came with the provider's
  // fields.
  if (parts.feature_dataset.empty()) return fields;
  const Ref<SpatialReference> shared =
      OpenWorkspace(parts.workspace)->OpenFeatureDataset(parts.feature_dataset)->GetSpatialReference();
  // A missing or unknown system gives nothing to project into, so the fields stay as they came.
  if (!shared || shared->IsUnknown()) return fields;
  for (Field& field : fields) {
    if (field.type == FieldType::kGeometry) field.geometry.spatial_reference = shared;
  }
  return fields;
}

/// The feature class that is there, or a new one with the provider's incident `fields`. The update replaces every
/// feature of a class that is there, so the class must be one of points and no source of a network.
Ref<Table> OpenOrCreateIncidents(const std::wstring& path, std::vector<Field> fields, gp::Environment& environment,
                                 bool& created) {
  created = false;
  if (const std::optional<CatalogItem> item = environment.FindData(path); item && item->dataset) {
    const Ref<Table> existing = OpenTable(path);
    if (existing->IsFeatureClass()) {
      RequireNoNetworkSource(*item->workspace, item->dataset->name);
      if (existing->ShapeType() != GeometryType::kPoint) {
        throw HrException(E_INVALIDARG, Format(L"\"{}\" is not a class of points, and its features would be replaced "
                                               L"by the incidents. Give the incidents another name.",
                                               path));
      }
      return existing;
    }
  }
  // The caller reads this only once the table has been returned. If CreateTable throws, the caller
  // has not yet entered the block that deletes a new class.
  created = true;
  return CreateTable(path, {.name = SplitCatalogPath(path).name, .fields = IncidentFieldsAt(path, std::move(fields))});
}

}  // namespace

gp::Parameters GPRZUpdateTrafficIncidents::ParameterInfo() const {
  gp::Parameters parameters = UpdateTrafficIncidentsParameters();
  OfferTrafficProviders(parameters[kProvider], Providers());
  parameters[kTimeZones].domain.geometry_types = {GeometryType::kPolygon};
  parameters[kTimeZoneField].domain.field_types = {FieldType::kString};
  parameters[kCertificate].domain.extensions = {L"pem"};
  return parameters;
}

void GPRZUpdateTrafficIncidents::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& zones = parameters[kTimeZones];
  gp::Parameter& field = parameters[kTimeZoneField];
  const bool zones_changed = zones.TakeAltered();
  if (zones_changed && !field.IsEmpty()) {
    const Ref<Table> table = TimeZonesOf(zones, environment);
    const int index = table ? table->FindField(field.Text()) : -1;
    // The test of the index has to come first: without a table the index is -1, and the right-hand
    // side would go through a null reference.
    if (index < 0 || (*table->GetFields())[index].type != FieldType::kString) field.Clear();
  }

  const TrafficProviderEntry* provider = FindTrafficProvider(Providers(), parameters[kProvider].Text());
  if (provider == nullptr) return;
  if (FollowTrafficProvider(*provider, parameters[kProvider], parameters[kUserName], parameters[kRegions]) &&
      !parameters[kPassword].altered) {
    parameters[kPassword].Clear();
  }
  // This stands outside the condition on the provider, so that a new location or name reaches the
  // derived output even when the provider stays the same.
  if (const std::wstring path = IncidentsPath(parameters, kLocation, kName); !path.empty()) {
    parameters[kIncidents].SetText(path);
  }
}

void GPRZUpdateTrafficIncidents::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& location = parameters[kLocation];
  if (!location.IsEmpty() && !location.HasError()) {
    const std::optional<CatalogItem> item = FindLocation(location, environment);
    // A folder gets the same error as a location that cannot be found; only a workspace of another
    // kind can take the class.
    if (!item || item->workspace->Kind() == WorkspaceKind::kFolder) location.SetError(msg::kWrongWorkspaceType);
  }
  gp::Parameter& field = parameters[kTimeZoneField];
  // The local times take the zones and their field together; the update would drop the one given alone.
  if (gp::Parameter& boundaries = parameters[kTimeZones]; boundaries.IsEmpty() != field.IsEmpty()) {
    // Exactly one of the two is empty here, and the error goes to that one: zones without a field
    // mark the field, a field without zones marks the zones. An error that is already there is
    // kept.
    gp::Parameter& missing = boundaries.IsEmpty() ? boundaries : field;
    if (!missing.HasError()) missing.SetError(msg::kValueNeeded);
  }
  const Ref<Table> zones = TimeZonesOf(parameters[kTimeZones], environment);
  if (!zones || field.IsEmpty()) return;
  const int index = zones->FindField(field.Text());
  if (index < 0) {
    // The message lists the fields that the zones do have, so that the user can pick one of them.
    field.SetError(msg::kFieldMissing, field.Text(),
                   Join(zones->GetFields()->List() | std::views::transform(&Field::name), L", "));
  } else if ((*zones->GetFields())[index].type != FieldType::kString) {
    field.SetError(msg::kFieldNotText);
  }
}

void GPRZUpdateTrafficIncidents::Execute(gp::Parameters& parameters, gp::Execution& run) {
  // The flag starts as false, so that each throw on the way leaves it so; it turns true as the
  // last step of the update.
  parameters[kUpdateSucceeded].Set(Variant(false));
  const std::wstring provider_name = parameters[kProvider].Text();
  if (provider_name.empty()) throw HrException(E_INVALIDARG, L"No traffic provider was given.");
  const TrafficProviderEntry& description =
      RequireTrafficProvider(Providers(), provider_name, run, msg::kTrafficIncidentsUpdateFailed);
  const TrafficCredentialTexts credentials =
      TrafficCredentialsOf(parameters[kUserName], parameters[kPassword], parameters[kCertificate]);

  // These two are filled together or not at all, so the updater gets either both the zones and
  // their field or neither.
  Ref<Table> zones;
  std::optional<std::wstring> zone_field;
  if (!parameters[kTimeZones].IsEmpty() && !parameters[kTimeZoneField].IsEmpty()) {
    zones = gp::DecodeFeatureLayer(*parameters[kTimeZones].value, run.environment).table;
    if (!zones) throw HrException(E_FAIL, L"The time-zone boundaries have no feature class.");
    zone_field = parameters[kTimeZoneField].Text();
  }
  const std::wstring path = IncidentsPath(parameters, kLocation, kName);
  RunTrafficUpdate(run, msg::kTrafficIncidentsUpdateFailed, [&] {
    const TrafficRegions regions = SelectTrafficRegions(description, parameters[kRegions].List());
    bool created = false;
    // The provider's fields are fetched even when the class is there already, because they are an
    // argument of the call. If that fails, no class has been created yet.
    const Ref<Table> incidents = OpenOrCreateIncidents(
        path, Get(Updater(), &ITrafficUpdater::GetIncidentFields, description.class_id), run.environment, created);
    try {
      Check(Updater().UpdateIncidents(description.class_id, traffic::CredentialsObjectOf(credentials),
                                      traffic::RegionObjectsOf(regions), zones, zone_field, incidents, &run.messages,
                                      &run.track_cancel));
    } catch (const HrException&) {
      // The flag keeps a class that was there before the run from being deleted with its features.
      if (created) incidents->Delete();  // a failed update leaves nothing behind
      throw;
    }
    parameters[kIncidents].SetText(path);
    parameters[kUpdateSucceeded].Set(Variant(true));
  });
}

}  // namespace kovu
