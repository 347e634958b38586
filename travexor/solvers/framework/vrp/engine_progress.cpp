/*
 * Drives the progress bar of a solve through its stages, stepping it only when the engine has not
 * taken the stepping over.
 */
#include "travexor/solvers/framework/vrp/engine_progress.h"

#include "travexor/solvers/framework/vrp/messages.h"

namespace kovu {

namespace {
// Matches the three Advance calls of a pass, from Inserting, Improving and Finished.
constexpr int32_t kStages = 3;
}  // namespace

EngineProgress::EngineProgress(TrackCancel* cancel, VRP::Environment& environment) : progressor_(cancel) {
  engine_driven_ = environment.set_progressor(*this);
  if (!engine_driven_) progressor_->Start(kStages);
}

void EngineProgress::Loading() {
  progressor_->SetPosition(0);
  progressor_->SetMessage(Message::VrpLoadingInitialSolution);
}

void EngineProgress::Inserting() {
  Advance();
  progressor_->SetMessage(Message::VrpInsertingOrders);
}

void EngineProgress::Improving() {
  Advance();
  progressor_->SetMessage(Message::VrpImprovingSolution);
}

void EngineProgress::Finished() { Advance(); }

void EngineProgress::Advance() {
  // An engine that steps for itself would otherwise be counted twice.
  if (!engine_driven_) progressor_->Step();
}

}  // namespace kovu
