"""Real networks built by the command line into a private folder, and the other fixtures that the tests of the package
share."""

import atexit
import gzip
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from osgeo import ogr

import child_environment  # takes the variables of this process out of its children's, before any is started

_built = {}


def data_folder():
    folder = os.environ.get("TRAVEXOR_TEST_DATA", "")
    if not folder or not os.path.isdir(os.path.join(folder, "streets")):
        raise unittest.SkipTest("TRAVEXOR_TEST_DATA does not name the folder of real networks")
    return folder


def run(*arguments):
    subprocess.run([os.environ["TRAVEXOR_CLI"], *arguments], check=True, capture_output=True)


def built_network(name):
    """The catalog path of the network NAME of the test data, built once for all tests of the process."""
    if name not in _built:
        streets = os.path.join(data_folder(), "streets")
        folder = tempfile.mkdtemp(prefix="travexor-python-")
        atexit.register(shutil.rmtree, folder, True)
        database = os.path.join(folder, name + ".lms")
        os.mkdir(database)
        shutil.copy(os.path.join(streets, name + ".gpkg"), os.path.join(database, "data.gpkg"))
        run("CreateNetworkDatasetFromTemplate", os.path.join(streets, name + ".xml"), database + "/main")
        run("BuildNetwork", database + "/main/Streets_ND")
        _built[name] = database + "/main/Streets_ND"
    return _built[name]


def known_costs(name):
    """{(mode, origin, destination): cost} of the test data's costs file; a pair without a row has no route."""
    costs = {}
    with gzip.open(os.path.join(data_folder(), "streets", name + "-costs.csv.gz"), "rt") as rows:
        next(rows)
        for row in rows:
            mode, origin, destination, cost = row.rstrip("\n").split(",")
            costs[(mode, origin, destination)] = float(cost)
    return costs


def temporary_folder(test):
    folder = tempfile.mkdtemp(prefix="travexor-python-")
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def edited_copy(test, network):
    """The catalog path of a copy of a built network whose streets have been edited since its build."""
    folder = os.path.join(temporary_folder(test), "edited.lms")
    shutil.copytree(os.path.dirname(os.path.dirname(network)), folder)
    database = os.path.join(folder, "data.gpkg")
    data = ogr.Open(database, update=1)
    data.ExecuteSQL("UPDATE Streets SET Minutes = Minutes * 2")
    data = None
    return os.path.join(folder, "main", "Streets_ND")


def run_in_threads(test, work, arguments, seconds=120):
    """Runs work(argument) on a thread of its own for each argument, and fails the test on what a thread raised or on
    a thread that is not done after the seconds given."""
    failures = []

    def run(argument):
        try:
            work(argument)
        except Exception as failure:  # reported by the test's own thread
            failures.append(failure)

    threads = [threading.Thread(target=run, args=(argument,), daemon=True) for argument in arguments]
    for thread in threads:
        thread.start()
    deadline = time.monotonic() + seconds
    for thread in threads:
        thread.join(max(0.0, deadline - time.monotonic()))
    test.assertFalse(any(thread.is_alive() for thread in threads), "a thread hangs")
    test.assertEqual(failures, [])


def gapped_places(folder, names=None):
    """The test data's places in a GeoPackage of our own whose IDs have gaps: place i gets the ID 3i + 2."""
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    places = source.GetLayerByName("Places")
    path = os.path.join(folder, "places.gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = target.CreateLayer("Gapped", places.GetSpatialRef(), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("Name", ogr.OFTString))
    ids = {}
    for i, place in enumerate(p for p in places if names is None or p.GetField("Name") in names):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetFID(3 * i + 2)
        feature.SetField("Name", place.GetField("Name"))
        feature.SetGeometry(place.GetGeometryRef().Clone())
        layer.CreateFeature(feature)
        ids[3 * i + 2] = place.GetField("Name")
    target = None
    return path + "/Gapped", ids


def many_orders(folder, count):
    """COUNT orders scattered around the test data's places, in a GeoPackage of our own."""
    source = ogr.Open(os.path.join(data_folder(), "streets", "liechtenstein.gpkg"))
    places = source.GetLayerByName("Places")
    points = [place.GetGeometryRef().GetPoint_2D() for place in places]
    path = os.path.join(folder, "orders.gpkg")
    target = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = target.CreateLayer("Orders", places.GetSpatialRef(), ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("Name", ogr.OFTString))
    scatter = random.Random(7)
    for i in range(count):
        x, y = points[i % len(points)]
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("Name", f"O{i}")
        feature.SetGeometry(ogr.CreateGeometryFromWkt(
            f"POINT ({x + scatter.uniform(-300, 300)} {y + scatter.uniform(-300, 300)})"))
        layer.CreateFeature(feature)
    target = None
    return path + "/Orders"


def pressing_ctrl_c(work):
    """What work() returns or raises, while another thread presses Ctrl-C until work is done, so that one press
    comes while it runs."""
    done = threading.Event()

    def press_ctrl_c():
        while not done.wait(0.02):
            signal.raise_signal(signal.SIGINT)

    presser = threading.Thread(target=press_ctrl_c)
    presser.start()
    try:
        return work()
    finally:
        done.set()
        presser.join()


class HoldingTheLock:
    """Another process that holds a database's lock, as a command that writes to it does, until the block ends."""

    def __init__(self, database):
        self.database = database

    def __enter__(self):
        self.holder = subprocess.Popen(
            [sys.executable, "-c", "import sqlite3, sys\n"
             f"c = sqlite3.connect({self.database!r}, isolation_level=None)\n"
             "c.execute('BEGIN EXCLUSIVE')\nprint('locked', flush=True)\nsys.stdin.read()"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.holder.stdout.readline() == "locked\n"
        return self

    def __exit__(self, *failure):
        self.holder.stdin.close()
        self.holder.wait()
        self.holder.stdout.close()
