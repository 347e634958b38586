/*
 * Turns a finished OD cost-matrix solve into the answer for the client, and carries that answer
 * through binary streams and XML. FillFromContext copies the classes that the request asks for and
 * calls BuildODMatrix, which matches table rows to the solver's matrix by their location fields
 * and has FillCosts write each origin's costs within its own limits. The ID arrays, the reaches
 * and the matrix all go by a row's position in cursor order, so leaving out one row would shift
 * those after it. Load and Deserialize both call Reset first and set `matrix_` last, once its
 * sizes have been checked.
 */
#include "travexor/server/od_cost_matrix_results.h"

#include <algorithm>
#include <limits>

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/cursor.h"
#include "platform/store/errors.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;
constexpr SaveVersionTable kSaveVersions = {-1, -1, -1, -1, 0};
// Marks a cell that got no cost, such as a destination beyond the origin's cutoff or a row that
// the solved matrix does not know.
constexpr double kNoCost = -1.0;

/// How far one origin's costs reach.
struct OriginReach {
  int32_t index = -1;  ///< In the solver's matrix; -1 when it is not there.
  uint32_t target_count = 0;
  double cutoff = 0;
};

// The solver's matrix is looked up by location and not by object ID. Rows with equal values in
// these five fields therefore give equal keys and stand for the same origin or destination of the
// matrix.
LocationKey KeyOfRow(const Row& row) {
  const auto value = [&](std::wstring_view field) { return row.Value(field); };
  return {.SourceID = value(L"SourceID").ToInt32(),
          .SourceOID = value(L"SourceOID").ToInt32(),
          .PosAlong = value(L"PosAlong").ToDouble(),
          .SideOfEdge = static_cast<SideOfEdge>(value(L"SideOfEdge").ToInt32()),
          .CurbApproach = static_cast<CurbApproach>(value(L"CurbApproach").ToInt32())};
}

bool IsUnset(const Variant& value) { return !value.HasValue(); }

int32_t ObjectId32(const Row& row) {
  // Throws instead of cutting the ID down: 4294967297 would otherwise become 1 and name a
  // different row.
  if (!std::in_range<int32_t>(row.Id())) throw HrException(E_FAIL, L"An object ID does not fit 32 bits.");
  return static_cast<int32_t>(row.Id());
}

uint32_t RowCount32(Table& table) {
  const int64_t count = table.RowCount();
  // Also catches a negative count, which a plain cast would turn into a huge matrix size.
  if (!std::in_range<uint32_t>(count)) throw HrException(store_error::kIdTooLarge, L"Too many rows.");
  return static_cast<uint32_t>(count);
}

/// Writes each origin's costs, nearest destination first, up to its target count and cutoff. Answers the largest
/// cost of the first attribute that it wrote.
double FillCosts(ODMatrix& matrix, const RZODCostMatrixResult* result, const std::vector<OriginReach>& reaches,
                 const std::vector<std::vector<uint32_t>>& rows_of_destination) {
  // All cells start as kNoCost, so the loops below only write what was reached and can skip the
  // rest. The first factor is widened to size_t so that the product is not computed in 32 bits.
  matrix.costs.assign(static_cast<size_t>(matrix.origins) * matrix.destinations * matrix.attributes, kNoCost);
  double largest = 0;
  // Without a solved matrix the answer still has its full size, with kNoCost in every cell.
  if (!result) return largest;
  std::vector<uint32_t> reached;
  CostLists costs;
  // The row count and the cursor are two separate reads of the table. The smaller of the two keeps
  // the loop inside both the matrix and `reaches`.
  const uint32_t origin_count = std::min<uint32_t>(matrix.origins, static_cast<uint32_t>(reaches.size()));
  for (uint32_t o = 0; o < origin_count; ++o) {
    const OriginReach& reach = reaches[o];
    if (reach.index < 0) continue;
    result->GetRow(static_cast<uint32_t>(reach.index), reached, costs);
    uint32_t written = 0;
    for (size_t k = 0; k < reached.size() && written < reach.target_count; ++k) {
      // The first attribute alone decides the cutoff and the largest cost; the others are just
      // copied along.
      const double cost = costs.at(0).at(k);
      // Ending the loop, and not just skipping the entry, relies on GetRow giving the nearest
      // destinations first. With costs 4, 7 and 12 and a cutoff of 10, the first two are written
      // and 12 ends the row; a cost of exactly 10 would still be written.
      if (cost > reach.cutoff) break;
      largest = std::max(largest, cost);
      // One destination of the solver can stand for several table rows, and each row counts
      // towards the target. With a target count of 3 and two destinations of two rows each, both
      // rows of the nearer one and the first row of the other get costs.
      for (uint32_t d : rows_of_destination.at(reached[k])) {
        if (written == reach.target_count) break;
        // Bounded by both sizes: an attribute that the result has no list for keeps kNoCost.
        for (uint32_t a = 0; a < matrix.attributes && a < costs.size(); ++a) {
          matrix.costs[matrix.IndexOf(o, d, a)] = costs[a][k];
        }
        ++written;
      }
    }
  }
  return largest;
}

