/*
 * Translates between the edge features that turns refer to and the values of an ID field on the
 * edge classes, in either direction. The shared Execute gathers the turn tables and the edge
 * tables that have the field, checks its type, calls Prepare, and then runs Update within an edit
 * that is committed at the end. Each Update collects what the turns refer to in a cache, completes
 * the cache from the edge rows, and then goes through the turns again to write them, which avoids
 * a query for each turn.
 */
#include "travexor/gptools/network_dataset/alternate_id_tools.h"

#include <algorithm>

#include "platform/framework/track_cancel.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/helpers/workspace_edit_scope.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/turn_class_outputs.h"
#include "travexor/netdata/turns/alternate_id_caches.h"
#include "travexor/netdata/turns/messages.h"
#include "travexor/netdata/turns/turn_edges.h"
#include "travexor/netdata/turns/unresolved_turns.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// Edge rows are read by lists of at most this many object IDs.
constexpr size_t kIdsPerRequest = 1000;

/// Types whose values cannot name an edge.
constexpr FieldType kRefusedTypes[] = {FieldType::kDate,     FieldType::kDateOnly,
                                       FieldType::kTimeOnly, FieldType::kTimestampOffset,
                                       FieldType::kGeometry, FieldType::kBlob};

/// The field of the alternate ID of each edge that a turn of the class can have, from the first.
std::vector<int> AlternateIdFields(const Table& turns, int32_t maximum_edges) {
  std::vector<int> fields;
  // Edges are numbered from 1 in the field names but from 0 in the result: entry i is the field of
  // edge i + 1. The Update methods index it with the position of an edge in its turn.
  for (int32_t edge = 1; edge <= maximum_edges; ++edge) {
    const std::wstring name = AlternateIdFieldName(edge);
    const int field = turns.FindField(name);
    if (field < 0) throw gp::ToolError(msg::kTurnAlternateIdFieldMissing, name, turns.Name());
    fields.push_back(field);
  }
  return fields;
}

/// "<null>" for an ID that is empty or null.
std::wstring IdText(const Variant& alternate_id) {
  return IsAlternateId(alternate_id) ? alternate_id.ToString() : L"<null>";
}

/// Counts the rows that a run reads, for its progressor.
int64_t RowsOf(const std::vector<Ref<Table>>& tables) {
  int64_t rows = 0;
  for (const Ref<Table>& table : tables) rows += table->RowCount();
  return rows;
}

/// Reads a row of a pass: polls for a cancel, and moves the progressor on.
class RowPass {
 public:
  // The count must cover every call of Next in the whole run, over all tables and passes.
  RowPass(gp::Execution& run, int64_t rows) : run_(run), progress_(&run.track_cancel) { progress_->Start(rows); }

  void Next() {
    ThrowIfCancelled(&run_.track_cancel);
    progress_->Step();
  }

 private:
  gp::Execution& run_;
  DetachedProgressor progress_;
};

}  // namespace

gp::Parameters GPRZAlternateIdTool::ParameterInfo() const {
  return {
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType()},
      {kFieldName, Message::AlternateIdFieldName, gp::StringType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kDerived},
  };
}

void GPRZAlternateIdTool::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  ValidateIntoMessages(parameters, environment);
  gp::Parameter& input = parameters[kNetwork];
  // An empty input ends the check here, as does a network that cannot be described below; the
  // output then stays as it is.
  if (input.IsEmpty()) return;
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(input, environment, network))) return;
  if (network->network_type != NetworkType::kDatabase && network->network_type != NetworkType::kShapefile) {
    input.SetError(msg::kNetworkNotInDatabase);
  }
  // The derived output is the input network itself, passed on only while no parameter has an
  // error.
  if (update_values && !parameters.HasError()) parameters[kOutput].CopyValue(input);
}

