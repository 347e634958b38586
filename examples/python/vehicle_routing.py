"""Serves the orders from one depot with a number of vans, and prints each van's orders in the order of its visits.

    python3 vehicle_routing.py NETWORK DEPOTS DEPOT_NAME ORDERS VANS
"""

import sys

import travexor


def main(network, depots, depot_name, orders, vans):
    vrp = travexor.VehicleRoutingProblem(network)
    vrp.load(travexor.VehicleRoutingProblemInputDataType.DEPOTS, depots)
    vrp.load(travexor.VehicleRoutingProblemInputDataType.ORDERS, orders)
    with vrp.insertCursor(travexor.VehicleRoutingProblemInputDataType.ROUTES,
                          ["Name", "StartDepotName", "EndDepotName"]) as routes:
        for van in range(1, int(vans) + 1):
            routes.insertRow([f"Van {van}", depot_name, depot_name])
    result = vrp.solve()
    if not result.solveSucceeded:
        # The warnings name the rows that the solve refused; the error only says that some were.
        messages = [*result.solverMessages(travexor.MessageSeverity.WARNING),
                    *result.solverMessages(travexor.MessageSeverity.ERROR)]
        sys.exit("\n".join(text for _, _, text in messages))
    visits = {}
    with result.searchCursor(travexor.VehicleRoutingProblemOutputDataType.ORDERS,
                             ["Name", "RouteName", "Sequence"]) as rows:
        for name, route, sequence in rows:
            if route:
                visits.setdefault(route, []).append((sequence, name))
    with result.searchCursor(travexor.VehicleRoutingProblemOutputDataType.ROUTES, ["Name", "TotalTime"]) as rows:
        for route, minutes in rows:
            # A van that serves no order has no totals.
            if minutes is None:
                print(f"{route}: not used")
                continue
            stops = " ".join(name for _, name in sorted(visits.get(route, [])))
            print(f"{route}: {minutes:.2f} minutes: {stops}")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
