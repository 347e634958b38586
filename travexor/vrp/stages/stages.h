#pragma once

#include "travexor/vrp/engine/stages.h"
#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/model/out_of_memory.h"

namespace VRP::General {

Status preprocess(Folder& folder);
Status run_construction(Folder& folder);
Status run_improvement(Folder& folder);
Status postprocess(Folder& folder);

/// Takes every order out of its route, then constructs and improves anew. The route solver's best-sequence search
/// runs it between preprocessing and postprocessing.
Status solve_sequence(Folder& folder);

/// One of the functions above as a stage object.
template <typename Interface, Status (*kRun)(Folder&)>
class Stage final : public Disposable<Stage<Interface, kRun>, Interface> {
 public:
  explicit Stage(Folder& folder) : folder_(folder) {}

  Status execute(VRP::Solution&) override {
    return catch_out_of_memory([this] { return kRun(folder_); });
  }

 private:
  Folder& folder_;
};

using Preprocess = Stage<VRP::Preprocess, preprocess>;
using Construction = Stage<VRP::Construction, run_construction>;
using Improve_algo = Stage<VRP::Improvement, run_improvement>;
using Postprocess = Stage<VRP::Postprocess, postprocess>;

}  // namespace VRP::General
