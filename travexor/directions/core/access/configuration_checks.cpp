/*
 * Checks the configuration and the bound tables before routes are made, and logs what it finds
 * rather than stopping at the first problem. Directions tables are optional, so an unbound one is
 * passed over; the classes of the solve result are needed together. Voice support is a separate
 * question with a yes or no answer: a network without it loses the voice flag, and nothing is
 * logged.
 */
#include "travexor/directions/core/access/configuration_checks.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

void ReportMissingFields(const field_list& fields, std::wstring_view table, directions_messages& log) {
  for (const field* descriptor : fields) {
    // Shape fields are exempt: a required one that fails the filter is not reported.
    if (!filter_all_enabled_fields(*descriptor) && !IsShapeType(descriptor->type))
      log.AddMissingField(table, descriptor->name);
  }
}

void ReportTypeMismatches(const field_list& fields, std::wstring_view table, directions_messages& log) {
  for (const field* descriptor : fields) {
    if (filter_all_type_mismatch_fields(*descriptor)) log.AddTypeMismatch(table, descriptor->name);
  }
}

template <class Table>
void CheckTable(Table& table, directions_messages& log) {
  if (!table.is_bound()) return;
  // Only required fields can be missing, but a wrong type is reported for optional ones too.
  ReportMissingFields(table.RequiredFields(), table.table_name, log);
  ReportTypeMismatches(table.Fields(), table.table_name, log);
}

template <class... Tables>
void CheckSolveResult(directions_messages& log, Tables&... tables) {
  // One unbound class is enough for a single general error, and then no fields are checked, not
  // even those of the bound classes.
  if ((tables.is_bound() && ...)) {
    (CheckTable(tables, log), ...);
  } else {
    log.AddError(error_code::solve_required);
  }
}

bool CanSpeakNames(const source_schema& source, const name_details_schema& details) {
  // Sources that are not lines do not count against voice support.
  if (ToZType(source.shape.type) != field_type::polyline_z) return true;
  // The two must agree: the country or region is either present on both sides or on neither. Every
  // set of street name fields also needs a language and a class; a source without such sets
  // passes.
  return IsValidFieldIndex(details.country_region) == source.country_region.is_mapped() &&
         std::ranges::all_of(source.street_names, [](const street_name_fields& names) {
           return IsValidFieldIndex(names.language) && IsValidFieldIndex(names.name_class);
         });
}

}  // namespace

void ValidateDirectionsConfiguration(data_access& data, directions_messages& log) {
  DirectionsAttributeSettings& configuration = data.configuration;
  // Without a configuration the checks below are skipped; the later ones add their errors and go
  // on.
  if (!configuration.configured) return log.AddError(error_code::not_configured);
  if (!IsValidFieldIndex(configuration.network_length)) log.AddError(error_code::no_length_attribute);
  // Logs one error, however many attributes have a wrong type.
  if (std::ranges::any_of(configuration.Fields(), [](const field* f) { return filter_all_type_mismatch_fields(*f); })) {
    log.AddError(error_code::invalid_attribute_type);
  }

  DirectionsSchema& schema = data.schema;
  for (source_schema& source : schema.sources) CheckTable(source, log);
  CheckTable(schema.signpost_streets, log);
  CheckTable(schema.signposts, log);
  CheckTable(schema.road_splits, log);
  for (LandmarkTableFields& table : schema.landmark_tables) CheckTable(table, log);
  CheckTable(schema.name_details, log);
}

void ValidateSolveResultFields(data_access& data, directions_messages& log) {
  DirectionsSchema& schema = data.schema;
  CheckSolveResult(log, schema.routes, schema.traversal_edges, schema.traversal_junctions, schema.traversal_turns,
                   schema.origins, schema.destinations);
}

bool CheckVoiceNameSupport(const DirectionsSchema& schema) {
  // The details table is required even when there are no sources to check.
  return schema.name_details.is_bound() && std::ranges::all_of(schema.sources, [&](const source_schema& source) {
           return CanSpeakNames(source, schema.name_details);
         });
}

void ApplyVoiceNameSupport(const data_access& data, generation_settings& settings) {
  // Can only clear the flag, so a request without voice stays without it.
  if (!CheckVoiceNameSupport(data.schema)) settings.flags.clear(generation_flag::voice);
}

}  // namespace kovu::travexor::directions
