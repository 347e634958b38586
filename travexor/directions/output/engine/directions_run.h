#pragma once

#include "platform/framework/arrays.h"
#include "travexor/directions/output/custom/custom_generator.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Describes routes of one solved context, one after another on the calling thread.
///
/// What is wrong with the network, the solve or a route goes to the messages and is then thrown as E_FAIL. A
/// cancellation is thrown as E_ABORT.
class DirectionsRun {
 public:
  /// Reads the context and checks that directions can be had from it. `cancel` may be null.
  DirectionsRun(const directions_resources& resources, IRZContext& context, Messages& messages, TrackCancel* cancel);

  const DirectionsRouteContext& context() const { return context_; }
  DataAccess& data() { return data_; }

  /// Hands each of these rows of the route class, or all its rows for null, to the writer, and finishes that.
  void DescribeRoutes(const ObjectArray* routes, DirectionsWriter& writer);

 private:
  void DescribeRoute(Row& row, const generation_environment& environment, DirectionsWriter& writer);
  item_list RunDirectionsForRoute(const generation_environment& environment, directions_route& route);
  /// Reports the issues so far, and looks for a cancellation.
  void Checkpoint();

  const directions_resources& resources_;
  Messages& messages_;
  TrackCancel* cancel_;
  DirectionsRouteContext context_;
  SnapshotScope network_snapshot_;
  DataAccess data_;
};

}  // namespace kovu::DirectionsX