/// The largest total impedance of the lines; 0 without any.
double LargestTotal(Table& lines, std::wstring_view field) {
  const int index = lines.FindField(field);
  double largest = 0;
  // A table without the field counts as having no totals and is not an error.
  if (index < 0) return largest;
  const Ref<Cursor> cursor = lines.Search();
  for (Ref<Row> row = cursor->Next(); row; row = cursor->Next()) {
    // Rows whose value does not read as a number are passed over.
    if (const std::optional<double> value = row->Value(index).TryDouble()) largest = std::max(largest, *value);
  }
  return largest;
}

/// The attributes of the matrix: those of the solved result, else the impedance and then the accumulated ones.
std::vector<std::wstring> MatrixAttributeNames(const RZODCostMatrixResult* result, IRZSolverDefinition& definition,
                                               const std::wstring& impedance) {
  std::vector<std::wstring> names;
  // The solved result's own names come first because its cost lists are indexed in that order;
  // names taken from the solver's settings could label the wrong costs.
  if (result && result->IsSetUp()) return result->AttributeNames();
  if (const Ref<StringArray> accumulated = Get(&definition, &IRZSolverDefinition::get_AccumulateAttributeNames)) {
    names = accumulated->Items();
  }
  // Removes the impedance wherever it was listed, so that it appears once and in front. With
  // impedance "Minutes" and accumulated "Length" and "minutes", the names become "Minutes",
  // "Length".
  std::erase_if(names, [&](const std::wstring& name) { return EqualsNoCase(name, impedance); });
  names.insert(names.begin(), impedance);
  return names;
}

/// How far each origin's row reaches, by its own target count and cutoff where it has them, else the solver's; the
/// origins' object IDs go to `ids`. `solved` is none without a solved matrix.
std::vector<OriginReach> ReadOriginReaches(Table& origins, const RZODCostMatrixResult* solved,
                                           IRZODCostMatrixSolver& od_solver, const std::wstring& impedance,
                                           LongArray& ids) {
  const Variant default_count = Get(&od_solver, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount);
  const Variant default_cutoff = Get(&od_solver, &IRZODCostMatrixSolver::get_DefaultCutoff);
  // An unset default means no limit: 2147483647 destinations here, and the largest double for the
  // cutoff below.
  const uint32_t target_count =
      IsUnset(default_count) ? std::numeric_limits<int32_t>::max() : static_cast<uint32_t>(default_count.ToInt32());
  const double cutoff = IsUnset(default_cutoff) ? std::numeric_limits<double>::max() : default_cutoff.ToDouble();
  const int count_field = origins.FindField(L"TargetDestinationCount");
  // The cutoff field is named after the impedance, for example "Cutoff_Minutes". A table without
  // the field has a negative index and leaves all origins at the solver's default.
  const int cutoff_field = origins.FindField(L"Cutoff_" + impedance);
  std::vector<OriginReach> reaches;
  const Ref<Cursor> origin_rows = origins.Search();
  for (Ref<Row> row = origin_rows->Next(); row; row = origin_rows->Next()) {
    // Every row adds one ID and one reach, even when the solved matrix lacks it, so that entry 5
    // of both lists belongs to row 5 of the matrix.
    ids.push_back(ObjectId32(*row));
    OriginReach reach{
        .index = solved ? solved->GetOriginIndex(KeyOfRow(*row)) : -1, .target_count = target_count, .cutoff = cutoff};
    if (reach.index >= 0) {
      // A value on the row replaces the default, whether smaller or larger. With a default count
      // of 10, a row holding 3 reaches 3 destinations and a row with an empty field reaches 10.
      if (count_field >= 0 && !IsUnset(row->Value(count_field))) {
        reach.target_count = static_cast<uint32_t>(row->Value(count_field).ToInt32());
      }
      if (cutoff_field >= 0 && !IsUnset(row->Value(cutoff_field))) reach.cutoff = row->Value(cutoff_field).ToDouble();
    }
    reaches.push_back(reach);
  }
  return reaches;
}

