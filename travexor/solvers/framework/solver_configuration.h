#pragma once

#include <filesystem>
#include <string_view>

#include "platform/framework/files.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// The file in which an installation gives the fields of each solver's classes their defaults and the names of the
/// input fields that are loaded into them.
class RZSolverConfiguration {
 public:
  explicit RZSolverConfiguration(std::filesystem::path file = ResourceFolder() / "RZSolverConfiguration.xml")
      : file_(std::move(file)) {}

  /// What the file says of other solvers, classes or fields is passed over, and a class that is as the file says is not
  /// written to. Throws for a file that cannot be read or is of another kind.
  void Apply(std::wstring_view solver_name, IRZContext& context) const;

 private:
  std::filesystem::path file_;
};

}  // namespace kovu
