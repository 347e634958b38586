#pragma once

#include <stdexcept>
#include <string>

namespace kovu::rz {

/// A failure of the search engine, with a UTF-8 text.
class Err : public std::runtime_error {
 public:
  enum class Code { unexpected = 1, cancelled = 2, invalid_argument = 3 };

  Err(Code code, const std::string& text) : std::runtime_error(text), code_(code) {}
  static Err unexpected() { return {Code::unexpected, "An unexpected error occurred in the network search."}; }
  static Err cancelled() { return {Code::cancelled, "The search was cancelled."}; }

  Code code() const { return code_; }

 private:
  Code code_;
};

}  // namespace kovu::rz
