/*
 * Creates the environment and the stages of the built-in engine, all from the one memory resource
 * given to the engine. The environment comes first, since every other factory works on the folder
 * behind it.
 */
#include "travexor/vrp/general/engine.h"

#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/general/solution.h"
#include "travexor/vrp/stages/loader.h"
#include "travexor/vrp/stages/stages.h"

namespace VRP::General {
namespace {

// The cast is unchecked: an environment that is not a `Folder` leads to undefined behaviour.
Folder& folder_of(Environment& environment) { return static_cast<Folder&>(environment); }

}  // namespace

Create_result Engine::create_environment(const Problem& problem, const Environment::Interrupt* interrupt) {
  Handle<Folder> folder = Folder::create(resource_, problem, interrupt);
  // Must be read before the handle is moved into the result. An empty handle is reported as lack
  // of memory, so callers can check the status alone.
  const Status status = folder ? Status::kOk : Status::kOutOfMemory;
  return {std::move(folder), status};
}

Handle<VRP::Preprocess> Engine::create_preprocess(Environment& environment) {
  return Preprocess::create(resource_, folder_of(environment));
}

Handle<VRP::Loader> Engine::create_loader(Environment& environment) {
  return Loader::create(resource_, folder_of(environment));
}

Handle<VRP::Construction> Engine::create_construction(Environment& environment) {
  return Construction::create(resource_, folder_of(environment));
}

Handle<VRP::Improvement> Engine::create_improvement(Environment& environment) {
  return Improve_algo::create(resource_, folder_of(environment));
}

Handle<VRP::Postprocess> Engine::create_postprocess(Environment& environment) {
  return Postprocess::create(resource_, folder_of(environment));
}

Handle<VRP::Solution> Engine::create_solution(const Environment& environment) {
  return Solution::create(resource_, static_cast<const Folder&>(environment));
}

}  // namespace VRP::General
