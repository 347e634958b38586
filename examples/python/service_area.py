"""Draws the areas that can be reached from each facility within 2 and 5 minutes, and prints their outlines' sizes.

    python3 service_area.py NETWORK FACILITIES
"""

import sys

import travexor


def main(network, facilities):
    area = travexor.ServiceArea(network)
    area.defaultImpedanceCutoffs = [2.0, 5.0]
    area.load(travexor.ServiceAreaInputDataType.FACILITIES, facilities)
    result = area.solve()
    if not result.solveSucceeded:
        sys.exit("\n".join(text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)))
    fields = ["FacilityOID", "FromBreak", "ToBreak", "SHAPE@"]
    with result.searchCursor(travexor.ServiceAreaOutputDataType.POLYGONS, fields) as polygons:
        for facility, low, high, vertices in polygons:
            print(f"facility {facility}, {low:g} to {high:g} minutes: {len(vertices)} vertices")

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
