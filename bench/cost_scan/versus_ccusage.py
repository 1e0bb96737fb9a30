#!/usr/bin/env python3
"""Times the program's cost refresh against ccusage's daily report, both as
whole processes over the same home folder of Claude transcripts: cold (the
logs evicted from the page cache first) and warm (run again at once), in
interleaved rounds, medians. Run by hand; nothing runs it in the tests.

    bench/cost_scan/versus_ccusage.py [--home /tmp/cost-home-300] [--runs 5]

The home is written by make_home.py beside this file (Claude logs only,
about --megabytes) when it does not exist yet. ccusage comes from npm into
--prefix (default /tmp/ccu) when it is not there: `npm install --prefix
PREFIX ccusage@VERSION`; its native binary is its optional dependency
@ccusage/ccusage-linux-x64, and both the native binary and the node
launcher are timed. Neither ccusage nor the home belongs in the
repository. Only the logs' pages leave the cache (posix_fadvise), not
the rest of the machine's.
"""
import argparse
import json
import os
import platform
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def evict(home):
    """Drops the logs' pages from the page cache."""
    for folder, _, names in os.walk(home):
        for name in names:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY)
            except OSError:
                continue
            try:
                os.fsync(fd)
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)


def timed(command, env):
    """Wall seconds and CPU seconds (user + system) of one whole process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{command[0]} failed ({child.returncode}): {child.stderr.read().decode(errors='replace')[:500]}")
    child.stderr.close()
    return wall, usage.ru_utime + usage.ru_stime


def ensure_ccusage(prefix, version):
    arch = {"x86_64": "x64", "aarch64": "arm64"}.get(platform.machine(), platform.machine())
    native = os.path.join(prefix, "node_modules", "@ccusage", f"ccusage-linux-{arch}", "bin", "ccusage")
    launcher = os.path.join(prefix, "node_modules", "ccusage", "src", "cli.js")
    if not os.path.exists(launcher):
        subprocess.run(["npm", "install", "--prefix", prefix, f"ccusage@{version}"], check=True)
    if not os.path.exists(native):
        sys.exit(f"ccusage's native binary is missing ({native}): its optional dependency was not "
                 "published for this version; pass --ccusage-version of one that has it")
    os.chmod(native, 0o755)
    return native, launcher


def program_totals(bench, env):
    out = subprocess.run([bench, "--once"], env=env, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0] == "claude":
            return dict(zip(("input", "output", "cacheRead", "cacheWrite"), map(int, parts[2:6])))
    return {}


def ccusage_totals(native, env):
    out = subprocess.run([native, "claude", "daily", "--json", "--offline"], env=env, capture_output=True,
                         text=True, check=True).stdout
    totals = json.loads(out).get("totals", {})
    return {"input": totals.get("inputTokens"), "output": totals.get("outputTokens"),
            "cacheRead": totals.get("cacheReadTokens"), "cacheWrite": totals.get("cacheCreationTokens")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--home", default="/tmp/cost-home-300")
    ap.add_argument("--megabytes", type=float, default=300)
    ap.add_argument("--files", type=int, default=12000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--prefix", default="/tmp/ccu")
    ap.add_argument("--ccusage-version", default="20")
    ap.add_argument("--bench", default=os.path.join(ROOT, "build/release/bench/cost_scan_bench"))
    args = ap.parse_args()

    if not os.path.isdir(args.home):
        subprocess.run([sys.executable, os.path.join(HERE, "make_home.py"), args.home, "--megabytes",
                        str(args.megabytes), "--files", str(args.files), "--codex-share", "0"], check=True)
    native, launcher = ensure_ccusage(args.prefix, args.ccusage_version)
    env = {k: v for k, v in os.environ.items() if k not in ("CLAUDE_CONFIG_DIR", "CODEX_HOME")}
    env.update(HOME=args.home, NO_COLOR="1")
    size = sum(os.path.getsize(os.path.join(f, n)) for f, _, ns in os.walk(args.home) for n in ns)
    version = subprocess.run([native, "--version"], capture_output=True, text=True).stdout.strip()
    print(f"{size / 1e6:.0f} MB of logs under {args.home}; ccusage {version}; load average "
          f"{' '.join(open('/proc/loadavg').read().split()[:3])}")

    forms = {
        "program: cost refresh (--once)": [args.bench, "--once"],
        "ccusage native: daily": [native, "daily", "--offline"],
        "ccusage native: claude daily": [native, "claude", "daily", "--offline"],
        "ccusage node launcher: daily": ["node", launcher, "daily", "--offline"],
    }
    print("tokens counted (Claude): program", program_totals(args.bench, env))
    print("                         ccusage", ccusage_totals(native, env))

    times = {(name, state): [] for name in forms for state in ("cold", "warm")}
    cpu = {key: [] for key in times}
    for _ in range(args.runs):
        for name, command in forms.items():
            evict(args.home)
            for state in ("cold", "warm"):
                wall, used = timed(command, env)
                times[(name, state)].append(wall)
                cpu[(name, state)].append(used)

    print(f"load average at the end {' '.join(open('/proc/loadavg').read().split()[:3])}")
    for (name, state), values in times.items():
        print(f"{name:34s} {state}  median {statistics.median(values) * 1000:9.1f} ms   min "
              f"{min(values) * 1000:9.1f} ms   CPU {statistics.median(cpu[(name, state)]) * 1000:9.1f} ms   "
              f"({len(values)} runs)")
    program = "program: cost refresh (--once)"
    for state in ("cold", "warm"):
        ours = statistics.median(times[(program, state)])
        fastest = min((statistics.median(v), n) for (n, s), v in times.items() if s == state and n != program)
        print(f"{state}: the fastest ccusage form ({fastest[1]}) takes {fastest[0] / ours:.1f}x the program's time")


if __name__ == "__main__":
    main()
