"""A routing service for tests: a portal that federates one server, and on that server the GP service
Routing/NetworkAnalysis, whose jobs solve on a fixture network through the travexor package.

    python3 routing_service.py [--behaviour NAME] [--network CATALOG_PATH] [--description JSON_FILE]
                               [--certificate PEM --key PEM]

It prints "port N" once it listens on 127.0.0.1. docs/routing-services.md describes the protocol. What the service
does wrong on purpose is one row of BEHAVIOURS; the test picks the row by name.
"""

import datetime
import io
import itertools
import json
import sys
import threading
import time
import traceback
import urllib.parse
import zipfile
from http.server import BaseHTTPRequestHandler

import serving

TOKEN = "test-token"
SERVICE = "Routing/NetworkAnalysis"
PRIVILEGES = ["portal:user:networkanalysis", "premium:user:networkanalysis"]

# The helper services of the portal. Every kind is solved by the one GP service.
HELPER_SERVICES = ("asyncRoute", "asyncClosestFacility", "asyncServiceArea", "asyncODCostMatrix",
                   "asyncLocationAllocation", "asyncVRP", "asyncFleetRouting", "routingUtilities")

# Each behaviour changes some of these. "statuses" is the job status that each status query reports in turn; the
# last one stays. The numbers are those of the protocol: 1 submitted, 3 executing, 4 succeeded, 5 failed, 6 timed
# out, 7 cancelling, 8 cancelled, 9 deleted.
NORMAL = {
    "token": TOKEN,
    "users": {"analyst": "open sesame & more"},  # who may ask {portal}/generateToken for the token, and their passwords
    "referer": None,  # the referer that the token is bound to; requests without it are refused
    "missing_inputs": (),  # the inputs that the descriptions of the tasks leave out
    "missing_tasks": (),  # the tasks that the GP service does not have
    "privileges": PRIVILEGES,
    "rest_version": 10.9,
    "statuses": [1, 3, 4],
    "failed_polls": 0,  # the first status queries that answer HTTP 500
    "failed_results": 0,  # the first result queries that answer HTTP 500
    "silent_jobs": False,  # every request about a submitted job waits without an answer
    "refuse_submit": False,  # submitJob answers the error code 413
    "slow_submit": False,  # submitJob waits without an answer
    "honour_cancel": True,  # a cancel while executing ends the job with 8
    "messages": [],  # extra job messages: (type, text)
    "progress": [],  # progress texts of the executing job, in turn
    "data_file": None,  # what the job's "Output_Route_Data" is: None, "zip", "hostile_zip" or "hostile_url"
    "mangled_routes": None,  # what is wrong with the routes: None, "points" or "huge_ids" (beyond 32 bits)
    "helper_services": HELPER_SERVICES,  # the portal's helper services besides "route"
}

BEHAVIOURS = {
    "normal": {},
    "wrong_token": {"token": "another-token"},
    "no_privilege": {"privileges": ["portal:user:viewer"]},
    "four_failed_polls": {"failed_polls": 4},
    "five_failed_polls": {"failed_polls": 5},
    "six_failed_polls": {"failed_polls": 6},
    "seven_failed_polls": {"failed_polls": 7},
    # A job that executes from the start, whose first status query fails.
    "failed_poll_while_executing": {"failed_polls": 1, "statuses": [3, 3, 3, 3, 4]},
    "failed": {"statuses": [1, 3, 5], "messages": [(2, "ERROR 30209: The service could not solve.")]},
    "timed_out": {"statuses": [1, 3, 6]},
    "cancelling": {"statuses": [1, 3, 7, 7, 4]},
    "cancelled": {"statuses": [1, 3, 8]},
    "cancel_reaches_service": {"statuses": [1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4]},
    "cancel_ignored": {"statuses": [1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4], "honour_cancel": False},
    "cancel_ignored_then_failed": {"statuses": [1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 5], "honour_cancel": False},
    "deleted": {"statuses": [1, 3, 9]},
    "queued": {"statuses": [1, 2]},
    # A job that runs past a minute and tells each query its progress, so that a client's test sees when it asked.
    "long_job": {"statuses": [*[3] * 45, 4], "progress": ['{"message":"Solving"}']},
    "promoted_warning": {"messages": [(1, "WARNING 30089: Some stops are not located."),
                                      (1, "WARNING 30088: Nothing that stops the solve.")]},
    "huge_warning_code": {"messages": [(1, "WARNING 99999999999: Too large a code.")]},
    "huge_status": {"statuses": [1, 3, 2 ** 32 + 5]},
    "odd_answers": {"statuses": [1, 3, 3, 3, 3, 3, 3, 5], "progress": ["", {"type": "step", "percent": 5}],
                    "messages": [("warning", "A type that is no number."), (1, {"code": 1}),
                                 (2, "ERROR 30209: The service could not solve.")]},
    "echoed_token": {"statuses": [1, 3, 3, 4], "progress": ['{"message":"Solving for test-token"}'],
                     "messages": [(1, "WARNING 30088: The token test-token expires soon.")]},
    "refused": {"refuse_submit": True},
    "slow_submit": {"slow_submit": True},
    "failed_results": {"failed_results": 2},
    "silent_jobs": {"silent_jobs": True},
    "no_results": {"failed_results": 99},
    "progress": {"statuses": [1, 3, 3, 3, 4],
                 "progress": ["", '{"type":"step","percent":40}', "not json", '{"message":"Writing"}', ""]},
    "fractional_progress": {"statuses": [1, 3, 3, 3, 3, 3, 3, 4],
                            "progress": ["", *3 * ['{"type":"step","percent":40.5}'],
                                         '{"type":"step","percent":1e300}']},
    "point_routes": {"mangled_routes": "points"},
    "huge_route_ids": {"mangled_routes": "huge_ids"},
    "old_version": {"rest_version": "10.8", "data_file": "zip"},
    "newer_field_types": {"rest_version": 11.2},
    "task_without_stops": {"missing_inputs": ("Stops",)},
    "task_without_route_turns": {"missing_inputs": ("Populate_Route_Turns",)},
    "fleet_task_without_ignore": {"missing_inputs": ("ignore_invalid_order_locations",)},
    "hostile_zip": {"rest_version": "10.8", "data_file": "hostile_zip"},
    "hostile_url": {"rest_version": "10.8", "data_file": "hostile_url"},
    "no_helper_services": {"helper_services": ("routingUtilities",)},
    "no_last_mile_task": {"missing_tasks": ("SolveLastMileDelivery",)},
    "referer_bound": {"referer": "https://scripts.example"},
}

FEET_PER_KILOMETER = 3280.839895013123
KILOMETERS_PER_MILE = 1.609344


def doubles(prefix, units=("Minutes", "Miles", "Kilometers")):
    return [{"name": prefix + u, "type": "Double"} for u in units]

def feature_input(name, geometry_type, fields, with_id=True):
    identity = [{"name": "ObjectID", "type": "OID"}] if with_id else []
    return {"name": name, "dataType": "GPFeatureRecordSetLayer", "direction": "Input",
            "defaultValue": {"geometryType": geometry_type,
                             "fields": identity + [{"name": f} for f in fields]}}


def value_input(name, data_type, default=None):
    return {"name": name, "dataType": data_type, "direction": "Input", "defaultValue": default}


