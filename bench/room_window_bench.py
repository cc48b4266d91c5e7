#!/usr/bin/env python3
"""Room window benchmark: room_window_bench_client.exe on a display of its
own. Starts an Xvfb, runs the client under Wine on it (a Wine server of
that session, so that Wine's display driver is the X one), prints the
client's line and stops both again.

  room_window_bench.py WINERUN BINDIR

Exits with the client's status, 1 when no display could be started.
"""
import os
import subprocess
import sys
import tempfile
import time


def main():
    winerun, bindir = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryFile() as displayfd:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(displayfd.fileno()), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(displayfd.fileno(),), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            display = ""
            deadline = time.monotonic() + 10
            while not display and time.monotonic() < deadline:
                time.sleep(0.1)
                displayfd.seek(0)
                display = displayfd.read().decode().strip()
            if not display:
                print("no Xvfb display")
                return 1
            env = dict(os.environ, DISPLAY=":" + display)
            # The display driver is chosen when the session starts.
            subprocess.run(["wineserver", "-k"], env=env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            run = subprocess.run([winerun, os.path.join(bindir, "room_window_bench_client.exe")],
                                 env=env, cwd=bindir, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            sys.stdout.write(run.stdout.decode(errors="replace").replace("\r", ""))
            subprocess.run(["wineserver", "-k"], env=env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return run.returncode
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
