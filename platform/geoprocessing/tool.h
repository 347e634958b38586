#pragma once

#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu::gp {

/// What a tool has at hand while it executes.
struct Execution {
  Environment& environment;
  Messages& messages;
  TrackCancel& track_cancel;
};

/// A geoprocessing tool. It is mixed into an object, so that a module can bring its own base.
///
/// One object is validated several times and then executed, so what it works out while validating is still there. It
/// fails by throwing, or by adding an error message; see RunTool.
class Tool : public virtual IUnknown {
 public:
  virtual Parameters ParameterInfo() const = 0;

  /// Leaves its findings in the parameters' messages, which are blank when it is called. With `update_values` it may
  /// fill in what the user has not given. By default: UpdateParameters, ValidateParameters, UpdateMessages.
  virtual void Validate(Parameters& parameters, bool update_values, Environment& environment);
  /// Keeps values, domains and enabled marks in step with one another. Messages that it sets are dropped.
  virtual void UpdateParameters(Parameters&, Environment&) {}
  /// Adds to, replaces or clears the messages of the standard validation.
  virtual void UpdateMessages(Parameters&, Environment&) {}

  virtual void Execute(Parameters& parameters, Execution& run) = 0;
};

/// The standard validation of one parameter, which replaces its message: a required value must be there (735), input
/// data must exist (732), a value must be of its type (840) and in its domain (800), and an output file or dataset may
/// exist only if it may be overwritten (258). Says whether the value is there and has no error.
bool ValidateParameter(Parameters& parameters, size_t index, Environment& environment);
/// The same for all.
void ValidateParameters(Parameters& parameters, Environment& environment);

}  // namespace kovu::gp
