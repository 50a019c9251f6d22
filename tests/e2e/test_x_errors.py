#!/usr/bin/env python3
"""Runs the host's X error check (tests/x_errors_check.cpp) in a private Xvfb: it needs a
real X server, and Xlib's errors cannot be made without one."""
import os
import subprocess
import sys
import unittest

import harness


class XErrorsTest(unittest.TestCase):
    def test_x_error_check(self):
        check = os.environ.get("BRAKMOR_X_ERRORS_CHECK")
        self.assertTrue(check, "BRAKMOR_X_ERRORS_CHECK names no program (ctest sets it)")
        # As for the program: the system's X libraries leave blocks behind at exit.
        extra = {"ASAN_OPTIONS": f"{os.environ.get('ASAN_OPTIONS', '')}:detect_leaks=0".lstrip(":")}
        with harness.XServer() as server:
            done = subprocess.run([check], env=server.environment(extra), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=6 * harness.TIMEOUT)
        output = (done.stdout + done.stderr).decode(errors="replace")
        sys.stderr.write(output)
        self.assertEqual(done.returncode, 0, output)


if __name__ == "__main__":
    harness.main()
