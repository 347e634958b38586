"""The calls that open a table or a network wait for another process's lock on its database without holding up the
script's other threads, and Ctrl-C ends the wait."""

import os
import shutil
import sqlite3
import threading
import time
import unittest

import travexor
from built_networks import HoldingTheLock, built_network, many_orders, pressing_ctrl_c, temporary_folder


def with_rollback_journal(database):
    """The database, moved to a rollback journal, whose readers wait while another process writes."""
    connection = sqlite3.connect(database)
    try:
        assert connection.execute("PRAGMA journal_mode=DELETE").fetchone() == ("delete",)
    finally:
        connection.close()
    return database


class LockWaitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.network = built_network("liechtenstein")

    def network_copy(self):
        """A copy of the network, and its database, which a first open moves to the write-ahead log again."""
        folder = os.path.join(temporary_folder(self), "copy.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.network)), folder)
        return with_rollback_journal(os.path.join(folder, "data.gpkg")), os.path.join(folder, "main", "Streets_ND")

    def opening_a_network(self, open_network):
        database, network = self.network_copy()
        return database, lambda: open_network(network)

    def loading_points_to_snap(self):
        snap = travexor.SnapToRoads(self.network)
        points = many_orders(temporary_folder(self), 20)
        return os.path.dirname(points), lambda: snap.load(points)

    def reading_path_costs_for_a_filter(self):
        matrix = travexor.ODCostMatrix(self.network)
        places = self.network.replace("/main/Streets_ND", "/Places")
        matrix.load(travexor.ODCostMatrixInputDataType.ORIGINS, places)
        matrix.load(travexor.ODCostMatrixInputDataType.DESTINATIONS, places)
        result = matrix.solve()
        folder = temporary_folder(self)
        result.pathCosts().write_arrow_files(folder, "locations", "costs")
        filter_table = os.path.join(folder, "origins.gpkg")
        result.export(travexor.ODCostMatrixOutputDataType.ORIGINS, filter_table + "/Origins")
        with_rollback_journal(filter_table)
        return filter_table, lambda: travexor.PathCosts().read_arrow_files(folder, ["locations"], ["costs"],
                                                                           filter=[filter_table + "/Origins"])

    def test_a_wait_for_another_process_lock_lets_other_threads_run_and_ends_at_ctrl_c(self):
        calls = {
            "NetworkDataset": lambda: self.opening_a_network(travexor.NetworkDataset),
            "a solver object": lambda: self.opening_a_network(travexor.Route),
            "SnapToRoads": lambda: self.opening_a_network(travexor.SnapToRoads),
            "SnapToRoads.load": self.loading_points_to_snap,
            "PathCosts.read_arrow_files": self.reading_path_costs_for_a_filter,
        }
        for name, prepare in calls.items():
            with self.subTest(name):
                database, call = prepare()
                done = []
                with HoldingTheLock(database):
                    started = time.monotonic()
                    with self.assertRaises(KeyboardInterrupt):
                        pressing_ctrl_c(call)
                    # At once, not when the wait runs out after 30 s.
                    self.assertLess(time.monotonic() - started, 10)

                    waiting = threading.Thread(target=lambda: done.append(call()))
                    started = time.monotonic()
                    waiting.start()
                    # This thread runs on meanwhile, where it would otherwise wait with the other one for the GIL.
                    time.sleep(1)
                    self.assertLess(time.monotonic() - started, 10)
                    self.assertTrue(waiting.is_alive())
                # Once the lock is let go, the wait ends and the call does its work.
                waiting.join()
                self.assertEqual(len(done), 1)


if __name__ == "__main__":
    unittest.main()
