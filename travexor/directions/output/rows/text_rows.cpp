/*
 * Writes a route as rows of text: one for each maneuver, followed by its stop details, plus event
 * details when the output type is complete. Values are set at three rates: the name once per
 * route, time and measures once per item, and text, types and shape once per row. The buffer is
 * not reset in between, so the order of name, measures and rows has to be kept. Finish flushes the
 * cursor.
 */
#include "travexor/directions/output/rows/text_rows.h"

#include "platform/store/insert_cursor.h"
#include "travexor/directions/output/output_schema.h"
#include "travexor/directions/output/shapes/output_geometry.h"
#include "travexor/directions/output/wording/maneuver_types.h"
#include "travexor/directions/output/wording/route_wording.h"

namespace kovu::DirectionsX {
namespace {

// These numbers are stored in the SubItemType column, so changing them changes how written tables
// read.
enum class SubItemType : int32_t { kManeuver = 1, kStopDetail = 2, kEventDetail = 3 };

/// One buffer serves all rows, so a detail row repeats the name, time and measures of the row above it.
class TextRows final : public DirectionsWriter {
 public:
  TextRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes)
      : outputs_(outputs),
        geometry_(outputs, shapes, outputs.options.return_geometry_z),
        rows_(*outputs.targets.text_class) {
    ResolveOutputFields(rows_.table(), fields_.Fields());
  }

  void WriteRoute(directions_route& route, const item_list& items) override {
    const RouteWording wording(outputs_, route);
    // A route without a name writes null, which also removes the name of the previous route from
    // the buffer.
    PutTextValue(rows_.buffer(), fields_.route_name, route.name.value_or(L""));
    for (const DirectionItem& item : items) {
      if (!IsEventCode(item.point_type)) {
        WriteManeuver(item, wording);
      } else if (outputs_.context.output_type == DirectionsOutputType::kComplete) {
        // Empty measures replace those of the maneuver before, which the buffer still holds. The
        // arrival time is the event's own.
        PutMeasures(item, {});
        WriteDetailRows(RouteWording::EventDetailRows(item), SubItemType::kEventDetail);
      }
    }
  }

  void Finish() override { rows_.Flush(); }

 private:
  void WriteManeuver(const DirectionItem& item, const RouteWording& wording) {
    const ItemMeasures measures = ComputeItemMeasures(item, wording.units());
    // An item without spans has nothing to draw, and instructions-only output leaves out the line
    // even when there are spans.
    const bool has_line =
        !item.spans.empty() && outputs_.context.output_type != DirectionsOutputType::kInstructionsOnly;
    // Must come before WriteRow, which inserts the buffer as it stands.
    PutMeasures(item, measures);
    WriteRow(item.display_text, static_cast<int32_t>(ManeuverTypeOf(item.point_type)), SubItemType::kManeuver,
             has_line ? geometry_.MakeManeuverLine(item) : nullptr);
    // A maneuver with two stop details gives three rows with sub-item types 1, 2 and 2, and the
    // same arrival time and measures in each.
    WriteDetailRows(wording.StopDetailRows(item, measures), SubItemType::kStopDetail);
  }

  void PutMeasures(const DirectionItem& item, const ItemMeasures& measures) {
    Row& row = rows_.buffer();
    PutFieldValue(row, fields_.arrive_time, OleDate{LocalArrivalTime(item)});
    PutFieldValue(row, fields_.elapsed_time, static_cast<float>(measures.time));
    PutFieldValue(row, fields_.drive_distance, static_cast<float>(measures.length));
  }

  void WriteDetailRows(const TypedTexts& details, SubItemType sub_item_type) {
    for (const auto& [text, type] : details) WriteRow(text, static_cast<int32_t>(type), sub_item_type, nullptr);
  }

  void WriteRow(std::wstring_view text, int32_t type, SubItemType sub_item_type, const Geometry* line) {
    Row& row = rows_.buffer();
    PutTextValue(row, fields_.text, text);
    PutFieldValue(row, fields_.type, type);
    PutFieldValue(row, fields_.sub_item_type, static_cast<int32_t>(sub_item_type));
    // Set for each row, null included, so that a detail row does not keep the line of its
    // maneuver.
    row.SetShape(line);
    rows_.Insert();
  }

  const DirectionsRunOutputs& outputs_;
  const OutputGeometry geometry_;
  DirectionsTextSchema fields_;
  InsertCursor rows_;
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenTextRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes) {
  return std::make_unique<TextRows>(outputs, shapes);
}

}  // namespace kovu::DirectionsX