def outputs(*names):
    """The outputs of a task in the service's order: a client finds each by its place."""
    types = {"Solve_Succeeded": "GPBoolean", "Output_Route_Data": "GPDataFile", "solve_succeeded": "GPBoolean",
             PACKAGE: "GPDataFile",
             "out_route_data": "GPDataFile", "output_route_data": "GPDataFile"}
    return [{"name": n, "dataType": types.get(n, "GPFeatureRecordSetLayer"), "direction": "Output"} for n in names]


# What every solving task takes besides its locations, as a routing service describes it.
SHARED_INPUTS = [
    feature_input("Point_Barriers", "Point", ["Name"], with_id=False),
    feature_input("Line_Barriers", "Polyline", ["Name"], with_id=False),
    feature_input("Polygon_Barriers", "Polygon", ["Name"], with_id=False),
    value_input("Travel_Mode", "GPString"),
    value_input("Use_Hierarchy", "GPBoolean", True),
    value_input("UTurn_at_Junctions", "GPString", "Allowed"),
    value_input("Time_of_Day", "GPDate"),
    value_input("Time_Zone_for_Time_of_Day", "GPString", "Geographically Local"),
    value_input("Accumulate_Attributes", "GPMultiValue:GPString", []),
    value_input("Overrides", "GPString", ""),
    value_input("Ignore_Invalid_Locations", "GPBoolean", True),
    value_input("Save_Output_Network_Analysis_Layer", "GPBoolean", False),
]

# The output of a task that saves the layer that it solved, when asked to; last, so that the others keep their places.
PACKAGE = "Output_Network_Analysis_Layer_Package"

ROUTE_PARAMETERS = [
    feature_input("Stops", "Point", ["Name", "RouteName", "Sequence"]),
    *SHARED_INPUTS,
    value_input("Measurement_Units", "GPString", "Minutes"),
    value_input("Reorder_Stops_To_Find_Optimal_Routes", "GPBoolean", False),
    value_input("Preserve_Terminal_Stops", "GPString", "Preserve First"),
    value_input("Use_Time_Windows", "GPBoolean", False),
    value_input("Route_Shape", "GPString", "True Shape"),
    value_input("Populate_Directions", "GPBoolean", False),
    value_input("Save_Route_Data", "GPBoolean", False),
    value_input("Directions_Language", "GPString", "en"),
    value_input("Directions_Distance_Units", "GPString", "Miles"),
    value_input("Directions_Style_Name", "GPString", "NA Desktop"),
    *outputs("Solve_Succeeded", "Output_Routes", "Output_Route_Edges", "Output_Directions", "Output_Stops",
             "Output_Network_Analysis_Layer", "Output_Route_Data", PACKAGE),
    # After the outputs, so that the inputs that the other tasks share keep their places.
    value_input("Populate_Route_Edges", "GPBoolean", False),
    value_input("Populate_Route_Junctions", "GPBoolean", False),
    value_input("Populate_Route_Turns", "GPBoolean", False),
]

ECHO_PARAMETERS = [
    {"name": "Rows", "dataType": "RecordSet", "direction": "Input", "defaultValue": {"fields": []}},
    {"name": "Output_Rows", "dataType": "RecordSet", "direction": "Output"},
    {"name": "Output_Route_Data", "dataType": "DataFile", "direction": "Output"},
]

def point_input(name):
    return {"name": name, "dataType": "FeatureSet", "direction": "Input",
            "defaultValue": {"geometryType": "Point",
                             "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"}]}}


BARRIER_PARAMETERS = SHARED_INPUTS[:3]
ROUTE_OUTPUT_INPUTS = ROUTE_PARAMETERS[len(SHARED_INPUTS) + 5:len(SHARED_INPUTS) + 11]
CLOSEST_FACILITY_PARAMETERS = [
    feature_input("Incidents", "Point", ["Name"]), feature_input("Facilities", "Point", ["Name"]), *SHARED_INPUTS,
    value_input("Measurement_Units", "GPString", "Minutes"),
    value_input("Number_of_Facilities_to_Find", "GPLong", 1),
    value_input("Cutoff", "GPDouble"),
    value_input("Travel_Direction", "GPString", "Facility to Incident"),
    *ROUTE_OUTPUT_INPUTS,
    *outputs("Output_Routes", "Output_Directions", "Solve_Succeeded", "Output_Network_Analysis_Layer",
             "Output_Result_File", "Output_Route_Data", "Output_Incidents", "Output_Facilities", PACKAGE),
]
OD_PARAMETERS = [
    feature_input("Origins", "Point", ["Name"]), feature_input("Destinations", "Point", ["Name"]), *SHARED_INPUTS,
    value_input("Time_Units", "GPString", "Minutes"),
    value_input("Distance_Units", "GPString", "Kilometers"),
    value_input("Number_of_Destinations_to_Find", "GPLong"),
    value_input("Cutoff", "GPDouble"),
    value_input("Origin_Destination_Line_Shape", "GPString", "None"),
    *outputs("Solve_Succeeded", "Output_Origin_Destination_Lines", "Output_Origins", "Output_Destinations", PACKAGE),
]

LOCATION_ALLOCATION_PARAMETERS = [
    feature_input("Facilities", "Point", ["Name"]), feature_input("Demand_Points", "Point", ["Name"]),
    *SHARED_INPUTS,
    value_input("Measurement_Units", "GPString", "Minutes"),
    value_input("Number_of_Facilities_to_Find", "GPLong", 1),
    value_input("Default_Measurement_Cutoff", "GPDouble"),
    value_input("Problem_Type", "GPString", "Minimize Impedance"),
    value_input("Default_Capacity", "GPDouble", 1),
    value_input("Target_Market_Share", "GPDouble", 10),
    value_input("Measurement_Transformation_Model", "GPString", "Linear"),
    value_input("Measurement_Transformation_Factor", "GPDouble", 1),
    value_input("Travel_Direction", "GPString", "Facility to Demand"),
    value_input("Allocation_Line_Shape", "GPString", "None"),
    *outputs("Solve_Succeeded", "Output_Allocation_Lines", "Output_Facilities", "Output_Demand_Points",
             "Output_Network_Analysis_Layer", PACKAGE),
]
SERVICE_AREA_PARAMETERS = [
    feature_input("Facilities", "Point", ["Name"]), *SHARED_INPUTS,
    value_input("Break_Values", "GPString", "5 10"),
    value_input("Break_Units", "GPString", "Minutes"),
    value_input("Travel_Direction", "GPString", "Away From Facility"),
    value_input("Polygons_for_Multiple_Facilities", "GPString", "Overlapping"),
    value_input("Polygon_Overlap_Type", "GPString", "Rings"),
    value_input("Polygon_Detail", "GPString", "Standard"),
    value_input("Polygon_Trim_Distance", "GPLinearUnit", {"distance": 100, "units": "Meters"}),
    value_input("Output_Type", "GPString", "Polygons"),
    value_input("Exclude_Sources_from_Polygon_Generation", "GPMultiValue:GPString", []),
    *outputs("Output_Service_Areas", "Solve_Succeeded", "Output_Network_Analysis_Layer", "Output_Facilities",
             "Output_Service_Area_Lines", PACKAGE),
]

