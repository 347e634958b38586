"""Solves a cost matrix between two point tables and writes one line per pair that a route joins.

    python3 od_cost_matrix.py NETWORK ORIGINS DESTINATIONS OUT.csv

NETWORK is a built network such as city.lms/main/Streets_ND, ORIGINS and DESTINATIONS point tables such as
city.lms/Sources. Each line of OUT.csv holds the origin's and the destination's numbers, from 1 in the order of their
rows, and the cost of the best route in the units of the travel mode's impedance attribute.
"""

import csv
import sys

import travexor


def main(network_path, origins, destinations, output):
    network = travexor.NetworkDataset(network_path)
    mode = network.default_travel_mode
    impedance = mode.impedance
    units = network.attribute_units[impedance]

    matrix = travexor.ODCostMatrix(network)
    matrix.travelMode = mode
    # The lines give the time and the distance in the units that the matrix is asked for: those of the impedance.
    if impedance == mode.time_attribute_name:
        cost_field = "Total_Time"
        matrix.timeUnits = units
    else:
        cost_field = "Total_Distance"
        matrix.distanceUnits = units
    matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, origins)
    matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, destinations)

    result = matrix.solve()
    if not result.solveSucceeded:
        for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR):
            print(text, file=sys.stderr)
        return 1

    fields = ["OriginID", "DestinationID", cost_field]
    with open(output, "w", newline="") as file:
        writer = csv.writer(file)
        writer.writerow(["OriginID", "DestinationID", "Total_" + impedance])
        with result.searchCursor(travexor.ODCostMatrixOutputDataType.LINES, fields) as lines:
            writer.writerows(lines)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
