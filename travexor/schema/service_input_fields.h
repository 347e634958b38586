#pragma once

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "platform/framework/json.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// The inputs of a kind's synchronous routing-service task that hold features at network locations, besides the
/// barriers that every task has. Throws E_INVALIDARG for vehicle routing, whose job reads the fields of its own
/// task, and E_UNEXPECTED for a kind that has no synchronous task.
std::span<const std::wstring_view> ServiceLocatedInputs(SolverKind kind);

/// The field names that a routing service accepts for each input of its solve tool. Every solve has its own, since two
/// solves may talk to different services at once.
class ServiceInputFieldNames {
 public:
  using Names = std::set<std::wstring, std::less<>>;
  /// Gives the JSON text in which the service describes an input parameter.
  using Describe = std::function<std::wstring(std::wstring_view parameter)>;

  /// Reads the names of the inputs that an analysis of this kind sends. An input whose description cannot be read
  /// throws and keeps the names it had.
  void Fill(SolverKind kind, const Describe& describe);

  /// The names of an input parameter such as "Stops" or "Line_Barriers"; none until it has been filled.
  const Names& Of(std::wstring_view parameter) const;

 private:
  std::map<std::wstring_view, Names> names_;
};

}  // namespace kovu
