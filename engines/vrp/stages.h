#pragma once

#include "engines/vrp/environment.h"
#include "travexor/vrp/engine/stages.h"

namespace VRP::Medium_density {

/// Flattens the problem and empties the routes; a route that breaks a limit even without orders is kept out of use.
class Preprocess final : public Disposable<Preprocess, VRP::Preprocess> {
 public:
  explicit Preprocess(Environment& environment) : environment_(environment) {}
  Status execute(Solution& solution) override;

 private:
  Environment& environment_;
};

/// Puts the pre-assigned orders into their routes in the given order. An order that must keep its route and
/// sequence is locked there; a route that then breaks a constraint is left as it is and reported.
class Loader final : public Disposable<Loader, VRP::Loader> {
 public:
  explicit Loader(Environment& environment) : Disposable(environment.problem()), environment_(environment) {}
  Status reset() override;
  Status execute(Solution& solution) override;

 private:
  Environment& environment_;
};

/// Inserts every order that is in no route yet where it costs least and breaks nothing.
class Construction final : public Disposable<Construction, VRP::Construction> {
 public:
  explicit Construction(Environment& environment) : environment_(environment) {}
  Status execute(Solution& solution) override;

 private:
  Environment& environment_;
};

/// The search of `improve_plan`.
class Improvement final : public Disposable<Improvement, VRP::Improvement> {
 public:
  explicit Improvement(Environment& environment) : environment_(environment) {}
  Status execute(Solution& solution) override;

 private:
  Environment& environment_;
};

/// A last local search that only accepts feasible results.
class Postprocess final : public Disposable<Postprocess, VRP::Postprocess> {
 public:
  explicit Postprocess(Environment& environment) : environment_(environment) {}
  Status execute(Solution& solution) override;

 private:
  Environment& environment_;
};

}  // namespace VRP::Medium_density
