#pragma once

#include "travexor/directions/data/data_access.h"
#include "travexor/interfaces/custom_directions.h"

namespace kovu::DirectionsX {

/// Lets the network's custom directions component, if it has one that takes part, edit the items of each route.
class CustomDirectionsGenerator final : public custom_directions_generator {
 public:
  /// Asks the component whether it takes part, and throws its failure.
  explicit CustomDirectionsGenerator(DataAccess& data);

  /// After a failure the items are as they were.
  bool generate(directions_route& route, item_list& items) override;

 private:
  DataAccess& data_;
  Ref<IRZCustomDirections> client_;
};

}  // namespace kovu::DirectionsX
