#!/usr/bin/env python3
"""Room window benchmark: room_window_bench_client.exe, then
room_window_events_client.exe, on a display of their own. Starts an Xvfb,
runs the clients under Wine on it (a Wine server of that session, so that
Wine's display driver is the X one), prints the clients' lines and stops
both again.

  room_window_bench.py WINERUN BINDIR

Exits with the first failing client's status, 1 when no display could be
started.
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
            status = 0
            # The full room's records, paint and sort; then events per
            # second through the room window beside a hidden window.
            for client in ("room_window_bench_client.exe", "room_window_events_client.exe"):
                run = subprocess.run([winerun, os.path.join(bindir, client)],
                                     env=env, cwd=bindir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                sys.stdout.write(run.stdout.decode(errors="replace").replace("\r", ""))
                status = status or run.returncode
            subprocess.run(["wineserver", "-k"], env=env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return status
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
