/*
 * Writes the items of a route as point rows and their spans as line rows. WriteRoute inserts the
 * point first and stores the id it gets back in the lines that follow, so the two tables can be
 * joined. Each table has an insert cursor with one row buffer that is refilled for each insert,
 * and Finish flushes the cursors after the last route. Fields are resolved against the real tables
 * in the constructor, before any row is written.
 */
#include "travexor/directions/output/rows/point_line_rows.h"

#include "platform/store/insert_cursor.h"
#include "travexor/directions/output/shapes/output_geometry.h"
#include "travexor/directions/output/stop_identity.h"
#include "travexor/directions/output/wording/joined_names.h"

namespace kovu::DirectionsX {
namespace {

bool IsAtStop(const DirectionItem& item) {
  const element_type type = item.position.element().type;
  // A stop code alone is not enough. The element must be a stop or a way point as well, because it
  // is the element that IdentifyStop is given to work out the ids.
  return IsStopCode(item.point_type) && (type == element_type::stop || type == element_type::way_point);
}

class PointLineRows final : public DirectionsWriter {
 public:
  // The points class must not be null, as it is dereferenced at once. Without a lines class,
  // lines_ stays empty and WriteRoute skips the spans. The true stands where TextRows passes
  // return_geometry_z, so the shapes here do not depend on that option.
  PointLineRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes)
      : outputs_(outputs), geometry_(outputs, shapes, true), points_(*outputs.targets.points_class) {
    ResolveOutputFields(points_.table(), point_fields_.Fields());
    if (!outputs.targets.lines_class) return;
    lines_.emplace(*outputs.targets.lines_class);
    ResolveOutputFields(lines_->table(), line_fields_.Fields());
  }

  void WriteRoute(directions_route&, const item_list& items) override {
    // Counts from 1 and starts again for each route, so a row is placed by RouteID and Sequence
    // together.
    int32_t sequence = 0;
    bool has_times = false;
    for (const DirectionItem& item : items) {
      // Once one item has a time, the rest of the route counts as timed. With arrival times 0,
      // 45000.5 and 0, the first row gets no time, while the second and third do, the third with
      // the value 0.
      has_times = has_times || item.arrival_time != 0;
      const int64_t point_id = WritePoint(item, ++sequence, has_times);
      for (const DirectionSpan& span : item.spans) {
        // An item with three spans, one of them empty, gives one point row and two line rows.
        if (lines_ && !span.empty()) WriteLine(span, point_id);
      }
    }
  }

  void Finish() override {
    if (lines_) lines_->Flush();
    points_.Flush();
  }

 private:
  int64_t WritePoint(const DirectionItem& item, int32_t sequence, bool has_times) {
    const DirectionPointsSchema& fields = point_fields_;
    const element_base& element = item.position.element();
    Row& row = points_.buffer();
    // Clears the values of the row before. Stop ids, levels and times are written only under
    // conditions and would otherwise carry over from one point to the next.
    row.Reset();
    PutFieldValue(row, fields.route_id, item.position.route().route_id);
    PutFieldValue(row, fields.sequence, sequence);
    PutFieldValue(row, fields.point_type, static_cast<int32_t>(item.point_type));
    PutOptionalValue(row, fields.azimuth, ShownAzimuth(item.azimuth));
    if (IsAtStop(item)) {
      for (const auto& [field, id] : IdentifyStop(outputs_, fields, element, fields.stop_id.IsWritable())) {
        PutFieldValue(row, field, id);
      }
    }
    PutTexts(item, row);
    if (outputs_.ShowLevels()) PutOptionalValue(row, fields.level, element.properties.sparse().level);
    if (has_times) {
      PutOptionalValue(row, fields.arrival_utc_offset, element.properties.utc_offset);
      PutFieldValue(row, fields.arrival_time, OleDate{item.arrival_time});
    }
    row.SetShape(geometry_.MakeElementPoint(item));
    return points_.Insert();
  }

  void PutTexts(const DirectionItem& item, Row& row) const {
    const DirectionPointsSchema& fields = point_fields_;
    PutTextValue(row, fields.display_text, item.display_text);
    PutTextValue(row, fields.short_voice_instruction, item.short_voice_instruction);
    PutTextValue(row, fields.voice_instruction, item.voice_instruction);
    // Name and AlternateName take just the first name, whereas the branch, toward and intersecting
    // names are each joined into one text.
    PutTextValue(row, fields.name, FirstName(item.names).display);
    PutTextValue(row, fields.alternate_name, FirstName(item.alternate_names).display);
    PutTextValue(row, fields.exit_name, item.exit_name.display);
    PutTextValue(row, fields.branch_name, JoinDisplayTexts(item.branch_names));
    PutTextValue(row, fields.toward_name, JoinDisplayTexts(item.toward_names));
    PutTextValue(row, fields.intersecting_name, JoinDisplayTexts(item.intersecting_names));
  }

  void WriteLine(const DirectionSpan& span, int64_t point_id) {
    const DirectionLinesSchema& fields = line_fields_;
    // This buffer is not reset, so what keeps one line's values out of the next is that they are
    // written anew each time, with null for a missing level.
    Row& row = lines_->buffer();
    PutFieldValue(row, fields.route_id, span.first_edge.route().route_id);
    PutFieldValue(row, fields.line_type, static_cast<int32_t>(span.kind));
    PutFieldValue(row, fields.point_id, point_id);
    PutFieldValue(row, fields.meters, span.meters);
    PutFieldValue(row, fields.minutes, span.minutes);
    if (outputs_.ShowLevels()) {
      // A span may cover several edges: if it starts on level 1 and ends on level 3, the row gets
      // 1 and 3, whatever lies between.
      PutOptionalValue(row, fields.from_level, span.first_edge.element().properties.sparse().from_level);
      PutOptionalValue(row, fields.to_level, span.last_edge.element().properties.sparse().to_level);
    }
    row.SetShape(geometry_.MakeSpanLine(span));
    lines_->Insert();
  }

  const DirectionsRunOutputs& outputs_;
  const OutputGeometry geometry_;
  DirectionPointsSchema point_fields_;
  DirectionLinesSchema line_fields_;
  InsertCursor points_;
  std::optional<InsertCursor> lines_;
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenPointLineRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes) {
  return std::make_unique<PointLineRows>(outputs, shapes);
}

}  // namespace kovu::DirectionsX
