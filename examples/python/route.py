"""Finds the best route through the stops of a point table, in their order, and prints its cost and length.

    python3 route.py NETWORK STOPS
"""

import sys

import travexor


def main(network, stops):
    route = travexor.Route(network)
    route.load(travexor.RouteInputDataType.STOPS, stops)
    result = route.solve()
    if not result.solveSucceeded:
        sys.exit("\n".join(text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)))
    with result.searchCursor(travexor.RouteOutputDataType.ROUTES, ["Name", "Total_Minutes", "Total_Kilometers"]) as rows:
        for name, minutes, kilometers in rows:
            print(f"{name}: {minutes:.2f} minutes, {kilometers:.3f} km")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
