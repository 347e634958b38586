/*
 * Turns error codes into exceptions with fixed English texts, and collects the problems of a
 * request in a log. ThrowDirectionsError ends the work at once, whereas the Add methods append to
 * a list and let the caller go on. The two free functions at the end test the lists and empty
 * them.
 */
#include "travexor/directions/core/model/errors.h"

namespace kovu::travexor::directions {

// The texts are string literals, so nothing is allocated here and the pointer stays valid after
// the exception is gone.
const char* code_exception::what() const noexcept {
  switch (code_) {
    case error_code::unknown:
      return "An unknown error occurred";
    case error_code::unexpected:
      return "An unexpected error occurred";
    case error_code::not_implemented:
      return "Not implemented";
    case error_code::invalid_attribute_type:
    case error_code::not_configured:
      return "Invalid directions configuration in the network dataset";
    case error_code::invalid_resources:
      return "Invalid directions resources";
    case error_code::resource_version:
      return "Directions resource file version does not match";
    case error_code::resource_file_not_found:
      return "Directions resource file is not found";
    case error_code::no_length_attribute:
      return "No length attribute in the directions setup";
    case error_code::solve_required:
      return "Solve required prior to generating directions";
    case error_code::time_attribute_mismatch:
      return "When time windows are enabled, the directions attribute must match the impedance attribute";
    case error_code::no_time_attribute:
      return "Time attribute specified for directions engine does not exist in network dataset";
    case error_code::invalid_length_units:
      return "Invalid directions length units";
    case error_code::style_not_found:
      return "Specified style cannot be found";
    // Also reached by missing_string and language_not_found, which have no text of their own.
    default:
      return "Unknown";
  }
}

void ThrowDirectionsError(error_code code) { throw code_exception(code); }

// The views are copied into owned strings, so the caller's buffers may go away afterwards.
// Repeated calls leave repeated entries.
void directions_messages::AddMissingField(std::wstring_view table, std::wstring_view field) {
  missing_fields.push_back({std::wstring(table), std::wstring(field)});
}

void directions_messages::AddTypeMismatch(std::wstring_view table, std::wstring_view field) {
  type_mismatches.push_back({std::wstring(table), std::wstring(field)});
}

void directions_messages::AddErrorWithText(error_code code, std::wstring_view text) {
  errors.push_back({code, std::wstring(text)});
}

void directions_messages::AddWarning(error_code code, std::wstring_view text) {
  warnings.push_back({code, std::wstring(text)});
}

bool HasDirectionsProblems(const directions_messages& log) {
  // A log with two warnings and nothing else gives false. A new list of problems counts only once
  // it is tested here too.
  return !log.missing_fields.empty() || !log.invalid_rows.empty() || !log.type_mismatches.empty() ||
         !log.errors.empty();
}

void ClearDirectionsMessages(directions_messages& log) { log = {}; }

}  // namespace kovu::travexor::directions