def typed_input(name, geometry_type, fields, data_type="GPFeatureRecordSetLayer"):
    """A record set input whose fields have their types, as the fleet tasks describe theirs."""
    schema = {"fields": [{"name": "ObjectID", "type": "OID"}] + [{"name": n, "type": t} for n, t in fields]}
    if geometry_type:
        schema["geometryType"] = geometry_type
    return {"name": name, "dataType": data_type, "direction": "Input", "defaultValue": schema}


def typed(kind, *names):
    return [(n, kind) for n in names]


# The vehicle-routing task speaks its own field names: numbered time windows, packed quantities, specialty lists.
VRP_PARAMETERS = [
    typed_input("orders", "Point", typed("String", "Name", "DeliveryQuantities", "PickupQuantities", "SpecialtyNames",
                                         "RouteName")
                + typed("Double", "ServiceTime", "MaxViolationTime1", "MaxViolationTime2", "Revenue")
                + typed("Date", "TimeWindowStart1", "TimeWindowEnd1", "TimeWindowStart2", "TimeWindowEnd2",
                        "InboundArriveTime", "OutboundDepartTime")
                + typed("Integer", "AssignmentRule", "Sequence", "CurbApproach")),
    typed_input("depots", "Point", typed("String", "Name") + typed("Integer", "CurbApproach")
                + typed("Date", "TimeWindowStart1", "TimeWindowEnd1", "TimeWindowStart2", "TimeWindowEnd2")),
    typed_input("routes", None, typed("String", "Name", "StartDepotName", "EndDepotName", "Capacities",
                                      "SpecialtyNames")
                + typed("Double", "StartDepotServiceTime", "EndDepotServiceTime", "ArriveDepartDelay", "FixedCost",
                        "CostPerUnitTime", "CostPerUnitDistance", "CostPerUnitOvertime", "MaxTotalTime",
                        "MaxTotalTravelTime", "MaxTotalDistance")
                + typed("Date", "EarliestStartTime", "LatestStartTime", "OvertimeStartTime")
                + typed("Integer", "MaxOrderCount", "AssignmentRule"), "GPRecordSet"),
    typed_input("breaks", None, typed("String", "RouteName") + typed("Integer", "Precedence", "IsPaid", "Sequence")
                + typed("Double", "ServiceTime", "MaxViolationTime", "MaxTravelTimeBetweenBreaks", "MaxCumulWorkTime")
                + typed("Date", "TimeWindowStart", "TimeWindowEnd"), "GPRecordSet"),
    typed_input("route_zones", "Polygon", typed("String", "RouteName") + typed("Integer", "IsHardZone")),
    typed_input("route_renewals", None, typed("String", "RouteName", "DepotName", "Sequences")
                + typed("Double", "ServiceTime"), "GPRecordSet"),
    typed_input("order_pairs", None, typed("String", "FirstOrderName", "SecondOrderName")
                + typed("Double", "MaxTransitTime"), "GPRecordSet"),
    typed_input("point_barriers", "Point", typed("String", "Name") + typed("Integer", "BarrierType")
                + typed("Double", "Additional_Time", "Additional_Distance")),
    typed_input("line_barriers", "Polyline", typed("String", "Name")),
    typed_input("polygon_barriers", "Polygon", typed("String", "Name") + typed("Integer", "BarrierType")
                + typed("Double", "ScaledTimeFactor", "ScaledDistanceFactor")),
    value_input("time_units", "GPString", "Minutes"),
    value_input("distance_units", "GPString", "Miles"),
    value_input("default_date", "GPDate"),
    value_input("time_zone_usage_for_time_fields", "GPString", "GEO_LOCAL"),
    value_input("travel_mode", "GPString"),
    value_input("spatially_cluster_routes", "GPBoolean", True),
    value_input("use_hierarchy_in_analysis", "GPBoolean", True),
    value_input("time_window_factor", "GPString", "Medium"),
    value_input("excess_transit_factor", "GPString", "Medium"),
    value_input("populate_route_lines", "GPBoolean", True),
    value_input("route_line_simplification_tolerance", "GPLinearUnit"),
    value_input("populate_directions", "GPBoolean", False),
    value_input("directions_language", "GPString", "en"),
    value_input("directions_style_name", "GPString", "NA Desktop"),
    value_input("save_route_data", "GPBoolean", False),
    value_input("populate_stop_shapes", "GPBoolean", False),
    value_input("ignore_invalid_order_locations", "GPBoolean", False),
    value_input("overrides", "GPString", ""),
    value_input("locate_settings", "GPString", ""),
    *outputs("out_unassigned_stops", "out_stops", "out_routes", "out_directions", "solve_succeeded",
             "out_network_analysis_layer", "out_route_data", "out_result_file"),
]

# The last-mile task takes and gives the classes' own fields.
LAST_MILE_PARAMETERS = [
    typed_input("orders", "Point", typed("String", "Name", "RouteName") + typed("Double", "ServiceTime",
                                                                                   "MaxViolationTime")
                + typed("Integer", "AssignmentRule", "AnchorRule")),
    typed_input("depots", "Point", typed("String", "Name")),
    typed_input("routes", None, typed("String", "Name", "StartDepotName", "EndDepotName", "ZoneName")
                + typed("Double", "StartDepotServiceTime", "EndDepotServiceTime", "StartFlexibility",
                        "ArriveDepartDelay", "FixedCost", "CostPerUnitTime", "CostPerUnitDistance", "MaxTotalTime",
                        "MaxTotalTravelTime", "MaxTotalDistance")
                + typed("Integer", "MaxOrderCount", "IsHardZone", "AssignmentRule")
                + typed("DateOnly", "EarliestStartDate") + typed("TimeOnly", "EarliestStartTime"), "GPRecordSet"),
    typed_input("order_specialties", None, typed("String", "OrderName", "SpecialtyName"), "GPRecordSet"),
    typed_input("route_specialties", None, typed("String", "RouteName", "SpecialtyName"), "GPRecordSet"),
    typed_input("zones", "Polygon", typed("String", "Name")),
    typed_input("point_barriers", "Point", typed("String", "Name")),
    typed_input("line_barriers", "Polyline", typed("String", "Name")),
    typed_input("polygon_barriers", "Polygon", typed("String", "Name")),
    value_input("travel_mode", "GPString"),
    value_input("time_zone_usage_for_time_fields", "GPString", "GEO_LOCAL"),
    value_input("locate_settings", "GPString", ""),
    value_input("ignore_invalid_order_locations", "GPBoolean", False),
    value_input("populate_directions", "GPBoolean", False),
    value_input("save_route_data", "GPBoolean", False),
    value_input("directions_language", "GPString", "en"),
    value_input("overrides", "GPString", ""),
    value_input("time_units", "GPString", "Minutes"),
    value_input("distance_units", "GPString", "Miles"),
    value_input("earliest_route_start_date", "GPString"),
    value_input("earliest_route_start_time", "GPString"),
    value_input("max_route_total_time", "GPDouble"),
    value_input("sequence_gap", "GPLong", 1),
    value_input("route_shape", "GPString", "Straight Line"),
    *outputs("output_orders", "output_depots", "output_routes", "output_depot_visits", "output_direction_points",
             "output_direction_lines", "solve_succeeded", "output_route_data"),
]

