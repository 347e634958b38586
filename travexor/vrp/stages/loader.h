#pragma once

#include "travexor/vrp/engine/stages.h"
#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Builds routes from given stops. It adds the breaks and the renewals that a route needs unless the stops include
/// one. A route that is infeasible as given keeps its stops and shows its violations; that is not a failure.
class Loader final : public Disposable<Loader, VRP::Loader> {
 public:
  explicit Loader(Folder& folder) : Disposable(folder.problem()), folder_(folder) {}

  Status reset() override;
  Status execute(VRP::Solution& solution) override;

 private:
  Folder& folder_;
};

}  // namespace VRP::General
