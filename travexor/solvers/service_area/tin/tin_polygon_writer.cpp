/*
 * Turns polygon entries into rows of one table. The constructor looks up the field indexes once,
 * so a table that lacks one of them fails before any row exists, and each write reuses them
 * through a cursor of its own. The table and the name map are held by reference and must outlive
 * the writer.
 */
#include "travexor/solvers/service_area/tin/tin_polygon_writer.h"

#include "platform/framework/number_text.h"
#include "platform/store/insert_cursor.h"

namespace kovu::sa {
namespace {

int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) {
    throw HrException(E_UNEXPECTED, L"The service-area polygons lack the field \"" + std::wstring(name) + L"\".");
  }
  return field;
}

}  // namespace

TinPolygonWriter::TinPolygonWriter(Table& polygons, const std::map<int32_t, std::wstring>& facility_names,
                                   std::function<bool()> keep_going)
    : table_(polygons),
      names_(facility_names),
      keep_going_(std::move(keep_going)),
      facility_field_(RequireField(polygons, L"FacilityID")),
      from_field_(RequireField(polygons, L"FromBreak")),
      to_field_(RequireField(polygons, L"ToBreak")),
      name_field_(RequireField(polygons, L"Name")) {}

void TinPolygonWriter::Write(const PolygonEntries& entries) {
  if (keep_going_ && !keep_going_()) throw HrException(E_ABORT);
  InsertCursor cursor(table_);
  for (const PolygonEntry& entry : entries) {
    if (!entry.polygon || entry.polygon->IsEmpty()) continue;
    Row& row = cursor.buffer();
    std::wstring name = FormatDoubleForDisplay(entry.from_break) + L" - " + FormatDoubleForDisplay(entry.to_break);
    // Facility -1 means no facility: the ID is stored as null and the name stays the bare range.
    if (entry.facility == -1) {
      row.Set(facility_field_, Variant::Null());
    } else {
      row.Set(facility_field_, entry.facility);
      const auto found = names_.find(entry.facility);
      // A facility absent from the map still gets its row, with nothing before the " : ".
      name = (found != names_.end() ? found->second : std::wstring()) + L" : " + name;
    }
    row.Set(from_field_, entry.from_break);
    row.Set(to_field_, entry.to_break);
    row.Set(name_field_, name);
    // This changes the entry's own polygon, not a copy, so other holders of it see the new
    // reference although the entries are const.
    entry.polygon->SetSpatialReference(table_.GetSpatialReference());
    row.SetShape(entry.polygon);
    cursor.Insert();
  }
  cursor.Flush();
}

}  // namespace kovu::sa