void GPRZAlternateIdTool::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<NetworkDescription> description = RequireNetworkElement(parameters[kNetwork], run.environment);
  const std::wstring field_name = parameters[kFieldName].Text();
  Sources sources{.network = OpenNetworkDataset(description->catalog_path)};
  for (const NetworkSource& source : sources.network->schema().sources) {
    if (source.type == NetworkSourceType::kTurnFeature)
      sources.turns.push_back(sources.network->SourceTable(source.id));
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    const Ref<Table> edges = sources.network->SourceTable(source.id);
    // The object ID is the number that alternate IDs outlast: it names no alternate ID, wherever the table holds it.
    const int field = edges->FindField(field_name);
    // An edge class without the field is passed over; it is an error only if no edge class has it.
    if (field < 0 || field == edges->GetFields()->IdIndex()) continue;
    const Field& definition = (*edges->GetFields())[field];
    if (sources.edges.empty()) {
      // The first edge class with the field sets the type that the later ones must match. Its
      // whole definition is kept because Prepare makes the turn fields from it.
      sources.alternate_id = definition;
    } else if (definition.type != sources.alternate_id.type) {
      throw HrException(E_FAIL, Format(L"The field \"{}\" has another type in \"{}\" than in \"{}\".", field_name,
                                       edges->Name(), sources.edges.front().table->Name()));
    }
    sources.edges.push_back({edges, field});
  }
  NamingParameter(parameters[kFieldName], [&] {
    // This has to come before the type check: without an edge source no definition was stored.
    if (sources.edges.empty()) throw gp::ToolError(msg::kAlternateIdFieldMissing, field_name);
    if (std::ranges::count(kRefusedTypes, sources.alternate_id.type) > 0) {
      throw gp::ToolError(msg::kAlternateIdFieldWrongType, field_name);
    }
  });
  if (sources.turns.empty()) throw gp::ToolError(msg::kNoTurnSource);

  try {
    // Prepare runs before the edit begins, so fields that it adds are not undone when Update
    // fails. A later run finds them present and goes on.
    Prepare(sources, run);
    // The first turn table exists because the check above threw for an empty list; its workspace
    // is the one that is edited.
    WorkspaceEditScope edit(*sources.turns.front());
    Update(sources, run);
    edit.End();
  } catch (const HrException& failure) {
    // The edit scope has already been destroyed when this handler runs, so the uncommitted changes
    // are gone before a cancel is told apart from a failure.
    if (failure.Code() == E_ABORT) throw CancelledRun();
    throw;
  }
}

void GPRZUpdateByAlternateIDFields::Update(Sources& sources, gp::Execution& run) {
  int64_t edge_rows = 0;
  for (const EdgeSource& source : sources.edges) edge_rows += source.table->RowCount();
  // Turn rows are read twice, to collect and to write, and edge rows once: 100 turns and 500 edges
  // make 700 steps.
  RowPass pass(run, 2 * RowsOf(sources.turns) + edge_rows);

  VariantIDEdgeCache cache;
  for (const Ref<Table>& turns : sources.turns) {
    const TurnFeatureReader reader(*turns);
    const std::vector<int> alternate_ids = AlternateIdFields(*turns, reader.MaximumEdges());
    for (const Row& turn : turns->Search()) {
      pass.Next();
      const std::vector<TurnEdgeRef> edges = reader.EdgesOf(turn);
      // The class goes with the ID, since the same value may occur in more than one edge class.
      for (size_t i = 0; i < edges.size(); ++i) cache.Add(edges[i].class_id, turn.Value(alternate_ids[i]));
    }
  }

  for (const EdgeSource& source : sources.edges) {
    const int32_t class_id = source.table->ClassId();
    // The IDs wanted are values of an ordinary field, so the whole edge class is read, not a list
    // of object IDs.
    for (const Row& edge : source.table->Search()) {
      pass.Next();
      cache.Resolve(class_id, edge.Value(source.field), edge.Id32());
    }
  }

  UnresolvedTurnLog unresolved(L"UpdateByAltIDFields", &run.messages);
  for (const Ref<Table>& turns : sources.turns) {
    const TurnFeatureReader reader(*turns);
    const std::vector<int> alternate_ids = AlternateIdFields(*turns, reader.MaximumEdges());
    for (Row& turn : turns->Update()) {
      pass.Next();
      const std::vector<TurnEdgeRef> edges = reader.EdgesOf(turn);
      // A turn is updated whole or not at all. If the second of three edges is not found, the
      // first has been set in the row, the third is not tried, and the row is not stored. One
      // message is reported for that turn.
      const auto resolves = [&] {
        for (size_t i = 0; i < edges.size(); ++i) {
          const Variant& alternate_id = turn.Value(alternate_ids[i]);
          const int32_t feature = cache.FeatureOf(edges[i].class_id, alternate_id);
          if (feature == VariantIDEdgeCache::kUnresolved) {
            unresolved.Report(turn.Id(), Message::AltIdEdgeNotFound(edges[i].class_id, IdText(alternate_id)));
            return false;
          }
          turn.Set(reader.FeatureIdField(static_cast<int32_t>(i)), feature);
        }
        return true;
      };
      if (resolves()) turn.Store();
    }
  }
}