/// The positions of the destination rows at each destination of the solved matrix; the rows' object IDs go to `ids`.
std::vector<std::vector<uint32_t>> DestinationRows(Table& destinations, const RZODCostMatrixResult* solved,
                                                   uint32_t destination_count, LongArray& ids) {
  // Indexed by the solver's destination and not by table row. If the rows at positions 0 and 2
  // both lie at destination 1, entry 1 holds 0 and 2.
  std::vector<std::vector<uint32_t>> rows_of_destination(solved ? solved->GetDestinationCount() : 0);
  const Ref<Cursor> destination_rows = destinations.Search();
  uint32_t position = 0;
  for (Ref<Row> row = destination_rows->Next(); row; row = destination_rows->Next(), ++position) {
    ids.push_back(ObjectId32(*row));
    const int32_t index = solved ? solved->GetDestinationIndex(KeyOfRow(*row)) : -1;
    // A row past the counted ones still gets its ID listed but no place in the matrix, since its
    // position would fall outside the cost array.
    if (index >= 0 && position < destination_count) rows_of_destination[static_cast<size_t>(index)].push_back(position);
  }
  return rows_of_destination;
}

}  // namespace

void RZServerODCostMatrixResults::FillFromContext(IRZContext& context, IUnknown* request) {
  // The switches are read through the request's interface, so any object that implements it will
  // do.
  const Ref<IRZServerODCostMatrixParams> returns = Require<IRZServerODCostMatrixParams>(request);
  const Ref<Table> lines = GetContextClassTable(context, L"ODLines");
  const Ref<Table> origins = GetContextClassTable(context, L"Origins");
  const Ref<Table> destinations = GetContextClassTable(context, L"Destinations");
  const Ref<Table> barriers = GetContextClassTable(context, L"Barriers");
  const Ref<Table> polygon_barriers = GetContextClassTable(context, L"PolygonBarriers");
  const Ref<Table> polyline_barriers = GetContextClassTable(context, L"PolylineBarriers");
  const Ref<SpatialReference> output = OutputSpatialReferenceOf(request);
  const auto flag = [&](HRESULT (IRZServerODCostMatrixParams::*getter)(bool*)) { return Get(returns, getter); };
  // A part that is not asked for leaves its member as it is, and Serialize writes no element for a
  // null one. Every copy is made with the request's output spatial reference.
  const auto copy_if = [&](HRESULT (IRZServerODCostMatrixParams::*getter)(bool*), Table& source, Ref<Table>& member) {
    if (flag(getter)) member = BuildResultRecordSet(source, output, Measures::kKeep, OmittedFields());
  };
  copy_if(&IRZServerODCostMatrixParams::get_ReturnOrigins, *origins, origins_);
  copy_if(&IRZServerODCostMatrixParams::get_ReturnDestinations, *destinations, destinations_);
  copy_if(&IRZServerODCostMatrixParams::get_ReturnBarriers, *barriers, barriers_);
  copy_if(&IRZServerODCostMatrixParams::get_ReturnPolylineBarriers, *polyline_barriers, polyline_barriers_);
  copy_if(&IRZServerODCostMatrixParams::get_ReturnPolygonBarriers, *polygon_barriers, polygon_barriers_);

  // Works on the context's own tables, so the matrix does not depend on whether the origins or
  // destinations were copied above.
  if (flag(&IRZServerODCostMatrixParams::get_ReturnODMatrix)) BuildODMatrix(context, *origins, *destinations);

  if (flag(&IRZServerODCostMatrixParams::get_ReturnODLines)) {
    // Only the lines take their measures from the request; the other classes are copied with
    // Measures::kKeep.
    od_lines_ = BuildResultRecordSet(*lines, output, LineMeasuresOf<IRZODCostMatrixSolver>(request), OmittedFields());
    if (od_lines_) {
      // The total is looked up in the copy that the client gets, under a name such as
      // "Total_Minutes".
      const std::wstring total = L"Total_" + ReadResultFieldRequest(request).impedance;
      GetPerformanceMetrics().SetImpedances({LargestTotal(*od_lines_, total)});
    }
  }

  // A negative code is a failed solve, which gets neither a task name nor an object count.
  if (SolveErrorCode() >= 0) {
    Check(put_MeteringTaskName(L"ODCostMatrix"));
    // Counts all pairs, whatever the cutoffs left out or the request asked to return: 3 origins
    // and 4 destinations make 12.
    Check(put_MeteringNumObjects(origins->RowCount() * destinations->RowCount()));
  }
}

