/*
 * Converts the turn table in batches: the edges that a batch names are read into a cache, then
 * each row becomes one turn feature or one entry in the log of unconverted turns. For each row the
 * converter finds at which end the two edges meet, from their shapes if these settle it and
 * otherwise from node numbers, and from that builds the turn's line and its edge references. Run
 * sets up the fields that the other methods share, so it must come first. A row that does not fit
 * is logged and passed over, while other errors end the conversion.
 */
#include <algorithm>
#include <map>
#include <optional>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/turn_class.h"
#include "platform/store/edit_scope.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/helpers/network_dataset_utilities.h"
#include "travexor/netdata/turns/messages.h"
#include "travexor/netdata/turns/turn_edges.h"
#include "travexor/netdata/turns/unresolved_turns.h"

// The conversion of a legacy turn table, whose rows name a junction and two edges by number, into turn features.
namespace kovu {
namespace {

/// Turn rows are converted in batches of this many, so that the cache of their edges stays small.
constexpr size_t kRowsPerBatch = 100000;
/// Edge features are read by lists of at most this many object IDs.
constexpr size_t kEdgesPerRequest = 1000;
/// The positions on the edges at which a converted turn refers to them, near the junction.
constexpr double kNearStart = 0.25;
constexpr double kNearEnd = 0.75;

// The node numbers stay -1 unless the reference lines have both node fields and Run looked for
// them; ResolveByNodes takes -1 as unknown.
struct CachedEdge {
  int32_t from_node = -1;
  int32_t to_node = -1;
  /// Empty when there is no such feature.
  std::vector<Vertex> line;
};

/// How a turn passes its two edges: by which end of each it meets the junction.
struct TurnEnds {
  // False when the turn reaches the junction at the first edge's start, true when at its end.
  bool first_by_end = false;
  // False when the turn leaves the junction from the second edge's start, true when from its end.
  bool second_from_end = false;
};

/// A turn that cannot be converted, and why.
struct Unconvertible {
  ResourceString reason;
};

// Compares exactly, without a tolerance: ends that differ in the last digit do not meet. Heights
// are left out.
bool SamePointXY(const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y; }

/// The stretch of a line between two fractions of its length, from the first to the second.
std::vector<Vertex> Stretch(std::span<const Vertex> line, double from, double to) {
  // Fractions in falling order ask for the stretch backwards. It is cut in rising order and turned
  // round at the end: on a line from (0,0) to (100,0), 0.25 to 0 gives (0,0), (25,0) and then
  // (25,0), (0,0).
  const bool reversed = from > to;
  if (reversed) std::swap(from, to);
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i) total += Distance(line[i - 1], line[i]);
  const auto point_at = [&](const Vertex& a, const Vertex& b, double t) {
    // Z and M are interpolated only when both vertices have them; otherwise the segment's first
    // vertex gives the value, even if it is none.
    const auto mix = [t](double p, double q) { return std::isfinite(p) && std::isfinite(q) ? p + t * (q - p) : p; };
    return Vertex{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), mix(a.z, b.z), mix(a.m, b.m)};
  };
  std::vector<Vertex> stretch;
  double start = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const double length = Distance(line[i - 1], line[i]);
    const double end = start + length;
    const double lower = from * total;
    const double upper = to * total;
    // A segment that only touches the stretch at a vertex would repeat that vertex.
    if (length > 0 && end > lower && start < upper) {
      // Only the first segment used adds its own start, as later ones begin where the last ended.
      // With segments of 60 and 40 and a stretch from 0.75 to 1, the first is passed over and the
      // second begins at (75 - 60) / 40 = 0.375 of its length. A line without length yields an
      // empty stretch.
      if (stretch.empty()) stretch.push_back(point_at(line[i - 1], line[i], std::max(0.0, (lower - start) / length)));
      stretch.push_back(point_at(line[i - 1], line[i], std::min(1.0, (upper - start) / length)));
    }
    start = end;
  }
  if (reversed) std::ranges::reverse(stretch);
  return stretch;
}

class TurnTableConverter {
 public:
  // Keeps a reference to the job, which must therefore outlive the converter.
  explicit TurnTableConverter(const TurnTableConversion& job) : job_(job), reader_(*job.turns) {}