TASKS = {"FindRoutes": ROUTE_PARAMETERS, "Echo": ECHO_PARAMETERS,
         "SolveLocationAllocation": LOCATION_ALLOCATION_PARAMETERS, "GenerateServiceAreas": SERVICE_AREA_PARAMETERS,
         "FindClosestFacilities": CLOSEST_FACILITY_PARAMETERS, "GenerateOriginDestinationCostMatrix": OD_PARAMETERS,
         "SolveVehicleRoutingProblem": VRP_PARAMETERS, "SolveLastMileDelivery": LAST_MILE_PARAMETERS}

TOOL_INFO = {"serviceLimits": {"maximumStops": 150, "maximumFacilities": 100}}
# The travel modes and the network that the routing utilities describe when no --description is given.
DESCRIPTION = {"travelModes": [{"name": "Driving Time", "impedanceAttributeName": "Minutes",
                                "timeAttributeName": "Minutes", "distanceAttributeName": "Meters"}],
               "networkDataset": None}


class Service:
    """The state of the whole service: the behaviour and the jobs so far."""

    def __init__(self, behaviour, network, description=None, inputs=None):
        self.options = dict(NORMAL, **BEHAVIOURS[behaviour])
        self.inputs = inputs
        self.network = network
        self.description = description or DESCRIPTION
        self.jobs = {}
        self.ids = itertools.count(1)
        self.lock = threading.Lock()
        self.failed_polls = 0
        self.failed_results = 0
        self.cancels = 0


class Job:
    def __init__(self, task, outputs):
        self.task = task
        self.outputs = outputs
        self.polls = 0
        self.cancelled = False
        self.messages = []


def travel_mode_results(description):
    """GetTravelModes: the modes as a record set, one row a mode with its JSON, and the default mode's ID."""
    modes = description["travelModes"]
    fields = [{"name": "ObjectID", "type": "OID"}] + [
        {"name": name, "type": "String"} for name in ("Name", "TravelModeId", "TravelMode", "Description")]
    features = [{"attributes": {"ObjectID": 10 * i + 7, "Name": mode["name"], "TravelModeId": str(i + 1),
                                "TravelMode": json.dumps(mode), "Description": mode.get("description", "")}}
                for i, mode in enumerate(modes)]
    default = next((str(i + 1) for i, mode in enumerate(modes) if mode["name"] == description.get("defaultTravelMode")),
                   "1")
    return [{"paramName": "supportedTravelModes", "value": {"fields": fields, "features": features}},
            {"paramName": "defaultTravelMode", "value": default}]


def renumbered(rows, fields, geometry_type=None):
    """A record set whose ObjectIDs have gaps, so that no client can take them for row numbers."""
    features = []
    for i, (attributes, geometry) in enumerate(rows):
        feature = {"attributes": dict(attributes, ObjectID=10 * i + 7)}
        if geometry is not None:
            feature["geometry"] = geometry
        features.append(feature)
    record_set = {"fields": [{"name": "ObjectID", "type": "OID"}] + fields, "features": features}
    if geometry_type:
        record_set["geometryType"] = geometry_type
    return record_set


def echo(service, inputs):
    rows = json.loads(inputs.get("Rows", '{"fields": []}'))
    fields = [f for f in rows.get("fields", []) if f.get("type") != "OID"]
    kept = [({k: v for k, v in f.get("attributes", {}).items() if k != "ObjectID"}, f.get("geometry"))
            for f in rows.get("features", [])]
    return {"Output_Rows": renumbered(kept, fields, rows.get("geometryType"))}


def find_routes(service, inputs):
    """Solves the stops on the fixture network, and answers in minutes, miles and kilometers."""
    import travexor

    stops = json.loads(inputs["Stops"])
    route = travexor.Route(service.network)
    fields = ["Name", "RouteName", "Sequence", "SHAPE@XY"]
    local_ids = []
    with route.insertCursor(travexor.RouteInputDataType.STOPS, fields, append=False) as cursor:
        for feature in stops["features"]:
            attributes, point = feature["attributes"], feature["geometry"]
            cursor.insertRow([attributes.get("Name"), attributes.get("RouteName"), attributes.get("Sequence"),
                              (point["x"], point["y"])])
            local_ids.append(attributes.get("ObjectID"))
    result = route.solve()
    if not result.solveSucceeded:
        raise RuntimeError("; ".join(t for _, _, t in result.solverMessages(travexor.MessageSeverity.ERROR)))
    with result.searchCursor(travexor.RouteOutputDataType.ROUTES,
                             ["Name", "Total_Minutes", "Total_Kilometers", "SHAPE@"]) as rows:
        # The package gives a line's vertices in one list.
        routes = [({"Name": n, "Total_Minutes": m, "Total_Miles": k / KILOMETERS_PER_MILE, "Total_Kilometers": k},
                   {"paths": [[list(v) for v in shape]]} if shape else None) for n, m, k, shape in rows]
    with result.searchCursor(travexor.RouteOutputDataType.STOPS,
                             ["Name", "Sequence", "Cumul_Minutes", "Cumul_Kilometers", "SHAPE@XY"]) as rows:
        solved_stops = [({"Name": n, "Sequence": s, "Cumul_Minutes": m, "Cumul_Miles": k / KILOMETERS_PER_MILE,
                          "Cumul_Kilometers": k, "ORIG_FID": local_ids[i]},
                         {"x": xy[0], "y": xy[1]}) for i, (n, s, m, k, xy) in enumerate(rows)]
    edges = {}
    if given(inputs, "Populate_Route_Edges"):
        with result.searchCursor(travexor.RouteOutputDataType.ROUTE_EDGES,
                                 ["SourceName", "RouteEdgeID", "Attr_Minutes", "SHAPE@"]) as rows:
            edges["Output_Route_Edges"] = renumbered(
                [({"SourceName": n, "RouteEdgeID": e, "Attr_Minutes": m},
                  {"paths": [[list(v) for v in shape]]} if shape else None) for n, e, m, shape in rows],
                [{"name": "SourceName", "type": "String"}, {"name": "RouteEdgeID", "type": "Integer"},
                 {"name": "Attr_Minutes", "type": "Double"}], "Polyline")
    return {
        **edges,
        "Solve_Succeeded": True,
        "Output_Routes": renumbered(routes, [{"name": "Name", "type": "String"}, *doubles("Total_")], "Polyline"),
        "Output_Stops": renumbered(solved_stops, [{"name": "Name", "type": "String"},
                                                  {"name": "Sequence", "type": "Integer"}, *doubles("Cumul_"),
                                                  {"name": "ORIG_FID", "type": "Integer"}], "Point"),
    }


def load_points(solver, input_type, record_set):
    """Loads the points of a record set; gives the service's ObjectID of each new row by the row's ObjectID."""
    service_ids = {}
    with solver.insertCursor(input_type, ["Name", "SHAPE@XY"], append=False) as cursor:
        for feature in record_set["features"]:
            point = feature["geometry"]
            new_id = cursor.insertRow([feature["attributes"].get("Name"), (point["x"], point["y"])])
            service_ids[new_id] = feature["attributes"].get("ObjectID")
    return service_ids


def solved(solver):
    import travexor

    result = solver.solve()
    if not result.solveSucceeded:
        raise RuntimeError("; ".join(t for _, _, t in result.solverMessages(travexor.MessageSeverity.ALL)))
    return result


