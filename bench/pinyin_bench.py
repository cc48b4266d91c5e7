#!/usr/bin/env python3
"""Pinyin benchmark: the built-in pinyin table's build time, and 100,000
friend-like names sorted by ComparePinyin (pinyin_bench_client.exe under
Wine, timed inside the client, best of three) beside GNU sort under the
zh_CN.UTF-8 locale on the same names (whole command, best of three), in one
run. The target: our names per second at least sort's.

  pinyin_bench.py WINERUN BINDIR

Prints one line of figures; exits 1 when the target is missed, the client's
order is wrong, or the locale is missing (then the peer is not measured).
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NAMES = 100_000
ROUNDS = 3
LOCALE = "zh_CN.UTF-8"


def han_pool():
    """Characters of U+4E00-U+9FA5 that a name may take (all are in GBK)."""
    return [chr(cp) for cp in range(0x4E00, 0x9FA6)]


def make_names(rng):
    surnames = list("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤")
    pool = han_pool()
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"
    names = []
    for _ in range(NAMES):
        kind = rng.random()
        if kind < 0.7:
            given = "".join(rng.choice(pool) for _ in range(rng.randint(1, 2)))
            names.append(rng.choice(surnames) + given)
        elif kind < 0.85:
            names.append("".join(rng.choice(letters) for _ in range(rng.randint(3, 12))))
        else:
            names.append(rng.choice(surnames) + "".join(
                rng.choice(letters) for _ in range(rng.randint(1, 6))))
    return names


def locale_present():
    done = subprocess.run(["locale", "-a"], capture_output=True, text=True)
    wanted = LOCALE.lower().replace("-", "")
    return any(l.strip().lower().replace("-", "") == wanted for l in done.stdout.splitlines())


def main(winerun, bindir):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if not locale_present():
        print(f"failed: the {LOCALE} locale is missing on this machine; GNU sort not measured")
        return 1
    run = tempfile.mkdtemp(prefix="pinyin_bench.")
    try:
        names = make_names(random.Random(24))
        gbk = os.path.join(run, "names.gbk")
        utf8 = os.path.join(run, "names.utf8")
        with open(gbk, "wb") as f:
            f.write(("\n".join(names) + "\n").encode("cp936"))
        with open(utf8, "wb") as f:
            f.write(("\n".join(names) + "\n").encode("utf-8"))

        client = os.path.join(bindir, "pinyin_bench_client.exe")
        done = subprocess.run([winerun, client, "Z:" + gbk], capture_output=True, text=True,
                              cwd=bindir)
        words = done.stdout.split()
        if done.returncode != 0 or len(words) != 5 or words[4] != "1":
            raise RuntimeError(f"client: {done.stdout.strip()} {done.stderr.strip()[-300:]}")
        build_ms, load_ms, ours_s, count = float(words[0]), float(words[1]), float(words[2]), int(words[3])
        if count != NAMES:
            raise RuntimeError(f"client read {count} names, not {NAMES}")

        env = dict(os.environ, LC_ALL=LOCALE)
        out = os.path.join(run, "sorted.utf8")
        peer = []
        for _ in range(ROUNDS):
            start = time.monotonic()
            subprocess.run(["sort", "-o", out, utf8], check=True, env=env)
            peer.append(time.monotonic() - start)
        peer_s = min(peer)

        ours_rate, peer_rate = NAMES / ours_s, NAMES / peer_s
        ratio = ours_rate / peer_rate
        held = ratio >= 1.0
        print(f"table build {build_ms:.2f} ms (median of 21; first load {load_ms:.2f} ms); "
              f"{NAMES} names, best of {ROUNDS}: ComparePinyin {ours_rate:,.0f} names/s "
              f"(inside the client), GNU sort under {LOCALE} {peer_rate:,.0f} names/s "
              f"(whole command); ours/sort {ratio:.2f}, target >= 1.00: "
              f"target {'held' if held else 'missed'}")
        return 0 if held else 1
    except (RuntimeError, OSError, ValueError, subprocess.CalledProcessError) as e:
        print(f"failed: {e}")
        return 1
    finally:
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
