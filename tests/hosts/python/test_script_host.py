"""The call-back that native code runs from inside a Python host."""

import ctypes
import unittest

import travexor

CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p)


class ScriptHostTest(unittest.TestCase):
    def test_runs_the_call_back_with_its_argument_and_reports_its_failure(self):
        seen = []

        def succeed(argument):
            seen.append(argument)
            return 0

        def fail(argument):
            return -2147467259  # E_FAIL

        succeeding, failing = CALLBACK(succeed), CALLBACK(fail)
        address = ctypes.cast(succeeding, ctypes.c_void_p).value
        self.assertEqual(travexor.RZCallable().execute(address, 1234), 0)
        self.assertEqual(seen, [1234])
        with self.assertRaises(travexor.Error) as raised:
            travexor.RZCallable().execute(ctypes.cast(failing, ctypes.c_void_p).value, 0)
        self.assertEqual(raised.exception.code & 0xFFFFFFFF, 0x80004005)


if __name__ == "__main__":
    unittest.main()