def find_closest_facilities(service, inputs):
    import travexor

    closest = travexor.ClosestFacility(service.network)
    closest.defaultTargetFacilityCount = int(given(inputs, "Number_of_Facilities_to_Find") or 1)
    closest.travelDirection = (travexor.TravelDirection.TO_FACILITY
                               if inputs.get("Travel_Direction") == "Incident to Facility"
                               else travexor.TravelDirection.FROM_FACILITY)
    incidents = load_points(closest, travexor.ClosestFacilityInputDataType.INCIDENTS, json.loads(inputs["Incidents"]))
    facilities = load_points(closest, travexor.ClosestFacilityInputDataType.FACILITIES,
                             json.loads(inputs["Facilities"]))
    result = solved(closest)
    with result.searchCursor(travexor.ClosestFacilityOutputDataType.ROUTES,
                             ["Name", "FacilityOID", "IncidentOID", "FacilityRank", "Total_Minutes", "Total_Kilometers",
                              "SHAPE@"]) as rows:
        routes = [({"Name": n, "FacilityOID": facilities[f], "IncidentOID": incidents[i], "FacilityRank": r,
                    "Total_Minutes": m, "Total_Miles": k / KILOMETERS_PER_MILE, "Total_Kilometers": k},
                   {"paths": [[list(v) for v in shape]]} if shape else None) for n, f, i, r, m, k, shape in rows]
    return {"Solve_Succeeded": True,
            "Output_Routes": renumbered(routes, [{"name": "Name", "type": "String"},
                                                 {"name": "FacilityOID", "type": "Integer"},
                                                 {"name": "IncidentOID", "type": "Integer"},
                                                 {"name": "FacilityRank", "type": "Integer"}, *doubles("Total_")],
                                        "Polyline"),
            "Output_Incidents": located(incidents, "IncidentOID"),
            "Output_Facilities": located(facilities, "FacilityOID")}


def given(inputs, name):
    """A value of the form: numbers and the like as JSON, texts as they are, None when missing or null."""
    text = inputs.get(name)
    if text in (None, "", "null"):
        return None
    try:
        return json.loads(text)
    except ValueError:  # texts go as they are
        return text


def located(ids, key):
    """The inputs as the service returns them: each keyed by the ObjectID that it came with."""
    return renumbered([({key: i}, None) for i in ids.values()], [{"name": key, "type": "Integer"}])


TIME_UNITS = {"Seconds": 60, "Minutes": 1, "Hours": 1 / 60, "Days": 1 / 1440}
DISTANCE_UNITS = {"Meters": 1000, "Kilometers": 1, "Feet": FEET_PER_KILOMETER, "Miles": 1 / KILOMETERS_PER_MILE}


def generate_cost_matrix(service, inputs):
    import travexor

    matrix = travexor.ODCostMatrix(service.network)
    if (count := given(inputs, "Number_of_Destinations_to_Find")) is not None:
        matrix.defaultDestinationCount = int(count)
    per_minute = TIME_UNITS[inputs.get("Time_Units") or "Minutes"]
    per_kilometer = DISTANCE_UNITS[inputs.get("Distance_Units") or "Kilometers"]
    origin_rows, destination_rows = json.loads(inputs["Origins"]), json.loads(inputs["Destinations"])
    origins = load_points(matrix, travexor.ODCostMatrixInputDataType.ORIGINS, origin_rows)
    destinations = load_points(matrix, travexor.ODCostMatrixInputDataType.DESTINATIONS, destination_rows)
    origin_names, destination_names = ({f["attributes"].get("ObjectID"): f["attributes"].get("Name")
                                        for f in rows["features"]} for rows in (origin_rows, destination_rows))
    result = solved(matrix)
    with result.searchCursor(travexor.ODCostMatrixOutputDataType.LINES,
                             ["OriginOID", "DestinationOID", "DestinationRank", "Total_Time",
                              "Total_Distance"]) as rows:
        # The package gives minutes and kilometers.
        lines = [({"Name": f"{origin_names[origins[o]]} - {destination_names[destinations[d]]}", "OriginOID": origins[o],
                   "DestinationOID": destinations[d], "DestinationRank": r, "Total_Time": t * per_minute,
                   "Total_Distance": k * per_kilometer}, None)
                 for o, d, r, t, k in rows]
    return {"Solve_Succeeded": True,
            "Output_Origin_Destination_Lines": renumbered(lines, [{"name": "Name", "type": "String"},
                                                                 {"name": "OriginOID", "type": "Integer"},
                                                                 {"name": "DestinationOID", "type": "Integer"},
                                                                 {"name": "DestinationRank", "type": "Integer"},
                                                                 {"name": "Total_Time", "type": "Double"},
                                                                 {"name": "Total_Distance", "type": "Double"}]),
            "Output_Origins": located(origins, "OriginOID"),
            "Output_Destinations": located(destinations, "DestinationOID")}


def solve_location_allocation(service, inputs):
    """Minimizes the impedance, the one problem that this service solves."""
    import travexor

    if (given(inputs, "Problem_Type") or "Minimize Impedance") != "Minimize Impedance":
        raise RuntimeError("This service only minimizes impedance.")
    allocation = travexor.LocationAllocation(service.network)
    allocation.facilityCount = int(given(inputs, "Number_of_Facilities_to_Find") or 1)
    allocation.problemType = travexor.LocationAllocationProblemType.MINIMIZE_IMPEDANCE
    if (direction := given(inputs, "Travel_Direction")) is not None:
        allocation.travelDirection = (travexor.TravelDirection.TO_FACILITY if direction == "Demand to Facility"
                                      else travexor.TravelDirection.FROM_FACILITY)
    facilities = load_points(allocation, travexor.LocationAllocationInputDataType.FACILITIES,
                             json.loads(inputs["Facilities"]))
    demand = load_points(allocation, travexor.LocationAllocationInputDataType.DEMAND_POINTS,
                         json.loads(inputs["Demand_Points"]))
    result = solved(allocation)
    costs = doubles("Total_", ("Minutes",)) + doubles("TotalWeighted_", ("Minutes",))
    with result.searchCursor(travexor.LocationAllocationOutputDataType.FACILITIES,
                             ["FacilityOID", "FacilityType", "DemandCount", "DemandWeight", "Total_Minutes",
                              "TotalWeighted_Minutes"]) as rows:
        chosen = [({"FacilityOID": facilities[f], "FacilityType": kind, "DemandCount": count, "DemandWeight": weight,
                    "Total_Minutes": minutes, "TotalWeighted_Minutes": weighted}, None)
                  for f, kind, count, weight, minutes, weighted in rows]
    with result.searchCursor(travexor.LocationAllocationOutputDataType.DEMAND_POINTS,
                             ["DemandOID", "FacilityOID"]) as rows:
        allocated = [({"DemandOID": demand[d], "FacilityOID": facilities.get(f)}, None) for d, f in rows]
    with result.searchCursor(travexor.LocationAllocationOutputDataType.LINES,
                             ["Name", "FacilityOID", "DemandOID", "Total_Minutes", "TotalWeighted_Minutes"]) as rows:
        lines = [({"Name": n, "FacilityOID": facilities[f], "DemandOID": demand[d], "Total_Minutes": minutes,
                   "TotalWeighted_Minutes": weighted}, None) for n, f, d, minutes, weighted in rows]
    ids = [{"name": "FacilityOID", "type": "Integer"}]
    return {"Solve_Succeeded": True,
            "Output_Allocation_Lines": renumbered(lines, [{"name": "Name", "type": "String"}, *ids,
                                                          {"name": "DemandOID", "type": "Integer"}, *costs]),
            "Output_Facilities": renumbered(chosen, [*ids, {"name": "FacilityType", "type": "Integer"},
                                                     {"name": "DemandCount", "type": "Integer"},
                                                     {"name": "DemandWeight", "type": "Double"}, *costs]),
            "Output_Demand_Points": renumbered(allocated, [{"name": "DemandOID", "type": "Integer"}, *ids])}


