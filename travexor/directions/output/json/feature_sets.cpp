/*
 * Streams direction points, and lines if they have a writer, as JSON feature sets while the routes
 * come in. Each set writes its header when it is constructed and then stays open; every item adds
 * a point, and its spans add lines that refer to the point by object ID. Finish must follow the
 * last route, since it closes the arrays and objects. Both sets are open at once, so they need
 * separate JSON writers.
 */
#include "travexor/directions/output/json/feature_sets.h"

#include <cmath>

#include "platform/framework/json_writer.h"
#include "platform/geometry/geometry_json.h"
#include "travexor/directions/output/shapes/output_geometry.h"
#include "travexor/directions/output/stop_identity.h"
#include "travexor/directions/output/wording/joined_names.h"

namespace kovu::DirectionsX {
namespace {

/// Negative `decimals` stand for all, as do more than a double has.
void Round(double& ordinate, int32_t decimals) {
  // Beyond 15 decimals, the digits10 of a double, rounding has no use, and the ordinate stays as
  // it is.
  if (decimals < 0 || decimals > std::numeric_limits<double>::digits10) return;
  const double scale = std::pow(10.0, decimals);
  // With 2 decimals, 12.3456 is scaled to 1234.56, rounded to 1235 and becomes 12.35. Halves go
  // away from zero, and NaN stays NaN.
  ordinate = std::round(ordinate * scale) / scale;
}

/// One feature set, whose features are numbered from 1 through all routes.
class FeatureSet {
 public:
  // Leaves the object and its features array open for StartFeature and Close. The options are kept
  // by reference, so the outputs must outlive the set.
  FeatureSet(JsonWriter& json, const DirectionsRunOutputs& outputs, std::wstring_view geometry_type,
             const OutputFields& fields, bool has_z)
      : json_(json), options_(outputs.options) {
    json.StartObject().Write(L"geometryType", geometry_type);
    if (!options_.skip_field_aliases) WriteFieldAliases(fields);
    if (const SpatialReference* reference = outputs.context.spatial_reference) {
      json.Write(L"spatialReference", SpatialReferenceToJson(*reference));
    }
    if (outputs.OutputMeasures()) json.Write(L"hasM", true);
    if (has_z) json.Write(L"hasZ", true);
    json.StartArray(L"features");
  }

  /// Returns its object ID. The attributes follow.
  int64_t StartFeature() {
    // Opens two objects, the feature and its attributes; EndFeature closes both. Nothing but
    // attributes may be written between the two calls.
    json_.StartObject().StartObject(L"attributes").Write(L"ObjectID", ++count_);
    return count_;
  }

  // Writes the field without asking whether it is on; that choice is left to the caller.
  void Put(const DirectionsOutputField& field, const Json& value) { json_.Write(field.name, value); }
  void Put(const DirectionsOutputField& field, OleDate value) { json_.WriteDate(field.name, value); }
  void PutIfPresent(const DirectionsOutputField& field, const std::optional<int32_t>& value) {
    if (value) Put(field, *value);
  }

  void EndFeature(Geometry* shape) {
    // The first EndObject closes the attributes, the second the feature. A feature without a shape
    // still gets its geometry key, with an empty value.
    json_.EndObject().Write(L"geometry", shape ? RoundedJson(*shape) : Json()).EndObject();
  }

  void Close() { json_.EndArray().EndObject(); }

 private:
  void WriteFieldAliases(const OutputFields& fields) {
    json_.StartObject(L"fieldAliases");
    for (const DirectionsOutputField* field : fields) {
      if (field->IsOn()) json_.Write(field->name, field->alias);
    }
    json_.EndObject();
  }

  // Rounds the vertices of the shape passed in, not of a copy, so the caller's geometry loses its
  // extra digits too. The spatial reference is left out of each shape because the header of the
  // set gives it.
  Json RoundedJson(Geometry& shape) const {
    for (Vertex& vertex : shape.MutableVertices()) {
      Round(vertex.x, options_.geometry_precision);
      Round(vertex.y, options_.geometry_precision);
      Round(vertex.z, options_.geometry_precision_z);
      Round(vertex.m, options_.geometry_precision_m);
    }
    return GeometryToJson(shape, {.with_spatial_reference = false});
  }

  JsonWriter& json_;
  const RouteDataOptions& options_;
  int64_t count_ = 0;
};

// The identity rule must be applied before the point set is built, because the field aliases in
// its header depend on the fields that are on.
DirectionPointsSchema PointFieldsOf(const DirectionsRunOutputs& outputs) {
  DirectionPointsSchema fields;
  fields.ApplyIdentityRule({.closest_facility = outputs.context.IsClosestFacility(),
                            .vehicle_routing = outputs.context.vrp_result != nullptr,
                            .has_source_object_ids = outputs.HasSourceObjectIDs(),
                            .numbered_by_stops = outputs.options.route_data});
  return fields;
}

class DirectionsJsonBuilder final : public DirectionsWriter {
 public:
  // The writer for points is required and used unchecked; the one for lines may be null. In that
  // case the optional set stays empty, and later calls skip the lines.
  DirectionsJsonBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes)
      : outputs_(outputs),
        geometry_(outputs, shapes, outputs.options.return_geometry_z),
        point_fields_(PointFieldsOf(outputs)),
        points_(*outputs.targets.points_json, outputs, L"kovuGeometryPoint", point_fields_.Fields(), shapes.HasZ()) {
    if (!outputs.targets.lines_json) return;
    lines_.emplace(*outputs.targets.lines_json, outputs, L"kovuGeometryPolyline", line_fields_.Fields(), shapes.HasZ());
  }