  void Run(const TurnTableFields& roles) {
    roles_ = roles;
    const Ref<Workspace> output_workspace = job_.turns->GetWorkspace();
    records_ = output_workspace && output_workspace->Kind() == WorkspaceKind::kFolder;
    // The table counts edges from 1. In a folder workspace the object ID is one less, so edge 7 is
    // feature 6; elsewhere edge 7 is feature 7.
    offset_ = records_ ? -1 : 0;
    class_id_ = job_.reference_lines->ClassId();
    shape_has_z_ = job_.turns->GetGeometryDef()->has_z;
    // Node fields on the lines are looked up only when there is no table of nodes and the strict
    // form of turn table is asked for. Otherwise the indexes stay -1, and so do the cached node
    // numbers.
    if (!job_.reference_nodes && !job_.accept_all_variants) {
      from_node_field_ = job_.reference_lines->FindField(L"FNODE_");
      to_node_field_ = job_.reference_lines->FindField(L"TNODE_");
    }
    PlanCopies();

    const QueryFilter filter = job_.filter ? *job_.filter : QueryFilter{};
    const std::vector<int64_t> ids = job_.turn_table->SelectIds(filter);
    DetachedProgressor progress(job_.track_cancel);
    progress->Start(static_cast<int64_t>(ids.size()));
    UnresolvedTurnLog unconverted(job_.turn_table->Name(), job_.messages, Severity::kWarning,
                                  Message::TurnsNotImportedFile);
    LoadOnlyScope load(*job_.turns);
    // The last batch may be short: 250000 rows make batches of 100000, 100000 and 50000.
    for (size_t first = 0; first < ids.size(); first += kRowsPerBatch) {
      const std::vector<int64_t> batch(ids.begin() + first, ids.begin() + std::min(ids.size(), first + kRowsPerBatch));
      FillEdgeCache(batch);
      for (const Row& row : job_.turn_table->GetRows(batch)) {
        ThrowIfCancelled(job_.track_cancel);
        Convert(row, unconverted);
        progress->Step();
        if (++read_ % 10 == 0) progress->SetMessage(Message::ProcessingTurns(read_, ids.size()));
      }
      // Convert holds references into this cache, so it is emptied only between batches.
      edges_.clear();
    }
    // Reached only when all batches went through; an error or a cancel leaves the loop before it.
    load.Finish();
  }

 private:
  // Pairs the source and target names by position, up to the end of the shorter list, and keeps
  // field indexes for Insert. Pairs with a name that is not found are dropped without a message.
  void PlanCopies() {
    if (!job_.attributes.source_names || !job_.attributes.target_names) return;
    const StringArray& sources = *job_.attributes.source_names;
    const StringArray& targets = *job_.attributes.target_names;
    for (size_t i = 0; i < targets.size() && i < sources.size(); ++i) {
      const int target = job_.turns->FindField(targets[i]);
      const int source = job_.turn_table->FindField(sources[i]);
      if (target < 0 || source < 0) continue;
      // A column named like one of the turn's own fields, such as "Edge1FID" or "ObjectID", got no field of its own,
      // and must not overwrite what the conversion writes there.
      if (IsOwnTurnField((*job_.turns->GetFields())[target])) {
        if (job_.messages) job_.messages->Add(gp::Warning(gp::msg::kTurnFieldSkipped, sources[i]));
        continue;
      }
      copies_.push_back({source, target});
    }
  }

  // Edge numbers count from 1 up to and including the maximum of the turn class, and names are
  // compared without regard to case.
  bool IsOwnTurnField(const Field& field) const {
    if (field.type == FieldType::kOid || field.type == FieldType::kGeometry || EqualsNoCase(field.name, L"Edge1End")) {
      return true;
    }
    for (int32_t edge = 1; edge <= reader_.MaximumEdges(); ++edge) {
      for (const Field& own : TurnEdgeFields(edge)) {
        if (EqualsNoCase(own.name, field.name)) return true;
      }
    }
    return false;
  }

  void FillEdgeCache(const std::vector<int64_t>& batch) {
    for (const Row& row : job_.turn_table->GetRows(batch)) {
      ThrowIfCancelled(job_.track_cancel);
      // Every edge gets an entry before any feature is read. An edge used by many turns is stored
      // once, and one that has no feature keeps an empty line, which Edge later refuses.
      edges_.try_emplace(NumberIn(row, roles_.from_edge) + offset_);
      edges_.try_emplace(NumberIn(row, roles_.to_edge) + offset_);
    }
    std::vector<int64_t> wanted;
    for (const auto& [id, edge] : edges_) wanted.push_back(id);
    // With 2500 edges the requests are for 1000, 1000 and 500.
    for (size_t first = 0; first < wanted.size(); first += kEdgesPerRequest) {
      const auto last = wanted.begin() + static_cast<ptrdiff_t>(std::min(wanted.size(), first + kEdgesPerRequest));
      for (const Row& line : job_.reference_lines->GetRows({wanted.begin() + static_cast<ptrdiff_t>(first), last})) {
        ThrowIfCancelled(job_.track_cancel);
        CachedEdge& edge = edges_.at(line.Id32());
        if (const Ref<Geometry> shape = line.Shape(); shape && shape->PartCount() > 0) {
          const std::span<const Vertex> vertices = shape->Vertices();
          edge.line.assign(vertices.begin(), vertices.end());
        }
        if (from_node_field_ >= 0 && to_node_field_ >= 0) {
          edge.from_node = line.Int(from_node_field_, -1);
          edge.to_node = line.Int(to_node_field_, -1);
        }
      }
    }
  }