def generate_service_areas(service, inputs):
    """The polygons' attributes; their shapes are not sent, since the package gives a polygon's vertices without its
    rings."""
    import travexor

    area = travexor.ServiceArea(service.network)
    area.defaultImpedanceCutoffs = [float(b) for b in (given(inputs, "Break_Values") or "5 10").split()]
    area.travelDirection = (travexor.TravelDirection.TO_FACILITY
                            if given(inputs, "Travel_Direction") == "Towards Facility"
                            else travexor.TravelDirection.FROM_FACILITY)
    facilities = load_points(area, travexor.ServiceAreaInputDataType.FACILITIES, json.loads(inputs["Facilities"]))
    result = solved(area)
    with result.searchCursor(travexor.ServiceAreaOutputDataType.POLYGONS,
                             ["Name", "FacilityOID", "FromBreak", "ToBreak"]) as rows:
        polygons = [({"Name": n, "FacilityOID": facilities[f], "FromBreak": low, "ToBreak": high}, None)
                    for n, f, low, high in rows]
    return {"Solve_Succeeded": True,
            "Output_Service_Areas": renumbered(polygons, [{"name": "Name", "type": "String"},
                                                          {"name": "FacilityOID", "type": "Integer"},
                                                          {"name": "FromBreak", "type": "Double"},
                                                          {"name": "ToBreak", "type": "Double"}]),
            "Output_Facilities": located(facilities, "FacilityOID")}


EPOCH = datetime.datetime(1970, 1, 1)
# The fleet tasks' field names that differ from the classes': the service's name, the class's name.
VRP_RENAMES = {"TimeWindowStart1": "TimeWindowStart", "TimeWindowEnd1": "TimeWindowEnd",
               "MaxViolationTime1": "MaxViolationTime"}
VRP_PACKED = {"DeliveryQuantities": "DeliveryQuantity_", "PickupQuantities": "PickupQuantity_",
              "Capacities": "Capacity_"}
STOP_RESULT_FIELDS = ["RouteName", "Sequence", "ArriveTime", "DepartTime", "FromPrevTravelTime", "FromPrevDistance",
                      "WaitTime", "ViolationTime"]


def to_python(value, field_type):
    if value is not None and field_type in ("Date", "DateOnly", "TimeOnly"):
        return EPOCH + datetime.timedelta(milliseconds=value)
    return value


def to_json(value):
    if isinstance(value, datetime.datetime):
        return round((value.replace(tzinfo=None) - EPOCH).total_seconds() * 1000)
    return value


def json_type(values):
    for value in values:
        if isinstance(value, bool) or isinstance(value, int):
            return "Integer"
        if isinstance(value, float):
            return "Double"
        if isinstance(value, datetime.datetime):
            return "Date"
        if value is not None:
            return "String"
    return "Double"


def load_fleet_class(solver, input_type, record_set, renames=None, packed=None):
    """Loads a record set into a fleet solver's class under the class's field names; gives each new row's ObjectID
    by the service ObjectID that it came with."""
    renames, packed = renames or {}, packed or {}
    accepted = set(solver.fieldNames(input_type))
    types = {f["name"]: f.get("type") for f in record_set.get("fields", [])}
    features = record_set.get("features", [])
    names = []
    for name in types:
        local = renames.get(name, name)
        if name in packed:
            names += [f"{packed[name]}{i}" for i in range(1, 10) if f"{packed[name]}{i}" in accepted]
        elif local in accepted and types[name] != "OID":
            names.append(local)
    shaped = record_set.get("geometryType") == "Point"
    service_ids = {}
    with solver.insertCursor(input_type, names + (["SHAPE@XY"] if shaped else []), append=False) as cursor:
        for feature in features:
            attributes, values = feature["attributes"], {}
            for name, value in attributes.items():
                if name in packed:
                    for i, number in enumerate((value or "").split(), start=1):
                        values[f"{packed[name]}{i}"] = float(number)
                else:
                    values[renames.get(name, name)] = to_python(value, types.get(name))
            row = [values.get(n) for n in names]
            if shaped:
                row.append((feature["geometry"]["x"], feature["geometry"]["y"]))
            service_ids[cursor.insertRow(row)] = attributes.get("ObjectID")
    return service_ids


def result_rows(result, output_type, extra=None):
    """The rows of an output as dictionaries of its fields, shapes left out."""
    names = []
    for name in result.fieldNames(output_type):
        if name.lower() in ("objectid", "shape"):
            continue
        try:  # fields that hold no plain value, such as the package's own, are left out
            with result.searchCursor(output_type, [name]) as cursor:
                list(cursor)
            names.append(name)
        except Exception:
            pass
    with result.searchCursor(output_type, names) as cursor:
        return [dict(zip(names, row)) for row in cursor]


def record_set_of(rows, names=None):
    names = names or (list(rows[0]) if rows else [])
    fields = [{"name": n, "type": json_type(r.get(n) for r in rows)} for n in names]
    return renumbered([({n: to_json(r.get(n)) for n in names}, None) for r in rows], fields)


def set_fleet_units(solver, inputs):
    import travexor

    solver.timeUnits = getattr(travexor.TimeUnits, (given(inputs, "time_units") or "Minutes").upper())
    solver.distanceUnits = getattr(travexor.DistanceUnits, (given(inputs, "distance_units") or "Miles").upper())


