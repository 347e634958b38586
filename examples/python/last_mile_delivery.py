"""Plans a day of deliveries from one depot with a number of vans from eight in the morning, and prints each van's
orders in the order of its visits.

    python3 last_mile_delivery.py NETWORK DEPOTS DEPOT_NAME ORDERS VANS
"""

import datetime
import sys

import travexor


def main(network, depots, depot_name, orders, vans):
    delivery = travexor.LastMileDelivery(network)
    delivery.earliestRouteStartDate = datetime.datetime.combine(datetime.date.today(), datetime.time())
    delivery.earliestRouteStartTime = datetime.datetime(1899, 12, 30, 8, 0)
    delivery.maxRouteTotalTime = 480.0
    delivery.load(travexor.LastMileDeliveryInputDataType.DEPOTS, depots)
    delivery.load(travexor.LastMileDeliveryInputDataType.ORDERS, orders)
    with delivery.insertCursor(travexor.LastMileDeliveryInputDataType.ROUTES,
                               ["Name", "StartDepotName", "EndDepotName"]) as routes:
        for van in range(1, int(vans) + 1):
            routes.insertRow([f"Van {van}", depot_name, depot_name])
    result = delivery.solve()
    if not result.solveSucceeded:
        # The warnings name the rows that the solve refused; the error only says that some were.
        messages = [*result.solverMessages(travexor.MessageSeverity.WARNING),
                    *result.solverMessages(travexor.MessageSeverity.ERROR)]
        sys.exit("\n".join(text for _, _, text in messages))
    visits = {}
    with result.searchCursor(travexor.LastMileDeliveryOutputDataType.ORDERS,
                             ["Name", "RouteName", "Sequence"]) as rows:
        for name, route, sequence in rows:
            if route:
                visits.setdefault(route, []).append((sequence, name))
    for route in sorted(visits):
        print(f"{route}: " + " ".join(name for _, name in sorted(visits[route])))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