  void Convert(const Row& row, UnresolvedTurnLog& unconverted) {
    // The numbers are read outside the try block, and the handler takes only Unconvertible, so a
    // value that is no number ends the whole conversion instead of being logged.
    const int32_t node = NumberIn(row, roles_.node);
    const int32_t first = NumberIn(row, roles_.from_edge) + offset_;
    const int32_t second = NumberIn(row, roles_.to_edge) + offset_;
    try {
      const CachedEdge& one = Edge(first);
      const CachedEdge& two = Edge(second);
      const TurnEnds ends = Resolve(one, two, first, second, node);
      Insert(row, first, second, ends, one, two);
    } catch (const Unconvertible& failure) {
      unconverted.Report(row.Id(), failure.reason);
    }
  }

  /// A table may hold its numbers as texts, and one that is no number stops the conversion: the row is named.
  int32_t NumberIn(const Row& row, int field) const {
    // Throws again with the same code, so that callers can still tell the kinds of error apart,
    // and puts the table, row and field before the description.
    try {
      return row.Int(field);
    } catch (const HrException& error) {
      throw HrException(error.Code(), Format(L"Row {} of \"{}\", field {}: {}", row.Id(), job_.turn_table->Name(),
                                             (*job_.turn_table->GetFields())[field].name, error.GetErrorDescription()));
    }
  }

  // The reference stays valid until the cache is cleared. At least two vertices are required,
  // since Resolve compares the first with the last and TurnLine needs a length to cut.
  const CachedEdge& Edge(int32_t id) const {
    const auto edge = edges_.find(id);
    if (edge == edges_.end() || edge->second.line.size() < 2) throw Unconvertible{Message::InvalidTurnEdge};
    return edge->second;
  }

  // Tries the shapes first, and then the node number in the row is not looked at. Lines
  // (0,0)-(10,0) and (10,0)-(10,5) share only the end of the first and the start of the second,
  // which gives {true, false}.
  TurnEnds Resolve(const CachedEdge& one, const CachedEdge& two, int32_t first, int32_t second, int32_t node) const {
    const Vertex& f1 = one.line.front();
    const Vertex& t1 = one.line.back();
    const Vertex& f2 = two.line.front();
    const Vertex& t2 = two.line.back();
    const bool closed = SamePointXY(f1, t1) || SamePointXY(f2, t2);
    // Shapes cannot settle a closed edge or a turn back onto the same edge. Two edges that join
    // the same two points match at both ends, pass all the tests below and also need the node
    // numbers.
    if (!closed && first != second) {
      if (SamePointXY(f1, f2) && !SamePointXY(t1, t2)) return {false, false};
      if (SamePointXY(f1, t2) && !SamePointXY(t1, f2)) return {false, true};
      if (SamePointXY(t1, f2) && !SamePointXY(f1, t2)) return {true, false};
      if (SamePointXY(t1, t2) && !SamePointXY(f1, f2)) return {true, true};
      if (!SamePointXY(f1, f2) && !SamePointXY(f1, t2) && !SamePointXY(t1, f2) && !SamePointXY(t1, t2)) {
        throw Unconvertible{Message::TurnEdgesNotConnected};
      }
    }
    return job_.reference_nodes ? ResolveByNodesTable(first, second, node) : ResolveByNodes(one, two, node);
  }

  TurnEnds ResolveByNodes(const CachedEdge& one, const CachedEdge& two, int32_t node) const {
    if (one.from_node < 0 || one.to_node < 0 || two.from_node < 0 || two.to_node < 0) {
      throw Unconvertible{Message::TurnJunctionUnknown};
    }
    return Ends({one.from_node, one.to_node}, {two.from_node, two.to_node}, node);
  }

  TurnEnds ResolveByNodesTable(int32_t first, int32_t second, int32_t node) const {
    const auto nodes_of = [&](int32_t edge) {
      // Rows of the nodes table count from 0 in both cases: edge 7 of the turn table is already 6
      // in a folder and is still 7 elsewhere, and both read row 6.
      const Ref<Row> row = job_.reference_nodes->GetRow(records_ ? edge : edge - 1);
      return std::pair(row->Int(1), row->Int(2));
    };
    const std::pair one = nodes_of(first);
    return Ends(one, first == second ? one : nodes_of(second), node);
  }

