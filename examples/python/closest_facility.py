"""Finds for each incident the closest facility and prints which it is and how far away.

    python3 closest_facility.py NETWORK INCIDENTS FACILITIES
"""

import sys

import travexor


def main(network, incidents, facilities):
    closest = travexor.ClosestFacility(network)
    closest.travelDirection = travexor.TravelDirection.TO_FACILITY
    closest.load(travexor.ClosestFacilityInputDataType.INCIDENTS, incidents)
    closest.load(travexor.ClosestFacilityInputDataType.FACILITIES, facilities)
    result = closest.solve()
    if not result.solveSucceeded:
        sys.exit("\n".join(text for _, _, text in result.solverMessages(travexor.MessageSeverity.ERROR)))
    fields = ["IncidentOID", "FacilityOID", "Total_Minutes"]
    with result.searchCursor(travexor.ClosestFacilityOutputDataType.ROUTES, fields) as routes:
        for incident, facility, minutes in routes:
            print(f"incident {incident}: facility {facility}, {minutes:.2f} minutes")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