  void WriteRoute(directions_route&, const item_list& items) override {
    // The sequence starts again with each route, while object IDs run on. Routes of 3 and 2 items
    // have sequences 1, 2, 3, 1, 2 and IDs 1 to 5.
    int32_t sequence = 0;
    for (const DirectionItem& item : items) {
      // The point comes first, because its lines need its object ID.
      const int64_t point_id = WritePoint(item, ++sequence);
      if (!lines_) continue;
      for (const DirectionSpan& span : item.spans) WriteLine(span, point_id);
    }
  }

  void Finish() override {
    points_.Close();
    if (lines_) lines_->Close();
  }

 private:
  int64_t WritePoint(const DirectionItem& item, int32_t sequence) {
    const DirectionPointsSchema& fields = point_fields_;
    const directions_route& route = item.position.route();
    const element_base& element = item.position.element();
    const int64_t point_id = points_.StartFeature();
    points_.Put(fields.route_id, route.route_id);
    points_.Put(fields.sequence, sequence);
    if (IsStopCode(item.point_type)) {
      // The fields that identify a stop depend on the kind of run, so they come as pairs of field
      // and ID. Other points have none of them.
      for (const auto& [field, id] : IdentifyStop(outputs_, fields, element, outputs_.options.route_data)) {
        points_.Put(field, id);
      }
    }
    // Without known times both arrival fields are left out, rather than written with a meaningless
    // date.
    if (route.times_known) {
      points_.Put(fields.arrival_time, OleDate{item.arrival_time});
      points_.Put(fields.arrival_utc_offset, item.arrival_utc_offset);
    }
    points_.Put(fields.point_type, item.point_type);
    WritePointTexts(item);
    // An item without an azimuth is written as if it were 0, so the field is there for every
    // point.
    points_.Put(fields.azimuth, ShownAzimuth(item.azimuth.value_or(0)));
    if (outputs_.ShowLevels()) points_.PutIfPresent(fields.level, element.properties.sparse().level);
    points_.EndFeature(geometry_.MakeElementPoint(item));
    return point_id;
  }

  // Leaves out the key of an empty text or name list, so a reader has to expect missing
  // attributes.
  void WritePointTexts(const DirectionItem& item) {
    const auto put_text = [&](const DirectionsOutputField& field, const std::wstring& text) {
      if (!text.empty()) points_.Put(field, text);
    };
    const auto put_names = [&](const DirectionsOutputField& field, const name_list& names) {
      if (HasName(names)) points_.Put(field, JoinDisplayTexts(names));
    };
    const DirectionPointsSchema& fields = point_fields_;
    put_text(fields.display_text, item.display_text);
    put_text(fields.short_voice_instruction, item.short_voice_instruction);
    put_text(fields.voice_instruction, item.voice_instruction);
    put_names(fields.name, item.names);
    put_names(fields.alternate_name, item.alternate_names);
    put_names(fields.intersecting_name, item.intersecting_names);
    put_names(fields.branch_name, item.branch_names);
    put_names(fields.toward_name, item.toward_names);
    if (!IsNameEmpty(item.exit_name)) points_.Put(fields.exit_name, item.exit_name.display);
  }

  // Requires the line set to exist; WriteRoute sees to that.
  void WriteLine(const DirectionSpan& span, int64_t point_id) {
    const DirectionLinesSchema& fields = line_fields_;
    lines_->StartFeature();
    lines_->Put(fields.route_id, span.first_edge.route().route_id);
    lines_->Put(fields.point_id, point_id);
    lines_->Put(fields.line_type, span.kind);
    lines_->Put(fields.meters, span.meters);
    lines_->Put(fields.minutes, span.minutes);
    if (outputs_.ShowLevels()) {
      // The levels come from the two ends of the span: the start of its first edge and the end of
      // its last. Each is left out on its own if its edge has none.
      lines_->PutIfPresent(fields.from_level, span.first_edge.element().properties.sparse().from_level);
      lines_->PutIfPresent(fields.to_level, span.last_edge.element().properties.sparse().to_level);
    }
    lines_->EndFeature(geometry_.MakeSpanLine(span));
  }

  const DirectionsRunOutputs& outputs_;
  const OutputGeometry geometry_;
  // The field schemas must stay declared before the feature sets, whose headers are written from
  // them during construction.
  DirectionPointsSchema point_fields_;
  DirectionLinesSchema line_fields_;
  FeatureSet points_;
  std::optional<FeatureSet> lines_;
};

}  // namespace

// Writes the headers at once. The outputs and their JSON writers must outlive the returned object,
// which keeps references to them.
std::unique_ptr<DirectionsWriter> OpenJsonFeatureSets(const DirectionsRunOutputs& outputs, ShapeSource& shapes) {
  return std::make_unique<DirectionsJsonBuilder>(outputs, shapes);
}

}  // namespace kovu::DirectionsX
