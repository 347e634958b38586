/*
 * Builds the parameter lists of three tools from tables of descriptors, so that each parameter is
 * one row. CreateParameters turns the rows into parameters in the order written, and the two
 * traffic tools put the same provider rows in front of their own. Position and name both identify
 * a parameter to its users, so inserting or moving a row changes the tool's interface. No keyword
 * domains are set here.
 */
#include "travexor/gptools/framework/parameter_tables.h"

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

// One row of a table. The views own no text, so they must point at literals or constants that
// outlive the row. The last two members may be left out, which leaves them empty.
struct GPRZParameterDescriptor {
  std::wstring_view name;
  std::wstring_view display_name;
  Ref<gp::DataType> type;
  gp::Usage usage;
  std::wstring_view alternate_name;
  // The name of another parameter in the same tool, not its display name.
  std::wstring_view dependency;
};
using Descriptors = std::vector<GPRZParameterDescriptor>;

gp::Parameter CreateParameterFromDescriptor(const GPRZParameterDescriptor& row) {
  gp::Parameter parameter{row.name, row.display_name, row.type, row.usage};
  parameter.alternate_name = row.alternate_name;
  // Without the test, a row that depends on nothing would get one dependency with a blank name.
  if (!row.dependency.empty()) parameter.dependencies = {row.dependency};
  return parameter;
}

gp::Parameters CreateParameters(const Descriptors& first, const Descriptors& more = {}) {
  std::vector<gp::Parameter> parameters;
  // Goes through pointers, so that neither table is copied. The rows of `first` keep the lowest
  // positions.
  for (const Descriptors* rows : {&first, &more}) {
    std::ranges::transform(*rows, std::back_inserter(parameters), CreateParameterFromDescriptor);
  }
  return parameters;
}

// Accepts either a workspace or a feature dataset inside one.
Ref<gp::DataType> OutputLocationType() { return gp::CompositeType({gp::WorkspaceType(), gp::FeatureDatasetType()}); }

// Shared by both traffic tools, where these take positions 0 to 3. A change here moves or alters
// the parameters of both.
Descriptors ProviderRows() {
  return {
      {L"provider", L"Provider", gp::StringType(), gp::kRequired, L"Provider"},
      {L"user_name", L"User Name", gp::StringType(), gp::kRequired, L"UserName"},
      {L"password", L"Password", gp::PasswordType(), gp::kRequired, L"Password"},
      {L"regions", L"Regions", gp::MultiValueType(gp::StringType()), gp::kRequired, L"Regions"},
  };
}

}  // namespace

// Eleven parameters: the provider's four, then seven from position 4 on. The time zone field
// depends on the boundaries layer, whose fields it names. The derived outputs stand at 8 and 9,
// before the optional certificate file at 10, which has no display name.
gp::Parameters UpdateTrafficIncidentsParameters() {
  return CreateParameters(
      ProviderRows(),
      {
          {L"incidents_feature_class_location", L"Incidents Feature Class Location", OutputLocationType(),
           gp::kRequired, L"IncidentsFeatureClassLocation"},
          {L"incidents_feature_class_name", L"Incidents Feature Class Name", gp::StringType(), gp::kRequired,
           L"IncidentsFeatureClassName"},
          {L"time_zone_boundaries", L"Time Zone Boundaries", gp::FeatureLayerType(), gp::kOptional,
           L"TimeZoneBoundariesFeatureLayer"},
          {L"time_zone_id_field", L"Time Zone ID Field", gp::FieldNameType(), gp::kOptional, L"TimeZoneIDFieldName",
           L"time_zone_boundaries"},
          {L"update_succeeded", L"Update Succeeded", gp::BooleanType(), gp::kDerived, L"UpdateSucceeded"},
          {L"traffic_incidents", L"Traffic Incidents", gp::FeatureLayerType(), gp::kDerived, L"TrafficIncidents"},
          {L"cert_file", L"", gp::FileType(), gp::kOptional, L"CertFile"},
      });
}

// Twelve parameters: the provider's four, then eight from position 4 on. The interval, the cutoff
// and the file age are whole minutes. The speed unit is a plain string without choices until a
// domain is added.
gp::Parameters UpdateTrafficDataParameters() {
  return CreateParameters(
      ProviderRows(),
      {
          {L"traffic_data_output_folder", L"Traffic Data Output Folder", gp::FolderType(), gp::kRequired,
           L"TrafficDataOutputFolder"},
          {L"expected_update_interval", L"Expected Update Interval in Minutes", gp::LongType(), gp::kRequired,
           L"ExpectedUpdateInterval"},
          {L"prediction_cutoff", L"Prediction Cutoff in Minutes", gp::LongType(), gp::kRequired, L"PredictionCutoff"},
          {L"compress_data", L"Compress Data", gp::BooleanType(), gp::kRequired, L"CompressData"},
          {L"maximum_file_age", L"Maximum File Age in Minutes", gp::LongType(), gp::kOptional, L"MaximumFileAge"},
          {L"speed_unit", L"Speed Unit", gp::StringType(), gp::kOptional, L"SpeedUnit"},
          {L"update_succeeded", L"Update Succeeded", gp::BooleanType(), gp::kDerived, L"UpdateSucceeded"},
          {L"cert_file", L"", gp::FileType(), gp::kOptional, L"CertFile"},
      });
}

// Five required inputs, then four derived outputs, in the order of the constants in
// copy_traversed; keep the two in step. These rows have no alternate names. The modified layer has
// the same type as the input layer, created from its class ID.
gp::Parameters CopyTraversedSourceFeaturesParameters() {
  return CreateParameters({
      {copy_traversed::kLayer, L"Input Network Analysis Layer", Create<gp::DataType>(CLSID_GPRZLayerType),
       gp::kRequired},
      {copy_traversed::kLocation, L"Output Location", OutputLocationType(), gp::kRequired},
      {copy_traversed::kEdgeName, L"Edge Feature Class Name", gp::StringType(), gp::kRequired},
      {copy_traversed::kJunctionName, L"Junction Feature Class Name", gp::StringType(), gp::kRequired},
      {copy_traversed::kTurnName, L"Turn Table Name", gp::StringType(), gp::kRequired},
      {copy_traversed::kEdges, L"Edge Features", gp::FeatureClassType(), gp::kDerived},
      {copy_traversed::kJunctions, L"Junction Features", gp::FeatureClassType(), gp::kDerived},
      {copy_traversed::kTurns, L"Turn Table", gp::TableType(), gp::kDerived},
      {copy_traversed::kOutputLayer, L"Modified Input Network Analysis Layer",
       Create<gp::DataType>(CLSID_GPRZLayerType), gp::kDerived},
  });
}

}  // namespace kovu
