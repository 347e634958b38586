/*
 * Passes a route's direction items through the network's custom component: they are hung on the
 * route's elements as direction points, edited through a result view, and read back in the order
 * of the route.
 */
#include "travexor/directions/output/custom/custom_generator.h"

#include "travexor/directions/output/custom/direction_point.h"
#include "travexor/directions/output/custom/result_view.h"

namespace kovu::DirectionsX {
namespace {

/// Takes the route back however the call ends.
struct Loan {
  // Points that the component still holds afterwards fail with E_UNEXPECTED, since Item() asks
  // whether the route is lent.
  ~Loan() { route->TakeBack(); }

  Ref<LentRoute> route;
};

void GroupDirectionPointsByElement(const item_list& items, LentRoute& loan) {
  for (const DirectionItem& item : items) {
    if (item.position) loan.PointsAt(item.position.index())->push_back(Make<RZDirectionPoint>(&loan, item));
  }
}

item_list CollectItems(LentRoute& loan) {
  item_list items;
  for (size_t i = 0; i < loan.route().size(); ++i) {
    for (const Ref<RZDirectionPoint>& point : loan.PointsAt(i)->ElementsWithInterface<RZDirectionPoint>()) {
      // Catches a point of another loan, and one that was created but never placed by a cursor,
      // whose loan is null.
      if (point->loan() != &loan) throw HrException(E_FAIL, L"A direction point does not lie on its route.");
      items.push_back(point->Item());
    }
  }
  return items;
}

}  // namespace

CustomDirectionsGenerator::CustomDirectionsGenerator(DataAccess& data)
    : data_(data), client_(As<IRZCustomDirections>(data.network().CustomDirections())) {
  // Without a client, generate() returns false and leaves the items alone.
  if (client_ && !Get(client_, &IRZCustomDirections::Initialize, &data.network())) client_.reset();
}

bool CustomDirectionsGenerator::generate(directions_route& route, item_list& items) {
  if (!client_) return false;
  const Loan loan{Make<LentRoute>(route, data_)};
  GroupDirectionPointsByElement(items, *loan.route);
  if (Failed(client_->Generate(Make<RZDirectionsResultView>(loan.route)))) ThrowDirectionsError(error_code::unknown);
  // Must run while the loan lasts, as Item() throws after it. The component's failure has thrown
  // before this assignment, which keeps the old list.
  items = CollectItems(*loan.route);
  return true;
}

}  // namespace kovu::DirectionsX
