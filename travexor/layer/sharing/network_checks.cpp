/*
 * Runs a fixed list of checks on a network dataset and reports what stands in the way of sharing
 * it or using it well. CheckNetwork is the entry for both analyzers. It first rules out networks
 * that are in no database, then calls the checks one by one, each under its own Guard. The checks
 * share no state but the network and the message list, so none relies on an earlier one.
 */
#include "travexor/layer/sharing/network_checks.h"

#include <algorithm>

#include "platform/com/calls.h"
#include "platform/store/spatial_index.h"
#include "travexor/layer/sharing/codes.h"
#include "travexor/layer/sharing/messages.h"

namespace kovu::sharing {
namespace {

constexpr size_t kLongestFieldName = 31;

void CheckBuilt(const NetworkDataset& network, AnalyzerMessageList& messages) {
  // Skips reading the state when nobody asked for the result.
  if (!messages.IsCodeRequested(kUnbuilt)) return;
  // Starts as kEmpty, so if State throws, the network is reported as unbuilt rather than passed
  // over.
  NetworkState state = NetworkState::kEmpty;
  Guard([&] { state = network.State(); });
  if (state != NetworkState::kBuilt) messages.ReportMessage(kUnbuilt, Message::SharedUnbuilt);
}

void CheckSourcesExist(const NetworkDataset& network, AnalyzerMessageList& messages) {
  try {
    // The table is opened only to see whether that throws, and the result is dropped. The first
    // source that fails ends the loop, so there is at most one such report for a network.
    for (const NetworkSource& source : network.schema().sources) network.SourceTable(source.id);
  } catch (const HrException& error) {
    messages.ReportMessage(kInvalidNetwork, error.GetErrorDescription());
  }
}

void CheckVersions(const NetworkDataset& network, AnalyzerMessageList& messages) {
  if (!network.GetWorkspace()->IsDatabase()) messages.ReportMessage(kOldDatabase, Message::SharedOldDatabase);
  if (network.schema().schema_generation < kThirdSchemaGeneration) {
    messages.ReportMessage(kOldNetwork, Message::SharedOldNetwork);
  }
}

/// The sources, and the tables of directions and traffic. Some names may be empty.
std::vector<std::wstring> TableNamesOf(const NetworkSchema& network) {
  std::vector<std::wstring> names;
  for (const NetworkSource& source : network.sources) {
    names.push_back(source.name);
    // Skips only the landmarks; the name of the source is already in the list.
    if (!source.directions) continue;
    for (const LandmarkSource& landmarks : source.directions->landmarks) names.push_back(landmarks.table);
  }
  if (const auto& directions = network.directions) {
    names.insert(names.end(), {directions->signpost_class, directions->signpost_streets_table,
                               directions->road_splits_table, directions->name_details_table});
    names.insert(names.end(), directions->landmark_tables.begin(), directions->landmark_tables.end());
  }
  if (network.traffic) names.insert(names.end(), {network.traffic->join_table, network.traffic->profile_table});
  return names;
}

void CheckTables(const NetworkDataset& network, AnalyzerMessageList& messages) {
  // The tables are opened for these two codes alone, so one requested code is enough to go on.
  if (!messages.IsCodeRequested(kNoSpatialIndex) && !messages.IsCodeRequested(kLongFieldName)) return;
  for (const std::wstring& name : TableNamesOf(network.schema())) {
    // Empty names stand for tables that the network does not have, and a name that is not found is
    // passed over as well.
    const Ref<Table> table = name.empty() ? nullptr : network.GetWorkspace()->FindTable(name);
    if (!table) continue;
    // Only sources need a spatial index. The tables of directions and traffic reach just the field
    // name test below.
    if (network.schema().FindSource(name) && !HasSpatialIndex(*table)) {
      messages.ReportMessage(kNoSpatialIndex, Message::SharedNoSpatialIndex(name));
    }
    for (const Field& field : *table->GetFields()) {
      // A name of 31 characters passes and one of 32 is reported.
      if (field.name.size() <= kLongestFieldName) continue;
      messages.ReportMessage(kLongFieldName, Message::SharedLongFieldName(field.name, name));
    }
  }
}

/// Only a network of one edge source that connects at its end points, and not by height, can be dissolved; afterwards
/// that source is no longer the one to locate on.
void CheckDissolved(const NetworkDataset& network, AnalyzerMessageList& messages) {
  const NetworkSchema& schema = network.schema();
  if (schema.network_type != NetworkType::kDatabase || schema.elevation_model == ElevationModel::kZCoordinates) return;
  const auto is_edges = [](const NetworkSource& source) { return source.type == NetworkSourceType::kEdgeFeature; };
  // Exactly one edge source must exist, which also makes it valid to dereference the result of the
  // search below.
  if (std::ranges::count_if(schema.sources, is_edges) != 1) return;
  const NetworkSource& edges = *std::ranges::find_if(schema.sources, is_edges);
  // A source that is still searched by default shows that the network has not been dissolved.
  if (edges.edge_connectivity == EdgeConnectivity::kEndpoints && edges.IsSearchedByDefault()) {
    messages.ReportMessage(kNotDissolved, Message::SharedNotDissolved);
  }
}

void CheckAttribute(const NetworkAttribute& attribute, AnalyzerMessageList& messages) {
  for (const AttributeParameter& parameter : attribute.parameters) {
    // VT_ARRAY is a flag combined with the element type, so it is tested as a bit: an array of
    // strings is 8192 + 8 = 8200, which equality with VT_ARRAY would miss.
    if (!(parameter.type & VT_ARRAY)) continue;
    messages.ReportMessage(kArrayParameter, Message::SharedArrayParameter(attribute.name, parameter.name));
  }
  // The tests below are independent, so one attribute can give several findings, each with its own
  // code and the attribute's name.
  const auto report_if = [&](bool found, Code code, const ResourceString& text) {
    if (found) messages.ReportMessage(code, text(attribute.name));
  };
  const auto delays_turns = [](const EvaluatorAssignment& assigned) {
    return std::holds_alternative<TurnDelayEvaluator>(assigned.evaluator);
  };
  using Kind = UnsupportedEvaluator::Kind;
  report_if(attribute.HasUnsupportedEvaluator(), kUnsupportedEvaluator, Message::SharedUnsupportedEvaluator);
  report_if(attribute.HasUnsupportedEvaluator(Kind::kPublicTransit), kPublicTransit, Message::SharedPublicTransit);
  report_if(attribute.HasUnsupportedEvaluator(Kind::kScript), kScriptEvaluator, Message::SharedScript);
  report_if(attribute.UsesScriptLanguage(L"VBScript"), kVBScriptEvaluator, Message::SharedVBScript);
  report_if(std::ranges::any_of(attribute.evaluators, delays_turns), kTurnDelays, Message::SharedTurnDelays);
}

void CheckAttributes(const NetworkDataset& network, AnalyzerMessageList& messages) {
  bool has_length = false;
  bool has_time = false;
  for (const NetworkAttribute& attribute : network.schema().attributes) {
    // Must run for each attribute, so the loop cannot stop once a length and a time have been
    // found.
    CheckAttribute(attribute, messages);
    has_length |= IsLengthUnit(attribute.units);
    // Relies on the order of the units: kSeconds and whatever follows it count as time.
    has_time |= attribute.units >= Units::kSeconds;
  }
  // Judged after the loop, because one fitting attribute anywhere in the network is enough.
  if (!has_length) messages.ReportMessage(kNoLengthAttribute, Message::SharedNoLengthAttribute);
  if (!has_time) messages.ReportMessage(kNoTimeAttribute, Message::SharedNoTimeAttribute);
}

void CheckCoordinateSystem(const NetworkDataset& network, AnalyzerMessageList& messages) {
  if (network.GetSpatialReference()->IsUnknown()) messages.ReportMessage(kUnknownSystem, Message::SharedUnknownSystem);
}

void CheckTravelModes(const NetworkDataset& network, AnalyzerMessageList& messages) {
  if (network.schema().travel_modes.empty()) messages.ReportMessage(kNoTravelModes, Message::SharedNoTravelModes);
}

}  // namespace

void CheckNetwork(const NetworkDataset& network, AnalyzerMessageList& messages) {
  const NetworkType type = network.schema().network_type;
  // Ends the whole check, but only if the code is requested. Otherwise a shapefile network goes
  // through the checks below like any other.
  if (messages.IsCodeRequested(kNotInDatabase) && (type == NetworkType::kUnknown || type == NetworkType::kShapefile)) {
    return messages.ReportMessage(kNotInDatabase, Message::SharedNotInDatabase);
  }
  // The entries are function pointers of one type, so a new check must take the same two
  // parameters.
  for (const auto check : {CheckBuilt, CheckSourcesExist, CheckVersions, CheckTables, CheckDissolved, CheckAttributes,
                           CheckCoordinateSystem, CheckTravelModes}) {
    // The result is dropped, so a check that throws loses its remaining findings but does not keep
    // the next ones from running.
    Guard([&] { check(network, messages); });
  }
}

}  // namespace kovu::sharing