void GPRZPopulateAlternateIDFields::Prepare(Sources& sources, gp::Execution& run) {
  try {
    for (const Ref<Table>& turns : sources.turns) {
      const TurnFeatureReader reader(*turns);
      for (int32_t edge = 1; edge <= reader.MaximumEdges(); ++edge) {
        const std::wstring name = AlternateIdFieldName(edge);
        if (const int present = turns->FindField(name); present >= 0) {
          // A field left by an earlier run is used again if its type fits; any other type stops
          // the tool.
          if ((*turns->GetFields())[present].type == sources.alternate_id.type) continue;
          throw HrException(E_FAIL, Format(L"The field \"{}\" of \"{}\" is of another type than the alternate IDs.",
                                           name, turns->Name()));
        }
        Field field = sources.alternate_id;
        field.name = name;
        field.alias = name;
        field.required = false;
        // A turn may have fewer edges than the class allows: with 2 of 5, Update sets the first
        // two fields and leaves the other three.
        field.nullable = true;
        field.editable = true;
        field.default_value = {};
        turns->AddField(std::move(field));
        ThrowIfCancelled(&run.track_cancel);
      }
    }
  } catch (const HrException& failure) {
    // A cancel is no failure to add fields, so it gets no message; both are passed on to Execute.
    if (failure.Code() != E_ABORT) run.messages.Add(gp::Error(msg::kCannotAddAlternateIdFields));
    throw;
  }
}

void GPRZPopulateAlternateIDFields::Update(Sources& sources, gp::Execution& run) {
  // Only the two passes over the turns are counted. The edge rows in between poll for a cancel
  // without a step.
  RowPass pass(run, 2 * RowsOf(sources.turns));

  AltIDEdgeCache cache;
  for (const Ref<Table>& turns : sources.turns) {
    const TurnFeatureReader reader(*turns);
    for (const Row& turn : turns->Search()) {
      pass.Next();
      for (const TurnEdgeRef& edge : reader.EdgesOf(turn)) cache.Add(edge.class_id, edge.feature_id);
    }
  }

  for (const EdgeSource& source : sources.edges) {
    const int32_t class_id = source.table->ClassId();
    const std::vector<int32_t> features = cache.FeaturesOf(class_id);
    for (size_t first = 0; first < features.size(); first += kIdsPerRequest) {
      // With 2500 features the lists have 1000, 1000 and 500 IDs; the minimum keeps the last from
      // running past the end.
      const auto chunk = std::span(features).subspan(first, std::min(kIdsPerRequest, features.size() - first));
      for (const Row& edge : source.table->GetRows({chunk.begin(), chunk.end()})) {
        ThrowIfCancelled(&run.track_cancel);
        cache.Attach(class_id, edge.Id32(), edge.Value(source.field));
      }
    }
  }

  UnresolvedTurnLog unresolved(L"PopulateAltIDFields", &run.messages);
  for (const Ref<Table>& turns : sources.turns) {
    const TurnFeatureReader reader(*turns);
    const std::vector<int> alternate_ids = AlternateIdFields(*turns, reader.MaximumEdges());
    for (Row& turn : turns->Update()) {
      pass.Next();
      const std::vector<TurnEdgeRef> edges = reader.EdgesOf(turn);
      for (size_t i = 0; i < edges.size(); ++i) {
        // No entry means that the edge row was not found. The field then keeps its value, and the
        // loop goes on with the next edge.
        if (const Variant* alternate_id = cache.AlternateIdOf(edges[i].class_id, edges[i].feature_id)) {
          turn.Set(alternate_ids[i], *alternate_id);
        } else {
          unresolved.Report(turn.Id(), Message::TurnEdgeNotFound(edges[i].class_id, edges[i].feature_id));
        }
      }
      // Stored even when an edge was missing, unlike in the other tool, so the IDs found for the
      // remaining edges are kept.
      turn.Store();
    }
  }
}

}  // namespace kovu
