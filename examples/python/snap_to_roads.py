"""Matches a GPS track to the roads of a network, writes the snapped points and the matched lines into a GeoPackage,
and prints the solve's warnings and whether any point was left unsnapped.

    python3 snap_to_roads.py NETWORK POINTS OUTPUT.gpkg

The points need a "location_timestamp" date field; "horizontal_accuracy" (meters), "speed" (meters per second) and
"course" (degrees) are used when they are there.
"""

import sys

import travexor


def main(network, points, output):
    snap = travexor.SnapToRoads(network)
    snap.returnLines = True
    snap.load(points)
    result = snap.solve()
    if not result.solveSucceeded:
        # The warnings say why, as "Need at least 2 valid points."
        sys.exit("\n".join(text for _, _, text in result.messages(1) + result.messages(2)))
    result.export(travexor.SnapToRoadsOutput.POINTS, output + "/SnappedPoints")
    result.export(travexor.SnapToRoadsOutput.LINES, output + "/MatchedLines")
    for _, _, text in result.messages(1):
        print(text)
    print("unsnapped points: " + ("some" if result.hasUnsnappedPoints else "none"))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
