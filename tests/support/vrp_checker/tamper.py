#!/usr/bin/python3
"""Changes the rows of an exported GeoJSON file, to show that the fleet checker finds what is wrong.

    tamper.py FILE.geojson STATEMENT

STATEMENT is Python run with `rows`, the list of the features' properties, and `shapes`, that of their geometries;
what it changes is written back.
"""

import json
import sys

path, statement = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as file:
    collection = json.load(file)
rows = [feature["properties"] for feature in collection["features"]]
shapes = [feature["geometry"] for feature in collection["features"]]
exec(statement, {"rows": rows, "shapes": shapes})
for feature, shape in zip(collection["features"], shapes):
    feature["geometry"] = shape
with open(path, "w", encoding="utf-8") as file:
    json.dump(collection, file)
