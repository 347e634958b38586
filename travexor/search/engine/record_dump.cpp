/*
 * Writes search records as points to one table for each stage, if the environment asks for a dump.
 * The constructor creates the table, Write adds a row for a record, and the destructor flushes
 * what is left. One field list defines both the columns and their values, and the same stage
 * filter must apply in both places. Storage work goes through Quietly, so that the dump stays
 * apart from the search's own error handling.
 */
#include "travexor/search/engine/record_dump.h"

#include "platform/com/calls.h"
#include "platform/geometry/geometry.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"

namespace kovu::astar {
namespace {

// All that a field may draw on for one row. It refers to the record and so must not outlive the
// call that writes it.
struct Dumped {
  const SearchRecord& record;
  Edge edge;
  int32_t location_id;
  bool scanned;
  bool scaled;
};

// The value is a plain function pointer, so the functions in the list cannot capture anything;
// what they need has to be in Dumped.
struct DumpField {
  std::wstring_view name;
  FieldType type;
  bool for_barriers;
  Variant (*value)(const Dumped&);
};

constexpr FieldType kInteger = FieldType::kInteger;
constexpr FieldType kDouble = FieldType::kDouble;

/// The fields of the dump tables, whose names are fixed, and the members that they show.
constexpr DumpField kFields[] = {
    {L"FlagID", kInteger, true, [](const Dumped& d) -> Variant { return d.location_id; }},
    {L"AllocID", kInteger, true, [](const Dumped& d) -> Variant { return d.record.dump_id; }},
    {L"PrevAlocID", kInteger, true,
     [](const Dumped& d) -> Variant { return d.record.previous ? d.record.previous->dump_id : 0; }},
    {L"HierLevel", kInteger, true, [](const Dumped& d) -> Variant { return int32_t{d.record.HierLevel}; }},
    {L"EdgeEID", kInteger, true, [](const Dumped& d) -> Variant { return d.edge.Id(); }},
    {L"Against", kInteger, true, [](const Dumped& d) -> Variant { return int32_t{!d.edge.IsAlong()}; }},
    {L"ToJuncEID", kInteger, true, [](const Dumped& d) -> Variant { return int64_t{d.record.to_junction} + 1; }},
    {L"Cost", kDouble, true, [](const Dumped& d) -> Variant { return d.record.Cost(); }},
    {L"EndCost", kDouble, false, [](const Dumped& d) -> Variant { return d.record.Cost(); }},
    {L"EndImp", kDouble, false, [](const Dumped& d) -> Variant { return d.record.EndImpedance(); }},
    {L"TransCount", kInteger, false, [](const Dumped& d) -> Variant { return int32_t{d.record.transitions}; }},
    {L"Scanned", kInteger, true, [](const Dumped& d) -> Variant { return int32_t{d.scanned}; }},
    {L"Scaled", kInteger, false, [](const Dumped& d) -> Variant { return int32_t{d.scaled}; }},
};

// Indexed by the number of the stage, so the order must follow that of RecordDump::Stage.
constexpr std::wstring_view kClassNames[] = {L"BarrierRecords", L"DestRecords", L"OriginRecords"};

// A field not meant for barriers, such as EndCost, is still part of the destination and origin
// tables.
bool BelongsTo(const DumpField& field, RecordDump::Stage stage) {
  return field.for_barriers || stage != RecordDump::Stage::kBarriers;
}

Ref<Table> CreateRecordDump(const SearchRun& run, RecordDump::Stage stage) {
  TableDefinition definition{
      .name = std::wstring(kClassNames[static_cast<int>(stage)]),
      .fields = {MakeIdField(L"OID"),
                 MakeShapeField({GeometryType::kPoint, run.network.star->network()->GetSpatialReference()})}};
  for (const DumpField& field : kFields) {
    if (BelongsTo(field, stage)) definition.fields.push_back({std::wstring(field.name), field.type});
  }
  const Ref<Workspace> folder = OpenWorkspace(run.environment.LogFolder);
  // A table of the same name is deleted first, so the folder keeps only the latest dump of a
  // stage.
  if (folder->Contains(definition.name)) folder->DeleteDataset(definition.name);
  return folder->CreateTable(std::move(definition));
}

template <class Body>
void Quietly(Body body) {
  // Declared before the guarded call so that it lives longer, and the caller's error information
  // survives a failure inside.
  const PreserveErrorInfo preserve;
  Guard(body);
}

}  // namespace

RecordDump::RecordDump(const SearchRun& run, Stage stage) : run_(run), stage_(stage) {
  // With dumping off, rows_ stays null and no table is touched.
  if (!run.environment.DumpShapefiles) return;
  Quietly([&] { rows_ = std::make_unique<InsertCursor>(*CreateRecordDump(run, stage)); });
}

RecordDump::~RecordDump() {
  // Guarded because an exception that leaves a destructor would end the program.
  if (rows_) Quietly([&] { rows_->Flush(); });
}

void RecordDump::Write(const SearchRecord& record, uint32_t location_id, bool scanned) {
  // A record without an end junction has no point to be drawn at, so it gets no row. For the
  // others, a cursor must be open.
  if (!record.HasJunction()) return;
  const Graph& graph = run_.network.graph;
  const Dumped dumped{record, Edge(graph, record.arc), static_cast<int32_t>(location_id), scanned,
                      !run_.UnscaledEdges.Test(record.arc)};
  Quietly([&] {
    Row& row = rows_->buffer();
    for (const DumpField& field : kFields) {
      // Skips the fields that were left out when the table was created, as it has no columns for
      // them. The row buffer is reused, and setting all the remaining fields leaves nothing from
      // the record before.
      if (BelongsTo(field, stage_)) row.Set(field.name, field.value(dumped));
    }
    const JunctionPoint point = graph.junction_point[record.to_junction];
    row.SetShape(MakePoint({point.x, point.y}));
    rows_->Insert();
  });
}

}  // namespace kovu::astar
