"""Chooses the facilities that put the demand points nearest, and prints what each chosen one serves.

    python3 location_allocation.py NETWORK FACILITIES DEMAND_POINTS COUNT
"""

import sys

import travexor


def main(network, facilities, demand_points, count):
    allocation = travexor.LocationAllocation(network)
    allocation.problemType = travexor.LocationAllocationProblemType.MINIMIZE_IMPEDANCE
    allocation.facilityCount = int(count)
    allocation.load(travexor.LocationAllocationInputDataType.FACILITIES, facilities)
    allocation.load(travexor.LocationAllocationInputDataType.DEMAND_POINTS, demand_points)
    result = allocation.solve()
    if not result.solveSucceeded:
        sys.exit("\n".join(text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)))
    fields = ["FacilityOID", "FacilityType", "DemandCount", "Total_Minutes"]
    chosen = 3
    with result.searchCursor(travexor.LocationAllocationOutputDataType.FACILITIES, fields) as rows:
        for facility, kind, demand, minutes in rows:
            if kind == chosen:
                print(f"facility {facility}: {demand} demand points, {minutes:.2f} minutes in all")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