def solve_vehicle_routing_problem(service, inputs):
    import travexor

    vrp = travexor.VehicleRoutingProblem(service.network)
    set_fleet_units(vrp, inputs)
    kinds = travexor.VehicleRoutingProblemInputDataType
    ids = {}
    for parameter, input_type in (("orders", kinds.ORDERS), ("depots", kinds.DEPOTS), ("routes", kinds.ROUTES),
                                  ("breaks", kinds.BREAKS)):
        ids[parameter] = load_fleet_class(vrp, input_type, json.loads(inputs.get(parameter) or "{}"), VRP_RENAMES,
                                          VRP_PACKED)
    result = solved(vrp)
    outputs = travexor.VehicleRoutingProblemOutputDataType
    # The stops name the rows they came from; orders and depots are told by their names.
    order_ids = {r["Name"]: ids["orders"][i] for i, r in zip(sorted(ids["orders"]),
                                                             result_rows(result, outputs.ORDERS))}
    depots = json.loads(inputs.get("depots") or "{}").get("features", [])
    depot_ids = {f["attributes"].get("Name"): f["attributes"].get("ObjectID") for f in depots}
    stops, unassigned = [], []
    for order in result_rows(result, outputs.ORDERS):
        stop = {"StopType": 0, "ORIG_FID": order_ids.get(order["Name"]), "Name": order["Name"]}
        if order.get("RouteName"):
            stops.append(dict(stop, **{f: order.get(f) for f in STOP_RESULT_FIELDS}))
        else:
            unassigned.append(dict(stop, Status=order.get("Status")))
    for visit in result_rows(result, outputs.DEPOT_VISITS):
        stops.append(dict({"StopType": 1, "ORIG_FID": depot_ids.get(visit["DepotName"]), "Name": visit["DepotName"]},
                          **{f: visit.get(f) for f in STOP_RESULT_FIELDS}))
    route_fields = ["Name", "OrderCount", "StartTime", "EndTime", "TotalCost", "TotalTime", "TotalTravelTime",
                    "TotalDistance", "TotalWaitTime", "TotalViolationTime", "TotalOrderServiceTime"]
    routes = [{f: r.get(f) for f in route_fields} for r in result_rows(result, outputs.ROUTES)]
    stop_fields = ["StopType", "ORIG_FID", "Name", *STOP_RESULT_FIELDS]
    return {"solve_succeeded": True,
            "out_stops": record_set_of(stops, stop_fields),
            "out_unassigned_stops": record_set_of(unassigned, ["StopType", "ORIG_FID", "Name", "Status"]),
            "out_routes": record_set_of(routes, route_fields)}


def solve_last_mile_delivery(service, inputs):
    import travexor

    delivery = travexor.LastMileDelivery(service.network)
    set_fleet_units(delivery, inputs)
    if (date := given(inputs, "earliest_route_start_date")) is not None:
        delivery.earliestRouteStartDate = datetime.datetime.strptime(str(date), "%Y-%m-%d")
    if (time := given(inputs, "earliest_route_start_time")) is not None:
        delivery.earliestRouteStartTime = datetime.datetime.strptime(
            "1899-12-30 " + str(time), "%Y-%m-%d %H:%M:%S")
    if (total := given(inputs, "max_route_total_time")) is not None:
        delivery.maxRouteTotalTime = float(total)
    delivery.sequenceGap = int(given(inputs, "sequence_gap") or 1)
    kinds = travexor.LastMileDeliveryInputDataType
    for parameter, input_type in (("orders", kinds.ORDERS), ("depots", kinds.DEPOTS), ("routes", kinds.ROUTES),
                                  ("order_specialties", kinds.ORDER_SPECIALTIES),
                                  ("route_specialties", kinds.ROUTE_SPECIALTIES), ("zones", kinds.ZONES)):
        if inputs.get(parameter):
            load_fleet_class(delivery, input_type, json.loads(inputs[parameter]))
    result = solved(delivery)
    outputs = travexor.LastMileDeliveryOutputDataType
    return {"solve_succeeded": True,
            "output_orders": record_set_of(result_rows(result, outputs.ORDERS)),
            "output_depots": record_set_of(result_rows(result, outputs.DEPOTS)),
            "output_routes": record_set_of(result_rows(result, outputs.ROUTES)),
            "output_depot_visits": record_set_of(result_rows(result, outputs.DEPOT_VISITS)),
            "output_direction_points": record_set_of([]),
            "output_direction_lines": record_set_of([]),
            "output_route_data": "zip" if given(inputs, "save_route_data") else None}


SOLVERS = {"FindRoutes": find_routes, "SolveLocationAllocation": solve_location_allocation,
           "GenerateServiceAreas": generate_service_areas, "FindClosestFacilities": find_closest_facilities,
           "GenerateOriginDestinationCostMatrix": generate_cost_matrix, "Echo": echo,
           "SolveVehicleRoutingProblem": solve_vehicle_routing_problem,
           "SolveLastMileDelivery": solve_last_mile_delivery}


def mangled(record_set, how):
    """A record set as a wrong service gives it: its shapes of another type, or ObjectIDs beyond 32 bits."""
    if how == "points":
        return dict(record_set, geometryType="Point",
                    features=[dict(f, geometry={"x": 0, "y": 0}) for f in record_set["features"]])
    if how == "huge_ids":
        return dict(record_set, features=[dict(f, attributes=dict(f["attributes"],
                                                                    ObjectID=2 ** 32 + f["attributes"]["ObjectID"]))
                                          for f in record_set["features"]])
    return record_set


