"""A SIGTERM that comes while a network build orders its streets by METIS, which takes SIGTERM for its own errors
during each call: the script ends by it, or its own handler hears of it once the build is done, or it stays ignored.
Never does the script crash, lose the signal or fail the build."""

import os
import random
import shutil
import signal
import subprocess
import sys
import time
import unittest

import travexor
from built_networks import built_network, temporary_folder
from child_environment import python_environment

# Builds the network again and again, SIGTERM taken as the first argument says, until the script's own handler has
# heard three SIGTERMs, each of which it tells, or the seconds of the second argument are over.
REBUILDING = """
import signal, sys, time
import travexor
heard = []
def hear(*_):
    heard.append(1)
    print("heard", len(heard), flush=True)
disposition = {"default": signal.SIG_DFL, "ignored": signal.SIG_IGN, "handler": hear,
               "held back": signal.SIG_DFL}
signal.signal(signal.SIGTERM, disposition[sys.argv[1]])
if sys.argv[1] == "held back":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
network = travexor.NetworkDataset(sys.argv[3])
print("ready", flush=True)
end = time.monotonic() + float(sys.argv[2])
builds = 0
while len(heard) < 3 and time.monotonic() < end:
    network.updateNetworkDefinition(rebuild=True)
    builds += 1
print("heard" if heard else "not heard", builds, network.built, flush=True)
if sys.argv[1] == "held back":
    print("waiting", signal.sigtimedwait({signal.SIGTERM}, 0).si_signo == signal.SIGTERM, flush=True)
"""


def in_metis(pid):
    """Whether the process is in a METIS call, which puts a handler of its own in place of SIGABRT's as of SIGTERM's:
    Python's does not take SIGABRT, and a script's own may take SIGTERM."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return (int(line.split()[1], 16) >> (signal.SIGABRT - 1)) & 1 == 1
    except OSError:
        pass
    return False


class TerminationDuringABuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.built = built_network("liechtenstein")

    def setUp(self):
        folder = os.path.join(temporary_folder(self), "copy.lms")
        shutil.copytree(os.path.dirname(os.path.dirname(self.built)), folder)
        self.network = os.path.join(folder, "main", "Streets_ND")

    def start(self, disposition, seconds=60):
        child = subprocess.Popen([sys.executable, "-c", REBUILDING, disposition, str(seconds), self.network],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=python_environment())
        self.assertEqual(child.stdout.readline(), "ready\n")
        return child

    def terminate_while_metis_orders(self, child, signals=1):
        """Sends SIGTERM at a random moment of a METIS call, as often as asked; false when the child ended first."""
        for _ in range(signals):
            calls_seen = 0
            wanted = random.randint(1, 20)
            while child.poll() is None:
                if in_metis(child.pid):
                    calls_seen += 1
                    if calls_seen == wanted:
                        os.kill(child.pid, signal.SIGTERM)
                        break
                time.sleep(0.0002)
            else:
                return False
        return True

    def ended(self, child):
        # What the lines read before left: communicate would miss what their reading took in ahead.
        output = child.stdout.read()
        errors = child.stderr.read()
        return child.wait(timeout=120), output, errors

    def test_the_script_ends_by_the_signal_and_keeps_its_network(self):
        endings = []
        for _ in range(10):
            child = self.start("default")
            self.assertTrue(self.terminate_while_metis_orders(child))
            code, _, errors = self.ended(child)
            endings.append(code)
            self.assertEqual(code, -signal.SIGTERM, errors)
        self.assertEqual(endings, [-signal.SIGTERM] * 10)
        network = travexor.NetworkDataset(self.network)
        self.assertTrue(network.built)
        self.assertGreater(network.edge_count, 0)

    def test_a_handler_of_the_script_hears_each_signal_after_its_build(self):
        for _ in range(4):
            child = self.start("handler")
            for hearing in range(1, 4):
                self.assertTrue(self.terminate_while_metis_orders(child))
                self.assertEqual(child.stdout.readline(), f"heard {hearing}\n")
            code, output, errors = self.ended(child)
            self.assertEqual(code, 0, errors)
            self.assertRegex(output, r"^heard [1-9]\d* True\n$")

    def test_an_ignored_signal_stays_ignored(self):
        child = self.start("ignored", seconds=3)
        self.assertTrue(self.terminate_while_metis_orders(child, signals=5))
        code, output, errors = self.ended(child)
        self.assertEqual(code, 0, errors)
        self.assertRegex(output, r"^not heard [1-9]\d* True\n$")

    def test_a_signal_that_the_script_holds_back_waits_for_it(self):
        child = self.start("held back", seconds=3)
        self.assertTrue(self.terminate_while_metis_orders(child))
        code, output, errors = self.ended(child)
        self.assertEqual(code, 0, errors)
        self.assertRegex(output, r"^not heard [1-9]\d* True\nwaiting True\n$")


if __name__ == "__main__":
    unittest.main()