  static TurnEnds Ends(std::pair<int32_t, int32_t> one, std::pair<int32_t, int32_t> two, int32_t node) {
    // An edge that begins and ends at one node would match at either end, so it is refused before
    // the comparisons. With edges 3-8 and 8-5 and node 8, the result is true for the first and
    // false for the second.
    if (one.first == one.second || two.first == two.second) throw Unconvertible{Message::TurnOnClosedEdge};
    TurnEnds ends;
    if (one.first == node) {
      ends.first_by_end = false;
    } else if (one.second == node) {
      ends.first_by_end = true;
    } else {
      throw Unconvertible{Message::InvalidTurnJunction};
    }
    if (two.first == node) {
      ends.second_from_end = false;
    } else if (two.second == node) {
      ends.second_from_end = true;
    } else {
      throw Unconvertible{Message::InvalidTurnJunction};
    }
    return ends;
  }

  /// Towards the junction along the first edge, then away from it along the second.
  Ref<Geometry> TurnLine(const CachedEdge& one, const CachedEdge& two, bool same_edge, const TurnEnds& ends) const {
    // The line always ends at the junction: the last quarter of the edge runs forwards, the first
    // quarter backwards.
    std::vector<Vertex> line = ends.first_by_end ? Stretch(one.line, kNearEnd, 1) : Stretch(one.line, kNearStart, 0);
    std::vector<Vertex> away;
    if (same_edge) {
      // A turn back onto the same edge retraces the approach, so its line ends where it began.
      away.assign(line.rbegin(), line.rend());
    } else {
      away = ends.second_from_end ? Stretch(two.line, 1, kNearEnd) : Stretch(two.line, 0, kNearStart);
    }
    // The first vertex of the second part is the junction, which already closes the first part, so
    // it is left out.
    line.insert(line.end(), away.begin() + (away.empty() ? 0 : 1), away.end());
    if (!shape_has_z_) {
      for (Vertex& vertex : line) vertex.z = kNoOrdinate;
    }
    return MakePolyline(line, job_.turns->GetSpatialReference());
  }

  void Insert(const Row& row, int32_t first, int32_t second, const TurnEnds& ends, const CachedEdge& one,
              const CachedEdge& two) {
    // One buffer serves all rows, and the reset keeps values of the previous turn from staying in
    // fields that this one does not set.
    if (!buffer_) buffer_ = job_.turns->CreateRowBuffer();
    buffer_->Reset();
    // The position lies on the quarter of the edge next to the junction: 0.75 when the edge meets
    // it by its end, 0.25 by its start. This agrees with where TurnLine cuts the edges.
    const TurnEdgeRef edges[] = {{class_id_, first, ends.first_by_end ? kNearEnd : kNearStart},
                                 {class_id_, second, ends.second_from_end ? kNearEnd : kNearStart}};
    reader_.Write(*buffer_, ends.first_by_end, edges);
    // Cannot overwrite what was written above, because PlanCopies left out the turn's own fields.
    for (const auto& [source, target] : copies_) buffer_->Set(target, row.Value(source));
    buffer_->SetShape(TurnLine(one, two, first == second, ends));
    job_.turns->Insert(*buffer_);
  }

  const TurnTableConversion& job_;
  TurnFeatureReader reader_;
  TurnTableFields roles_;
  bool records_ = false;
  int32_t offset_ = 0;
  int32_t class_id_ = 0;
  bool shape_has_z_ = false;
  int from_node_field_ = -1;
  int to_node_field_ = -1;
  std::vector<std::pair<int, int>> copies_;
  std::map<int64_t, CachedEdge> edges_;
  Ref<Row> buffer_;
  int64_t read_ = 0;
};

}  // namespace

HRESULT GPNetworkDatasetUtilities::ConvertTurnTable(const TurnTableConversion& conversion) {
  // The filter, the nodes table, the attribute lists and the messages may be missing; these three
  // may not.
  if (!conversion.turn_table || !conversion.reference_lines || !conversion.turns) return E_INVALIDARG;
  return Guard([&] {
    TurnTableFields roles;
    const Fields* fields = conversion.turn_table->GetFields().get();
    Check(conversion.accept_all_variants ? FindTurnTableFields(fields, &roles)
                                         : FindCoverageTurnTableFields(fields, &roles));
    // A lookup that succeeds can still find that the table lacks what a turn table needs, so the
    // flag is tested apart from the code.
    if (!roles.is_turn_table) {
      throw HrException(E_INVALIDARG, Format(L"\"{}\" is not a turn table.", conversion.turn_table->Name()));
    }
    TurnTableConverter(conversion).Run(roles);
  });
}

}  // namespace kovu
