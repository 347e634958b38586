/*
 * Translates issue codes to results and message texts through one constant table, and empties a
 * run's collected issues into the caller's messages. Errors go first, then type mismatches,
 * missing fields and warnings. The exception is thrown last, so the caller already holds the whole
 * list when the run fails.
 */
#include "travexor/directions/data/issues.h"

#include <algorithm>
#include <utility>

#include "travexor/directions/data/messages.h"
#include "travexor/directions/data/resource_loading.h"

namespace kovu::DirectionsX {
namespace {

// Several rows of the table can share one of these: kInvalidResources serves four error codes, and
// there the message tells them apart. The results for missing and mistyped fields are not in the
// table but are used directly when reporting.
constexpr HRESULT kMissingField = MakeHResult(0x80045003);
constexpr HRESULT kInvalidFieldType = MakeHResult(0x80045004);
constexpr HRESULT kInvalidConfiguration = MakeHResult(0x80045028);
constexpr HRESULT kInvalidResources = MakeHResult(0x80045029);
constexpr HRESULT kGenerationFailed = MakeHResult(0x80045054);

// The message is kept as a resource and formatted for each issue. With the text 42, missing_string
// yields "There is no directions resource string with given identifier [42]."
struct ErrorRecord {
  error_code code;
  HRESULT result;
  ResourceString message;
};

/// The first also stands for every code that is not listed.
constexpr ErrorRecord kErrors[] = {
    {error_code::unknown, kGenerationFailed, Message::DirectionsError},
    {error_code::unexpected, kGenerationFailed, Message::UnexpectedDirectionsError},
    {error_code::not_implemented, kGenerationFailed, Message::DirectionsNotImplemented},
    {error_code::invalid_attribute_type, kInvalidConfiguration, Message::InvalidDirectionsConfiguration},
    {error_code::invalid_resources, kInvalidResources, Message::InvalidDirectionsResources},
    {error_code::missing_string, kInvalidResources, Message::DirectionsStringMissing},
    {error_code::resource_version, kInvalidResources, Message::DirectionsResourceVersion},
    {error_code::resource_file_not_found, kInvalidResources, Message::DirectionsResourceFileNotFound},
    {error_code::not_configured, kInvalidConfiguration, Message::InvalidDirectionsConfiguration},
    {error_code::no_length_attribute, MakeHResult(0x80045069), Message::NoDirectionsLengthAttribute},
    {error_code::solve_required, MakeHResult(0x80045026), Message::SolveRequiredForDirections},
    {error_code::time_attribute_mismatch, MakeHResult(0x80045120), Message::DirectionsAttributeMustMatchImpedance},
    {error_code::no_time_attribute, MakeHResult(0x8004506D), Message::DirectionsTimeAttributeMissing},
    {error_code::invalid_length_units, MakeHResult(0x80045070), Message::InvalidDirectionsLengthUnits},
    {error_code::style_not_found, MakeHResult(0x80045100), Message::DirectionsStyleNotFound},
};

// The fallback goes by position, so the row for `unknown` has to stay at the front. The reference
// remains valid because the table has static storage.
const ErrorRecord& RecordOf(error_code code) {
  const auto found = std::ranges::find(kErrors, code, &ErrorRecord::code);
  return found == std::end(kErrors) ? kErrors[0] : *found;
}

void AddDirectionsErrorMessage(Messages& messages, const directions_messages::coded_issue& issue) {
  const HRESULT result = DirectionsErrorHResult(issue.code);
  messages.AddError(result, DirectionsErrorText(issue));
  // The general message has no placeholder, so the issue's own text would be lost without this
  // second entry. A code that merely falls back to the first row does not get one.
  if (issue.code == error_code::unknown && !issue.text.empty()) messages.AddError(result, issue.text);
}

// The missing language has no row in the table, and its message needs two values: the language
// used instead and the one asked for. Other warnings take their texts from the error table, but no
// result goes with them.
void AddDirectionsWarningMessage(Messages& messages, const directions_messages::coded_issue& issue) {
  messages.AddWarning(issue.code == error_code::language_not_found
                          ? Message::DefaultDirectionsLanguageUsed(InterfaceLanguage(), issue.text)
                          : DirectionsErrorText(issue));
}

}  // namespace

HRESULT DirectionsErrorHResult(error_code code) { return RecordOf(code).result; }

std::wstring DirectionsErrorText(const directions_messages::coded_issue& issue) {
  return RecordOf(issue.code).message(issue.text);
}

void ReportDirectionsIssues(directions_messages& issues, Messages& messages) {
  // Taking the issues out first leaves the caller's object empty even when this function throws,
  // so a second call does not report them again.
  const directions_messages taken = std::exchange(issues, {});
  for (const auto& error : taken.errors) AddDirectionsErrorMessage(messages, error);
  for (const auto& [table, field] : taken.type_mismatches) {
    // The pair holds the table first, while the message expects the field as %1 and the table as
    // %2.
    messages.AddError(kInvalidFieldType, Message::DirectionsFieldTypeInvalid(field, table));
  }
  for (const auto& [table, field] : taken.missing_fields) {
    messages.AddError(kMissingField, Message::DirectionsFieldMissing(field, table));
  }
  for (const auto& warning : taken.warnings) AddDirectionsWarningMessage(messages, warning);
  // The test has to look at the taken copy, as `issues` is already empty here.
  if (HasDirectionsProblems(taken)) throw HrException(E_FAIL, Message::DirectionsError);
}

}  // namespace kovu::DirectionsX
