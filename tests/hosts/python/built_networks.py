"""Real networks built by the command line into a private folder, for the tests of the package."""

import atexit
import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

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