def route_data_archive(kind):
    """The bytes of a route data archive: a file database folder, or entries that try to leave the folder."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        if kind == "package":
            archive.writestr("layer.json", json.dumps({"layer": "solved"}))
        elif kind == "hostile_zip":
            archive.writestr("../escaped.txt", "outside")
            archive.writestr("/tmp/absolute.txt", "outside")
            link = zipfile.ZipInfo("RouteData.lms/link")
            link.external_attr = (0o120777 << 16)
            archive.writestr(link, "/")
        else:
            archive.writestr("RouteData.lms/data.gpkg", b"")
    return buffer.getvalue()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    service = None
    archives = {}

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.route("GET")

    def do_POST(self):
        self.route("POST")

    def route(self, method):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode())) if length else {}
        form.update(urllib.parse.parse_qsl(url.query))
        path = [urllib.parse.unquote(p) for p in url.path.strip("/").split("/")]
        options = self.service.options
        if path == ["portal", "generateToken"]:
            return self.generate_token(method, url, form)
        if self.headers.get("Authorization") != "Bearer " + options["token"]:
            return self.answer({"error": {"code": 401, "message": "Invalid token."}}, 401)
        if options["referer"] and self.headers.get("Referer") != options["referer"]:
            return self.answer({"error": {"code": 403, "message": "The token is not valid for this referer."}}, 403)
        try:
            if path[0] == "portal":
                return self.portal(path[1:])
            if path[0] == "files":
                return self.file(path[1:])
            if path[:5] == ["server", "services", *SERVICE.split("/"), "GPServer"]:
                return self.gp_server(method, path[5:], form)
        except KeyError as missing:
            return self.answer({"error": {"code": 400, "message": f"Missing {missing}."}})
        return self.answer({"error": {"code": 404, "message": "Not found."}}, 404)

    def address(self):
        host, port = self.server.server_address[:2]
        scheme = "https" if hasattr(self.server.socket, "context") else "http"
        return f"{scheme}://{host}:{port}"

    def portal(self, path):
        if path == ["self"]:
            root = self.address() + "/server/services/"
            return self.answer({
                "user": {"name": "analyst", "privileges": self.service.options["privileges"]},
                "servers": [{"url": root}],
                "helperServices": dict({name: {"url": root + SERVICE + "/GPServer"}
                                        for name in self.service.options["helper_services"]},
                                       route={"url": root + SERVICE + "/GPServer/FindRoutes"}),
            })
        if path[0] == "items" and len(path) == 2:
            return self.answer({"error": {"code": 404, "message": "No such item."}}, 404)
        return self.answer({"error": {"code": 404, "message": "Not found."}}, 404)

    def generate_token(self, method, url, form):
        """The token for a user name and password, posted over https, as portals give it."""
        refused = {"error": {"code": 400, "message": "Unable to generate token.",
                             "details": ["Invalid username or password."]}}
        if method != "POST" or "password" in urllib.parse.parse_qs(url.query):
            refused["error"]["details"] = ["The password must be posted."]
            return self.answer(refused)
        if not self.address().startswith("https:"):
            refused["error"]["details"] = ["Tokens are given over https only."]
            return self.answer(refused)
        if self.service.options["users"].get(form.get("username")) != form.get("password"):
            return self.answer(refused)
        return self.answer({"token": self.service.options["token"], "expires": 0, "ssl": True})

    def gp_server(self, method, path, form):
        service, options = self.service, self.service.options
        if not path:
            return self.answer({"restVersion": options["rest_version"],
                                "tasks": sorted(set(TASKS) - set(options["missing_tasks"]))})
        task = path[0]
        if task == "GetTravelModes" and path[1:] == ["execute"]:
            return self.answer({"results": travel_mode_results(service.description)})
        if task == "GetToolInfo" and path[1:] == ["execute"]:
            info = dict(TOOL_INFO)
            if service.description.get("networkDataset"):
                info["networkDataset"] = service.description["networkDataset"]
            return self.answer({"results": [{"paramName": "toolInfo", "value": info}]})
        if task not in TASKS or task in options["missing_tasks"]:
            return self.answer({"error": {"code": 404, "message": f"No task {task}."}}, 404)
        if len(path) == 1:
            return self.answer({"name": task, "parameters": [p for p in TASKS[task]
                                                             if p["name"] not in options["missing_inputs"]]})
        if path[1] == "submitJob" and method == "POST":
            return self.submit(task, form)
        if path[1] != "jobs" or len(path) < 3 or path[2] not in service.jobs:
            return self.answer({"error": {"code": 404, "message": "No such job."}}, 404)
        job = service.jobs[path[2]]
        rest = path[3:]
        if options["silent_jobs"]:
            time.sleep(serving.LIFETIME_SECONDS)
        if not rest:
            return self.status(job)
        if rest == ["cancel"] and method == "POST":
            service.cancels += 1
            status = self.current_status(job)
            # The job's messages tell each cancel that reached it, so that a client's test sees when it was sent.
            job.messages.append((0, f"Asked to cancel at status {status}."))
            if options["honour_cancel"] and status == 3:
                job.cancelled = True
            return self.answer({"jobId": path[2], "jobStatus": self.current_status(job)})
        if rest == ["messages"]:
            return self.answer({"messages": [{"type": t, "description": d} for t, d in job.messages]})
        if rest == ["results"]:
            with service.lock:
                if service.failed_results < options["failed_results"]:
                    service.failed_results += 1
                    return self.answer({"error": {"code": 500, "message": "Results are not ready."}}, 500)
            return self.answer({"results": self.results(path[2], job)})
        return self.answer({"error": {"code": 404, "message": "Not found."}}, 404)

    def submit(self, task, form):
        service, options = self.service, self.service.options
        if "premium:user:networkanalysis" not in options["privileges"]:
            return self.answer({"error": {"code": 403, "message": "The user may not run network analyses."}}, 403)
        if options["refuse_submit"]:
            return self.answer({"error": {"code": 413, "message": "The job exceeds the service's limits."}})
        if options["slow_submit"]:
            time.sleep(serving.LIFETIME_SECONDS)
        if service.inputs:
            with service.lock, open(service.inputs, "a", encoding="utf-8") as file:
                file.write(json.dumps({"task": task, "inputs": form}) + "\n")
        try:
            outputs = SOLVERS[task](service, form)
            messages = [(0, "Solving " + task)]
            if form.get("Save_Output_Network_Analysis_Layer") in ("true", "True"):
                outputs[PACKAGE] = "package"
        except Exception as failure:  # the job fails, as a real one would
            print(f"{task} failed: {failure!r}", file=sys.stderr)
            traceback.print_exc(file=sys.stderr)
            outputs, messages = {}, [(2, f"ERROR 30209: {failure}")]
        with service.lock:
            job_id = f"j{next(service.ids)}"
            service.jobs[job_id] = job = Job(task, outputs)
        job.messages = messages + [tuple(m) for m in options["messages"]]
        if not outputs and options["statuses"][-1] == 4:
            job.statuses = [1, 5]
        return self.answer({"jobId": job_id, "jobStatus": 1})

    def current_status(self, job):
        statuses = getattr(job, "statuses", self.service.options["statuses"])
        if job.cancelled:
            return 8
        return statuses[min(job.polls, len(statuses) - 1)]

    def status(self, job):
        service = self.service
        with service.lock:
            if service.failed_polls < service.options["failed_polls"]:
                service.failed_polls += 1
                return self.answer({"error": {"code": 500, "message": "The job status is not available."}}, 500)
            status = self.current_status(job)
            progress_texts = service.options["progress"]
            progress = progress_texts[min(job.polls, len(progress_texts) - 1)] if progress_texts else ""
            job.polls += 1
        answer = {"jobId": "", "jobStatus": status}
        if status == 3 and progress:
            answer["progress"] = progress
        return self.answer(answer)

    def results(self, job_id, job):
        results = []
        for parameter in TASKS[job.task]:
            if parameter["direction"] != "Output":
                continue
            name = parameter["name"]
            if parameter["dataType"] in ("DataFile", "GPDataFile"):
                # A job that saves its route data names the kind of file in its outputs.
                kind = (None if name == PACKAGE else self.service.options["data_file"]) or job.outputs.get(name)
                if kind is None:
                    continue
                if kind == "package":
                    Handler.archives[job_id + "p"] = route_data_archive(kind)
                    url = f"{self.address()}/files/{job_id}p/analysis.lpkx"
                elif kind == "hostile_url":
                    url = "https://elsewhere.invalid/files/_lqs_rd/../../../etc/passwd"
                else:
                    Handler.archives[job_id] = route_data_archive(kind)
                    url = f"{self.address()}/files/{job_id}/_lqs_rd_{job_id}.zip"
                results.append({"paramName": name, "dataType": "DataFile", "value": {"url": url}})
            else:
                # An output that the job did not make is still in its place, without a value.
                value = job.outputs.get(name)
                if name == "Output_Routes" and value:
                    value = mangled(value, self.service.options["mangled_routes"])
                results.append({"paramName": name, "dataType": parameter["dataType"], "value": value})
        return results

    def file(self, path):
        if len(path) != 2 or path[0] not in Handler.archives:
            return self.answer({"error": {"code": 404, "message": "No such file."}}, 404)
        self.send(200, Handler.archives[path[0]], "application/zip")

    def answer(self, value, status=200):
        self.send(status, json.dumps(value).encode(), "application/json")

    def send(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = serving.arguments(__doc__)
    parser.add_argument("--behaviour", default="normal", choices=sorted(BEHAVIOURS))
    parser.add_argument("--network", help="the catalog path of the network that jobs solve on")
    parser.add_argument("--description", help="a JSON file of the travel modes and the network that it describes")
    parser.add_argument("--inputs", help="a file that gets the inputs of each submitted job, a JSON object a line")
    options = parser.parse_args()
    description = None
    if options.description:
        with open(options.description, encoding="utf-8") as file:
            description = json.load(file)
    Handler.service = Service(options.behaviour, options.network, description, options.inputs)
    serving.serve(Handler, options)


if __name__ == "__main__":
    main()
