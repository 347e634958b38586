#pragma once

/// The directions core's one exception type, and the log of a directions request.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kovu::travexor::directions {

enum class error_code : int32_t {
  unknown = 0,  ///< A read of the data access failed.
  unexpected = 1,
  not_implemented = 2,
  invalid_attribute_type = 3,
  invalid_resources = 4,
  missing_string = 5,
  resource_version = 6,
  resource_file_not_found = 7,
  not_configured = 8,
  no_length_attribute = 9,
  solve_required = 10,
  time_attribute_mismatch = 11,
  no_time_attribute = 12,
  invalid_length_units = 13,
  style_not_found = 14,
  language_not_found = 15,  ///< Only ever a warning.
};

class code_exception : public std::exception {
 public:
  explicit code_exception(error_code code) : code_(code) {}
  error_code code() const { return code_; }
  const char* what() const noexcept override;

 private:
  error_code code_;
};

[[noreturn]] void ThrowDirectionsError(error_code code);

/// Problems and warnings of one request, which the engine turns into messages.
struct directions_messages {
  struct field_issue {
    std::wstring table;
    std::wstring field;
  };
  struct row_issue {
    int64_t row = 0;
    std::wstring table;
    std::wstring field;
  };
  struct coded_issue {
    error_code code = error_code::unknown;
    std::wstring text;
  };

  void AddMissingField(std::wstring_view table, std::wstring_view field);
  void AddTypeMismatch(std::wstring_view table, std::wstring_view field);
  void AddError(error_code code) { AddErrorWithText(code, {}); }
  void AddErrorWithText(error_code code, std::wstring_view text);
  void AddWarning(error_code code, std::wstring_view text);

  std::vector<field_issue> missing_fields;
  std::vector<row_issue> invalid_rows;  ///< Not written by the core.
  std::vector<field_issue> type_mismatches;
  std::vector<coded_issue> errors;
  std::vector<coded_issue> warnings;
};

/// Whether the log holds anything but warnings.
bool HasDirectionsProblems(const directions_messages& log);
void ClearDirectionsMessages(directions_messages& log);

}  // namespace kovu::travexor::directions