void RZServerODCostMatrixResults::BuildODMatrix(IRZContext& context, Table& origins, Table& destinations) {
  // Taken before the solver and the tables are read, so the logged time covers the whole build.
  const int64_t start = PerformanceMetrics::Now();
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  const Ref<IRZODCostMatrixSolver> od_solver = Require<IRZODCostMatrixSolver>(solver);
  const Ref<IRZSolverDefinition> definition = Require<IRZSolverDefinition>(solver);
  const Ref<RZODCostMatrixResult> result = As<RZODCostMatrixResult>(Get(&context, &IRZContext::get_Result));
  const std::wstring impedance = Get(definition, &IRZSolverDefinition::get_ImpedanceAttributeName);
  const std::vector<std::wstring> names = MatrixAttributeNames(result.get(), *definition, impedance);
  attribute_names_ = Make<StringArray>(names);
  // A result that is not set up is treated like none at all: the names come from the solver's
  // settings, and the matrix keeps its size but holds no costs.
  const RZODCostMatrixResult* solved = result && result->IsSetUp() ? result.get() : nullptr;

  ODMatrix matrix{.origins = RowCount32(origins),
                  .destinations = RowCount32(destinations),
                  .attributes = static_cast<uint32_t>(names.size())};
  // The list is created before the call because ReadOriginReaches appends to it while it walks the
  // rows; the destination IDs work the same way.
  origin_ids_ = Make<LongArray>();
  const std::vector<OriginReach> reaches = ReadOriginReaches(origins, solved, *od_solver, impedance, *origin_ids_);
  destination_ids_ = Make<LongArray>();
  const std::vector<std::vector<uint32_t>> rows_of_destination =
      DestinationRows(destinations, solved, matrix.destinations, *destination_ids_);

  const double largest = FillCosts(matrix, solved, reaches, rows_of_destination);
  GetPerformanceMetrics().SetImpedances({largest});
  LogToHost(LogHost(), ServerLogLevel::kFine, kSolveLogSource, kODMatrixLogCode,
            Message::GeneratedODMatrix(LayerName(), matrix.origins, matrix.destinations, matrix.attributes),
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
  // Stored only when complete, so an exception on the way leaves no half-filled matrix behind.
  matrix_ = std::move(matrix);
}

// Needed before loading into an object that already holds an answer: a stream without a matrix, or
// XML without some elements, would otherwise leave the old values in place.
void RZServerODCostMatrixResults::Reset() {
  for (Ref<Table>* table :
       {&barriers_, &destinations_, &od_lines_, &origins_, &polygon_barriers_, &polyline_barriers_}) {
    *table = nullptr;
  }
  attribute_names_ = nullptr;
  origin_ids_ = nullptr;
  destination_ids_ = nullptr;
  matrix_.reset();
}

void RZServerODCostMatrixResults::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, kSaveVersions) == kNotSaved) return;
  SaveMembers(stream);
  // The stream goes by position, so Load has to read these members in exactly this order, polygon
  // barriers before polyline barriers.
  stream.Write(od_lines_, origins_, destinations_, barriers_, polygon_barriers_, polyline_barriers_, origin_ids_,
               destination_ids_, attribute_names_);
  // This byte tells Load whether sizes and costs follow. An absent matrix is thus kept apart from
  // one with no origins, which is written with its sizes and no cost bytes.
  stream.Write(static_cast<uint8_t>(matrix_.has_value()));
  if (!matrix_) return;
  stream.Write(matrix_->origins, matrix_->destinations, matrix_->attributes);
  stream.WriteBytes(matrix_->costs.data(), matrix_->costs.size() * sizeof(double));
}

