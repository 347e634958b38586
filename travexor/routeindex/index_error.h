#pragma once

#include <stdexcept>

namespace kovu::RouteIndex {

/// A fault of the route index: a damaged file, an element that is not there. Its text is fixed English, which the
/// opener turns into the message that the user sees and which otherwise ends the solve.
class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const char* text) { throw IndexError(text); }
inline void Require(bool condition, const char* text) {
  if (!condition) Fail(text);
}

}  // namespace kovu::RouteIndex
