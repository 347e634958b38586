/*
 * Holds the targets and switches of a directions run and offers them through get and put methods
 * that return an HRESULT. The accessors all work on one settings struct, which code inside the
 * program can also reach directly through GetSettings. The setters do not compare targets with one
 * another. That check comes when DirectionsRunOutputs is constructed from the settings.
 */
#pragma once

#include "platform/framework/json_writer.h"
#include "platform/store/table.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu::DirectionsX {

/// The targets of a directions run; each may be null.
struct DirectionsOutputSettings {
  // Stays true unless the caller turns it off through put_ReportTimes.
  bool report_times = true;
  // Needed whenever lines_class is set, because line rows store the ids of point rows. The JSON
  // pair follows the same rule, and each pair is checked apart from the other.
  Ref<Table> points_class;
  Ref<Table> lines_class;
  Ref<Table> text_class;
  Ref<JsonWriter> points_json;
  Ref<JsonWriter> lines_json;
  // Null leaves each option at its default. The keys are read by ReadRouteDataOptions.
  Ref<PropertySet> route_data_options;
  Ref<IUnknown> street_container;
  Ref<IUnknown> compact_container;
};

/// The object in which a caller says what a run is to write.
class RZDirectionsOutput final : public Implements<Unknown, IRZDirectionsOutput> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDirectionsOutput, L"RZDirectionsOutput", ErrorSource::kNone};

  // Gives the live struct and not a copy. Changes made through it show in the getters, and the
  // reference is good only as long as this object exists.
  DirectionsOutputSettings& GetSettings() { return settings_; }

  HRESULT get_DirectionPointsClass(Ref<Table>* points) override { return Give(points, settings_.points_class); }
  // By COM convention, putref_ marks a setter that takes an object reference and put_ one that
  // takes a plain value, as put_ReportTimes does.
  HRESULT putref_DirectionPointsClass(Table* points) override { return Keep(settings_.points_class, points); }
  HRESULT get_DirectionLinesClass(Ref<Table>* lines) override { return Give(lines, settings_.lines_class); }
  HRESULT putref_DirectionLinesClass(Table* lines) override { return Keep(settings_.lines_class, lines); }
  HRESULT get_DirectionsTextClass(Ref<Table>* texts) override { return Give(texts, settings_.text_class); }
  HRESULT putref_DirectionsTextClass(Table* texts) override { return Keep(settings_.text_class, texts); }
  HRESULT get_DirectionPointsJsonWriter(Ref<JsonWriter>* writer) override {
    return Give(writer, settings_.points_json);
  }
  HRESULT putref_DirectionPointsJsonWriter(JsonWriter* writer) override { return Keep(settings_.points_json, writer); }
  HRESULT get_DirectionLinesJsonWriter(Ref<JsonWriter>* writer) override { return Give(writer, settings_.lines_json); }
  HRESULT putref_DirectionLinesJsonWriter(JsonWriter* writer) override { return Keep(settings_.lines_json, writer); }
  HRESULT get_StreetDirectionsContainer(Ref<IUnknown>* container) override {
    return Give(container, settings_.street_container);
  }
  HRESULT putref_StreetDirectionsContainer(IUnknown* container) override {
    return Keep(settings_.street_container, container);
  }
  HRESULT get_CompactStreetDirectionsContainer(Ref<IUnknown>* container) override {
    return Give(container, settings_.compact_container);
  }
  HRESULT putref_CompactStreetDirectionsContainer(IUnknown* container) override {
    return Keep(settings_.compact_container, container);
  }
  HRESULT get_RouteDataOptions(Ref<PropertySet>* options) override {
    return Give(options, settings_.route_data_options);
  }
  HRESULT putref_RouteDataOptions(PropertySet* options) override { return Keep(settings_.route_data_options, options); }
  HRESULT get_ReportTimes(bool* report) override { return Give(report, settings_.report_times); }
  HRESULT put_ReportTimes(bool report) override { return Keep(settings_.report_times, report); }

 private:
  DirectionsOutputSettings settings_;
};

}  // namespace kovu::DirectionsX