void RZServerODCostMatrixResults::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  Reset();
  LoadMembers(stream);
  stream.Read(od_lines_, origins_, destinations_, barriers_, polygon_barriers_, polyline_barriers_, origin_ids_,
              destination_ids_, attribute_names_);
  if (stream.Read<uint8_t>() == 0) return;
  ODMatrix matrix;
  stream.Read(matrix.origins, matrix.destinations, matrix.attributes);
  // Two 32-bit sizes always fit a 64-bit product, but the third factor can overflow it, and
  // dividing back reveals that. With 2^31 origins, 2^31 destinations and 4 attributes the count
  // wraps to 0, and 0 / 4 differs from 2^62. Zero attributes give a count of 0 and skip the
  // division.
  const uint64_t count = uint64_t{matrix.origins} * matrix.destinations * matrix.attributes;
  if (matrix.attributes != 0 && count / matrix.attributes != uint64_t{matrix.origins} * matrix.destinations) {
    ObjectStream::ThrowDamaged();
  }
  // Checked before the resize, so a damaged size cannot cause a huge allocation. Dividing the
  // remaining bytes, instead of multiplying the count, avoids another overflow.
  if (count > stream.Remaining() / sizeof(double)) ObjectStream::ThrowDamaged();
  matrix.costs.resize(static_cast<size_t>(count));
  stream.ReadBytes(matrix.costs.data(), matrix.costs.size() * sizeof(double));
  matrix_ = std::move(matrix);
}

void RZServerODCostMatrixResults::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerODCostMatrixResults");
  SerializeMembers(data);
  const auto add_if_set = [&](std::wstring_view name, const IUnknown* member) {
    // A null member gets no element at all, and reading such a document leaves that member null
    // again.
    if (member) data.Add(name, member);
  };
  add_if_set(L"ODLines", od_lines_);
  add_if_set(L"Origins", origins_);
  add_if_set(L"Destinations", destinations_);
  add_if_set(L"Barriers", barriers_);
  add_if_set(L"PolygonBarriers", polygon_barriers_);
  add_if_set(L"PolylineBarriers", polyline_barriers_);
  add_if_set(L"OriginOIDIndex", origin_ids_);
  add_if_set(L"DestinationOIDIndex", destination_ids_);
  add_if_set(L"CostAttributeNameIndex", attribute_names_);
  // Unlike the binary form, the XML carries no sizes of its own. They follow from the lengths of
  // the three index arrays above, which therefore have to agree with the matrix.
  if (!matrix_) return;
  const auto* raw = reinterpret_cast<const uint8_t*>(matrix_->costs.data());
  data.Add(L"ODMatrix", Variant(Bytes(raw, raw + matrix_->costs.size() * sizeof(double))));
}

void RZServerODCostMatrixResults::Deserialize(const XMLSerializeData& data) {
  Reset();
  DeserializeMembers(data);
  data.Read(L"ODLines", od_lines_, L"RecordSet");
  data.Read(L"Origins", origins_, L"RecordSet");
  data.Read(L"Destinations", destinations_, L"RecordSet");
  data.Read(L"Barriers", barriers_, L"RecordSet");
  data.Read(L"PolygonBarriers", polygon_barriers_, L"RecordSet");
  data.Read(L"PolylineBarriers", polyline_barriers_, L"RecordSet");
  data.Read(L"OriginOIDIndex", origin_ids_, L"ArrayOfInt");
  data.Read(L"DestinationOIDIndex", destination_ids_, L"ArrayOfInt");
  data.Read(L"CostAttributeNameIndex", attribute_names_, L"ArrayOfString");
  Variant bytes;
  // Without all three index arrays the sizes are unknown, so the costs are dropped without an
  // error and the answer has no matrix.
  if (!data.Read(L"ODMatrix", bytes) || !origin_ids_ || !destination_ids_ || !attribute_names_) return;
  ODMatrix matrix{.origins = static_cast<uint32_t>(origin_ids_->size()),
                  .destinations = static_cast<uint32_t>(destination_ids_->size()),
                  .attributes = static_cast<uint32_t>(attribute_names_->size())};
  const size_t count = static_cast<size_t>(matrix.origins) * matrix.destinations * matrix.attributes;
  const Bytes* raw = bytes.GetBytes();
  // For 2 origins, 3 destinations and 1 attribute at least 48 bytes are needed. Extra bytes are
  // accepted and ignored.
  if (!raw || raw->size() < count * sizeof(double)) {
    throw HrException(E_INVALIDARG,
                      L"The element \"ODMatrix\" holds fewer costs than its origins, destinations and "
                      L"attributes need.");
  }
  matrix.costs.resize(count);
  // Copied as bytes into storage that is already an array of doubles, so the source buffer needs
  // no particular alignment.
  std::copy_n(raw->data(), count * sizeof(double), reinterpret_cast<uint8_t*>(matrix.costs.data()));
  matrix_ = std::move(matrix);
}

}  // namespace kovu
