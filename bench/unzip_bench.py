#!/usr/bin/env python3
"""Unzip benchmark: one 96 MiB file of mixed data (text, number tables and
incompressible runs), deflated by Info-ZIP's zip at bench time, unpacked by
the updater's unpacking step (unzip_bench_client.exe under Wine) and by
Info-ZIP's unzip, in one run, best of three each. Our time is measured
inside the client around the unpacking call, so Wine's start-up is not in
it; unzip's is the wall time of the whole command. The target: ours at most
1.2 times unzip's time.

  unzip_bench.py WINERUN BINDIR

Prints one line of figures; exits 1 when an output differs from the original
byte for byte or the target is missed.
"""
import filecmp
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BLOCK = 1 << 20
BLOCKS = 96
ROUNDS = 3
TARGET = 1.20


def corpus_text(rng, size):
    words = ["".join(rng.choices("etaoinshrdlucmfwypvbgkjqxz", k=rng.randint(1, 10)))
             for _ in range(3000)]
    out, length = [], 0
    while length < size:
        line = " ".join(rng.choices(words, k=rng.randint(4, 16))) + ".\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def corpus_table(rng, size):
    out, length, stamp = [], 0, 1_600_000_000
    while length < size:
        stamp += rng.randint(0, 5)
        line = (f"{stamp},{rng.randint(0, 65535):5d},{rng.random():.6f},"
                f"{rng.choice(('ok', 'retry', 'fail', 'skip'))}\n")
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def write_data(path):
    """Blocks of text, tables and random bytes in a fixed pseudo-random order."""
    rng = random.Random(20)
    text = corpus_text(rng, 4 * BLOCK)
    table = corpus_table(rng, 3 * BLOCK)
    with open(path, "wb") as f:
        for _ in range(BLOCKS):
            kind = rng.random()
            if kind < 0.5:
                at = rng.randrange(len(text) - BLOCK)
                f.write(text[at:at + BLOCK])
            elif kind < 0.75:
                at = rng.randrange(len(table) - BLOCK)
                f.write(table[at:at + BLOCK])
            else:
                f.write(rng.randbytes(BLOCK))


class Bench:
    def __init__(self, run, winerun, bindir, original, archive):
        self.run, self.winerun, self.bindir = run, winerun, bindir
        self.original, self.archive = original, archive
        self.out = os.path.join(run, "out")

    def fresh(self):
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)

    def check(self, path, who):
        if not filecmp.cmp(path, self.original, shallow=False):
            raise RuntimeError(f"{who}: the unpacked file differs from the original")

    def ours(self):
        self.fresh()
        # The unpacking step deletes its archive: it gets a link of its own.
        archive = os.path.join(self.out, "download.zip")
        os.link(self.archive, archive)
        path = os.path.join(self.out, "data.bin")
        client = os.path.join(self.bindir, "unzip_bench_client.exe")
        done = subprocess.run([self.winerun, client, "Z:" + archive, "Z:" + path],
                              capture_output=True, text=True, cwd=self.bindir)
        words = done.stdout.split()
        if done.returncode != 0 or len(words) < 2:
            raise RuntimeError(f"ours: {done.stdout.strip()} {done.stderr.strip()[-300:]}")
        self.check(path, "ours")
        return float(words[-2])

    def unzip(self):
        self.fresh()
        start = time.monotonic()
        subprocess.run(["unzip", "-q", "-o", self.archive, "-d", self.out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.monotonic() - start
        self.check(os.path.join(self.out, "data.bin"), "unzip")
        return seconds


def main(winerun, bindir):
    # Stopped by the bench's time limit: the folder still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    run = tempfile.mkdtemp(prefix="unzip_bench.")
    try:
        original = os.path.join(run, "data.bin")
        write_data(original)
        archive = os.path.join(run, "data.zip")
        subprocess.run(["zip", "-q", "-6", archive, "data.bin"], check=True, cwd=run,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bench = Bench(run, winerun, bindir, original, archive)
        ours, unzip = [], []
        for _ in range(ROUNDS):
            ours.append(bench.ours())
            unzip.append(bench.unzip())
        best_ours, best_unzip = min(ours), min(unzip)
        ratio = best_ours / best_unzip
        held = ratio <= TARGET
        size = os.path.getsize(original) >> 20
        packed = os.path.getsize(archive) / (1 << 20)
        print(f"{size} MiB deflated to {packed:.1f} MiB, best of {ROUNDS}: "
              f"ours {best_ours:.3f} s (inside the client, without Wine's start-up), "
              f"unzip {best_unzip:.3f} s (whole command); ours/unzip {ratio:.2f}, "
              f"target <= {TARGET:.2f}: target {'held' if held else 'missed'}")
        return 0 if held else 1
    except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
        print(f"failed: {e}")
        return 1
    finally:
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
