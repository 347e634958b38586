#pragma once

#include <cstdint>

#include "platform/framework/track_cancel.h"
#include "travexor/vrp/engine/environment.h"

namespace kovu {

/// The progressor of a fleet solve while its engine runs: taken off the cancel tracker, so that inner solves do not
/// move it, and given back hidden at the end. It shows three steps, loading, inserting and improving, which every
/// pass of the engine starts again; an engine that reports progress itself gets it, and the solve only sets the
/// messages.
class EngineProgress final : public VRP::Environment::Progressor {
 public:
  EngineProgress(TrackCancel* cancel, VRP::Environment& environment);

  void start(int32_t step_count) override { progressor_->Start(step_count); }
  void step() override { progressor_->Step(); }

  void Loading();
  void Inserting();
  void Improving();
  void Finished();

 private:
  void Advance();

  DetachedProgressor progressor_;
  bool engine_driven_ = false;
};

}  // namespace kovu
