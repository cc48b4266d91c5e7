#!/usr/bin/env python3
"""Download benchmark: 64 MiB from a loopback nginx, fetched by the updater's
segmented downloader (download_bench_client.exe under Wine, 4 threads), by
curl and by aria2c -x4 -s4, in one run: unthrottled (figures only) and with
a per-connection limit_rate, where the downloader must take at most 110% of
aria2c's time and less than curl's.

  download_bench.py WINERUN BINDIR

Prints one line of figures; exits 1 when a download is not byte-exact or the
throttled target is missed.
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HOST = "127.0.0.1"
SIZE = 64 << 20
RATE = "4m"  # bytes per second per connection
THREADS = 4


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def wait_listening(port, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with socket.create_connection((HOST, port), 0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def nginx_config(run, plain, throttled):
    www = os.path.join(run, "www")
    temps = "\n".join(f"    {k}_temp_path {run}/{k};"
                      for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return f"""
daemon off;
master_process on;
worker_processes 2;
pid {run}/nginx.pid;
error_log {run}/nginx-error.log;
events {{ worker_connections 256; }}
http {{
{temps}
    access_log off;
    sendfile on;
    server {{ listen {HOST}:{plain}; root {www}; }}
    server {{ listen {HOST}:{throttled}; root {www}; limit_rate {RATE}; }}
}}
"""


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Bench:
    def __init__(self, run, winerun, bindir, want):
        self.run, self.winerun, self.bindir, self.want = run, winerun, bindir, want
        self.out = os.path.join(run, "out")
        os.makedirs(self.out)

    def fresh(self, name):
        shutil.rmtree(self.out)
        os.makedirs(self.out)
        return os.path.join(self.out, name)

    def check(self, path, who):
        if digest(path) != self.want:
            raise RuntimeError(f"{who}: the downloaded file differs")

    def ours(self, url):
        path = self.fresh("big.bin")
        client = os.path.join(self.bindir, "download_bench_client.exe")
        done = subprocess.run([self.winerun, client, url, "Z:" + path, str(THREADS)],
                              capture_output=True, text=True, cwd=self.bindir)
        words = done.stdout.split()
        if done.returncode != 0 or len(words) < 2:
            raise RuntimeError(f"downloader: {done.stdout.strip()} {done.stderr.strip()[-300:]}")
        self.check(path, "downloader")
        return float(words[-2])

    def timed(self, argv, path, who):
        start = time.monotonic()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.monotonic() - start
        self.check(path, who)
        return seconds

    def curl(self, url):
        path = self.fresh("big.bin")
        return self.timed(["curl", "-s", "-f", "-o", path, url], path, "curl")

    def aria2(self, url):
        path = self.fresh("big.bin")
        return self.timed(["aria2c", "-q", "-x4", "-s4", "--allow-overwrite=true",
                           "--auto-file-renaming=false", "-d", self.out, "-o", "big.bin", url],
                          path, "aria2c")


def main(winerun, bindir):
    # Stopped by the bench's time limit: nginx and the folder still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    run = tempfile.mkdtemp(prefix="download_bench.")
    os.chmod(run, 0o755)  # nginx's workers may run as another user
    nginx = None
    try:
        www = os.path.join(run, "www")
        os.makedirs(www)
        with open(os.path.join(www, "big.bin"), "wb") as f:
            f.write(os.urandom(SIZE))
        plain, throttled = free_port(), free_port()
        conf = os.path.join(run, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_config(run, plain, throttled))
        nginx = subprocess.Popen(["nginx", "-p", run, "-c", conf], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not (wait_listening(plain, 20) and wait_listening(throttled, 20)):
            print("nginx did not start")
            return 1
        bench = Bench(run, winerun, bindir, digest(os.path.join(www, "big.bin")))
        url = f"http://{HOST}:%d/big.bin"

        # Unthrottled: best of two each, figures only.
        u = {who: min(fn(url % plain) for _ in range(2))
             for who, fn in (("ours", bench.ours), ("curl", bench.curl), ("aria2c", bench.aria2))}
        # Throttled: curl's one connection is steady, so it runs once.
        t = {"ours": min(bench.ours(url % throttled) for _ in range(2)),
             "aria2c": min(bench.aria2(url % throttled) for _ in range(2)),
             "curl": bench.curl(url % throttled)}
        held = t["ours"] <= 1.10 * t["aria2c"] and t["ours"] < t["curl"]
        print(f"64 MiB unthrottled: ours {u['ours']:.2f} s, curl {u['curl']:.2f} s, "
              f"aria2c {u['aria2c']:.2f} s (ours/aria2c {u['ours'] / u['aria2c']:.2f}, "
              f"ours/curl {u['ours'] / u['curl']:.2f}); "
              f"limit_rate {RATE} per connection: ours {t['ours']:.2f} s, curl {t['curl']:.2f} s, "
              f"aria2c {t['aria2c']:.2f} s (ours/aria2c {t['ours'] / t['aria2c']:.2f}, target <= 1.10; "
              f"ours/curl {t['ours'] / t['curl']:.2f}, target < 1): "
              f"target {'held' if held else 'missed'}")
        return 0 if held else 1
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(f"failed: {e}")
        return 1
    finally:
        if nginx:
            nginx.send_signal(signal.SIGTERM)
            try:
                nginx.wait(10)
            except subprocess.TimeoutExpired:
                nginx.kill()
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
