#!/usr/bin/python3
"""Recomputes the solutions that bench_vrp and bench_vrp_engine print, from their route lines alone.

    check_routes.py INSTANCE.txt BEST-KNOWN.csv < OUTPUT

OUTPUT holds one line "route: C1 C2 ..." per vehicle, the customer numbers of Solomon's file in the order served. The
script drives each route from the depot and back at unrounded Euclidean distance, one unit of time a unit of
distance, waits for each window to open, and checks that every customer is served once, on time and within the
capacity, by no more vehicles than the file has. It prints the distance, the vehicles, the gap to the best known
distance and what is wrong, and ends with status 1 when something is.
"""

import csv
import math
import os
import sys


def read_instance(path):
    with open(path, encoding="utf-8") as file:
        lines = [line.split() for line in file]
    vehicles = capacity = None
    sites = {}
    for k, words in enumerate(lines):
        if words[:2] == ["NUMBER", "CAPACITY"]:
            vehicles, capacity = int(lines[k + 1][0]), float(lines[k + 1][1])
        if len(words) == 7 and all(word.replace(".", "", 1).isdigit() for word in words):
            number, x, y, demand, ready, due, service = map(float, words)
            sites[int(number)] = (x, y, demand, ready, due, service)
    return vehicles, capacity, sites


def main():
    instance, best_known = sys.argv[1], sys.argv[2]
    name = os.path.splitext(os.path.basename(instance))[0]
    with open(best_known, encoding="utf-8") as file:
        best = {row["Instance"]: float(row["Distance"]) for row in csv.DictReader(file)}.get(name)
    vehicles, capacity, sites = read_instance(instance)
    problems = []
    served = []
    total = 0.0
    routes = 0
    for line in sys.stdin:
        if not line.startswith("route:"):
            continue
        customers = [int(word) for word in line.split()[1:]]
        if not customers:
            continue
        routes += 1
        served += customers
        load = sum(sites[c][2] for c in customers)
        if load > capacity + 1e-9:
            problems.append(f"route {routes} carries {load} of {capacity}")
        time = distance = 0.0
        here = 0
        for customer in customers + [0]:
            x, y, _, ready, due, service = sites[customer]
            leg = math.hypot(x - sites[here][0], y - sites[here][1])
            distance += leg
            time = max(time + leg, ready)
            if time > due + 1e-6:
                problems.append(f"route {routes} reaches {customer} at {time:.3f}, after {due}")
            time += service
            here = customer
        total += distance
    missing = sorted(set(sites) - {0} - set(served))
    twice = sorted({c for c in served if served.count(c) > 1})
    if missing:
        problems.append(f"customers not served: {missing}")
    if twice:
        problems.append(f"customers served twice: {twice}")
    if vehicles is not None and routes > vehicles:
        problems.append(f"{routes} vehicles of {vehicles}")
    gap = f"{100 * (total - best) / best:.2f} %" if best else "unknown"
    print(f"{name}: distance {total:.2f}, {routes} vehicles, best known {best}, gap {gap}")
    for problem in problems:
        print(f"{name}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
