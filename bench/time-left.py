#!/usr/bin/env python3
"""How the time left that a harvest shows compares with the time the run really
still took, at 10%, 50% and 90% of three runs of different sizes.

    bench/time-left.py [--build build] [--delay 40] [--runs 1,2,3]

Each run is a `quenbrook-cli harvest` against the offline suggestion service
(quenbrook-suggestd --delay MS) in a fresh configuration of its own, on a
pseudo-terminal so that every change of the progress line is seen. After the
run the line on show at 10%, 50% and 90% of its length is read back and its
"about ... left" compared with the real time that was still to come. Rises
counts the lines whose time left was above the line's before (a refusal or a
longer plan may cause one; nothing else should).
Above two minutes the program shows whole minutes, so the figure is as coarse.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

RUNS = {
    "1": ("\"garden tools\", Google+Bing", ["--sources", "google,bing", "garden tools"], None),
    "2": ("\"red shoes\", 4 sources", ["--sources", "google,bing,duckduckgo,youtube", "red shoes"], None),
    "3": ("List of 3 seeds, Google+Bing+Wikipedia", ["--sources", "google,bing,wikipedia"],
          ["garden tools", "red shoes", "coffee maker"]),
}
LEFT = re.compile(r"about (\d+) (s|min) left")


def start_service(build, delay, home):
    out = open(os.path.join(home, "suggestd.out"), "w+")
    service = subprocess.Popen([os.path.join(build, "tools", "quenbrook-suggestd"), "--port", "0",
                                "--delay", str(delay)], stdout=out, stderr=subprocess.DEVNULL)
    for _ in range(100):
        out.seek(0)
        port = out.readline().strip()
        if port:
            return service, port
        time.sleep(0.05)
    service.kill()
    sys.exit("the offline suggestion service did not start")


def configure(cli, env, port):
    settings = {"Google Suggest Host": "127.0.0.1:" + port, "Bing Suggest Host": "127.0.0.1:" + port}
    for source in ("DuckDuckGo", "YouTube", "Amazon", "Wikipedia"):
        settings[source + " Suggest Host"] = "http://127.0.0.1:" + port
    for key, value in settings.items():
        subprocess.run([cli, "config", "Settings", key, value], env=env, check=True,
                       stdout=subprocess.DEVNULL)


def harvest(cli, env, args):
    """(seconds since start, shown seconds left) of every progress line; the run's length."""
    master, slave = pty.openpty()
    # Wide enough that the progress line is never cut before its time left.
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
    started = time.monotonic()
    process = subprocess.Popen([cli, "harvest"] + args, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    seen, pending = [], b""
    while True:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            now = time.monotonic() - started
            pending += data
            *lines, pending = re.split(rb"[\r\n]", pending)
            for line in lines:
                match = LEFT.search(line.decode("utf-8", "replace"))
                if match:
                    value = int(match.group(1)) * (60 if match.group(2) == "min" else 1)
                    seen.append((now, value))
        elif process.poll() is not None:
            break
    process.wait()
    os.close(master)
    if process.returncode != 0:
        sys.exit("harvest %s failed (%d)" % (" ".join(args), process.returncode))
    return seen, time.monotonic() - started


def shown_at(seen, t):
    value = None
    for at, left in seen:
        if at > t:
            break
        value = left
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--delay", type=int, default=40, help="the service's milliseconds before each answer")
    parser.add_argument("--runs", default="1,2,3")
    options = parser.parse_args()
    cli = os.path.join(options.build, "tools", "quenbrook-cli")
    print("| Run | Total | At 10% | At 50% | At 90% | Rises |")
    print("|---|---|---|---|---|---|")
    for key in options.runs.split(","):
        name, args, seeds = RUNS[key]
        home = tempfile.mkdtemp(prefix="time-left-")
        env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                   XDG_RUNTIME_DIR=home + "/run", QT_QPA_PLATFORM="offscreen")
        os.makedirs(home + "/run", mode=0o700)
        service, port = start_service(options.build, options.delay, home)
        try:
            configure(cli, env, port)
            if seeds:
                with open(home + "/seeds.txt", "w") as f:
                    f.write("\n".join(seeds) + "\n")
                args = args + ["--seeds", home + "/seeds.txt"]
            seen, total = harvest(cli, env, args)
        finally:
            service.kill()
            service.wait()
            shutil.rmtree(home, ignore_errors=True)
        cells = []
        for share in (0.1, 0.5, 0.9):
            t = share * total
            shown, real = shown_at(seen, t), total - t
            if shown is None:
                cells.append("- / %.0f" % real)
            elif real >= 10:
                cells.append("%d / %.0f (%+.0f%%)" % (shown, real, 100.0 * (shown - real) / real))
            else:
                cells.append("%d / %.0f" % (shown, real))
        rises = sum(1 for before, after in zip(seen, seen[1:]) if after[1] > before[1])
        print("| %s | %.0f s | %s | %d |" % (name, total, " | ".join(cells), rises), flush=True)


if __name__ == "__main__":
    main()
