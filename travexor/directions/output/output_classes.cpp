/*
 * Creates the tables that directions rows go into, in either a workspace or a feature dataset.
 * Each entry point builds a DirectionsClassWriter, which settles the container and the spatial
 * reference once, and then passes it a schema's fields and a geometry type. The shape column is
 * copied from a class of the analysis and adjusted, while the other columns come from the schema.
 * Each new class is stored in the request's targets, and the points and lines classes then get an
 * attribute index.
 */
#include "travexor/directions/output/output_classes.h"

#include "platform/store/attribute_index.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/workspace.h"
#include "travexor/context/named_set.h"
#include "travexor/directions/output/output_schema.h"
#include "travexor/schema/class_names.h"

namespace kovu::DirectionsX {
namespace {

/// Creates classes whose shapes are like those of the analysis's own points and routes.
class DirectionsClassWriter {
 public:
  // Keeps a reference to the request's context, so that context must outlive the writer.
  explicit DirectionsClassWriter(const OutputClassRequest& request)
      : context_(request.context),
        workspace_(As<Workspace>(&request.container)),
        dataset_(As<FeatureDataset>(&request.container)) {
    // A dataset brings its own spatial reference, so the one in the request is not looked at in
    // this branch.
    if (dataset_) {
      reference_ = dataset_->GetSpatialReference();
    } else if (workspace_) {
      reference_ = request.spatial_reference ? request.spatial_reference : ProjectionTarget();
    } else {
      throw HrException(E_UNEXPECTED, L"Directions classes can be created only in a workspace or a feature dataset.");
    }
  }

  Ref<Table> CreateOutputFeatureClass(std::wstring_view name, GeometryType type, const OutputFields& fields) const {
    TableDefinition definition{std::wstring(name), {MakeIdField(), ShapeField(type)}};
    for (const DirectionsOutputField* field : fields) {
      // A field that is switched off gets no column at all, which is why any identity rule has to
      // be applied before the class is created.
      if (field->IsOn()) definition.fields.push_back(field->Column());
    }
    return dataset_ ? dataset_->CreateTable(std::move(definition)) : workspace_->CreateTable(std::move(definition));
  }

 private:
  Ref<SpatialReference> ProjectionTarget() const {
    const Ref<SpatialReference>& wanted = context_.output_spatial_reference;
    // Null here leaves reference_ null, and ShapeField then keeps the spatial reference of the
    // template class.
    return SameObject(wanted, context_.network_spatial_reference) ? nullptr : wanted;
  }

  std::wstring_view TemplateClassName(GeometryType type) const {
    if (type == GeometryType::kPolyline) return context_.IsClosestFacility() ? kCFRoutesClass : kRoutesClass;
    // Vehicle routing matters for points only. Such an analysis takes its lines from kRoutesClass
    // and its points from kDepotsClass, while closest facility uses kCFRoutesClass and
    // kIncidentsClass.
    if (context_.IsVehicleRouting()) return kDepotsClass;
    return context_.IsClosestFacility() ? kIncidentsClass : kStopsClass;
  }

  Field ShapeField(GeometryType type) const {
    const std::wstring_view name = TemplateClassName(type);
    const auto model = FindMember<Table>(Get(context_.context, &IRZContext::get_Classes), name);
    if (!model || !model->IsFeatureClass()) {
      throw HrException(E_UNEXPECTED, Format(L"The analysis has no feature class \"{}\".", name));
    }
    // This is a copy, so the template class is not touched. Whatever is not overwritten below
    // carries over from it, and M values are switched on even if the template has none.
    Field shape = (*model->GetFields())[model->GetFields()->ShapeIndex()];
    shape.geometry.type = type;
    shape.geometry.has_m = true;
    if (reference_) shape.geometry.spatial_reference = reference_;
    return shape;
  }

  const DirectionsRouteContext& context_;
  Ref<Workspace> workspace_;
  Ref<FeatureDataset> dataset_;
  Ref<SpatialReference> reference_;  ///< Null for that of the template.
};

std::wstring_view NameOr(std::wstring_view name, std::wstring_view usual) { return name.empty() ? usual : name; }

/// Readers find a route's points, and a point's lines, by an index where the store keeps one. Without it the class is
/// still whole, so a failure to make it is not one of the output.
void IndexOutputField(Table& table, std::wstring_view field) {
  // A negative index means that the table has no such column, so there is nothing to index.
  if (table.FieldIndex(field) < 0) return;
  try {
    AddAttributeIndex(table, field);
  } catch (const HrException&) {
  }
}

}  // namespace

void CreateDirectionFeatureClasses(const OutputClassRequest& request, std::wstring_view points_name,
                                   std::wstring_view lines_name, bool keep_stop_identities) {
  const DirectionsClassWriter writer(request);
  DirectionPointsSchema points;
  // Must come before the points class is created, since the rule decides which identity columns it
  // gets.
  points.ApplyIdentityRule({.closest_facility = request.context.IsClosestFacility(),
                            .vehicle_routing = request.context.IsVehicleRouting(),
                            .has_source_object_ids = request.context.HasSourceObjectIDs(),
                            .numbered_by_stops = keep_stop_identities});
  // Clearing the target first means that a throw leaves null there and not a class from an earlier
  // call. If creating the lines class throws, the points class already exists and stays in the
  // targets.
  request.targets.points_class = nullptr;
  request.targets.points_class =
      writer.CreateOutputFeatureClass(NameOr(points_name, L"DirectionPoints"), GeometryType::kPoint, points.Fields());
  request.targets.lines_class = nullptr;
  // The temporary schema lives until the end of this statement, so the field pointers from Fields
  // stay valid throughout the call.
  request.targets.lines_class = writer.CreateOutputFeatureClass(
      NameOr(lines_name, L"DirectionLines"), GeometryType::kPolyline, DirectionLinesSchema().Fields());
  IndexOutputField(*request.targets.points_class, L"RouteID");
  IndexOutputField(*request.targets.lines_class, L"DirectionPointID");
}

void CreateDirectionsTextClass(const OutputClassRequest& request, std::wstring_view name) {
  const DirectionsClassWriter writer(request);
  request.targets.text_class = nullptr;
  request.targets.text_class = writer.CreateOutputFeatureClass(NameOr(name, L"Directions"), GeometryType::kPolyline,
                                                               DirectionsTextSchema().Fields());
}

}  // namespace kovu::DirectionsX
