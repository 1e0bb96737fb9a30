#!/usr/bin/env python3
"""Times the program's cost refresh against ccusage's daily report, both as
whole processes over the same home folder of Claude transcripts: cold (the
logs, and the program's index file, evicted from the page cache first) and
warm (run again at once), in interleaved rounds, medians. Run by hand;
nothing runs it in the tests.

The program is timed in three forms: a full refresh with no index file (its
very first), a refresh with the index file present and nothing changed (every
later start, and what each refresh does on top of a held index), and one
with the index file present and one transcript appended to (a line added to
one log before each run; the log is cut back to its size at the end).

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
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def evict(home):
    """Drops the logs' pages from the page cache."""
    for folder, _, names in os.walk(home):
        for name in names:
            evict_file(os.path.join(folder, name))


def evict_file(path):
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def appender(home):
    """A function that adds one more assistant message to the first Claude
    log, and one that cuts the log back to its first size."""
    projects = os.path.join(home, ".claude", "projects")
    folder = os.path.join(projects, sorted(os.listdir(projects))[0])
    log = os.path.join(folder, sorted(n for n in os.listdir(folder) if n.endswith(".jsonl"))[0])
    size = os.path.getsize(log)
    with open(log, "rb") as f:
        f.seek(max(0, size - 65536))
        last = json.loads(f.read().rstrip(b"\n").rsplit(b"\n", 1)[-1])
    count = [0]

    def append():
        count[0] += 1
        line = dict(last, uuid=f"appended-{count[0]}")
        line["message"] = dict(last.get("message", {}), id=f"msg_appended_{count[0]}")
        with open(log, "a") as f:
            f.write(json.dumps(line, separators=(",", ":")) + "\n")

    def restore():
        os.truncate(log, size)

    return append, restore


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

    index_folder = tempfile.mkdtemp(prefix="versus-ccusage-")
    index_file = os.path.join(index_folder, "cost-index-v3.bin")
    append, restore = appender(args.home)
    full = "program: full refresh, no index (--once)"
    same = "program: index present, nothing changed"
    grown = "program: index present, one log appended"
    forms = {
        full: [args.bench, "--once"],
        same: [args.bench, "--index", index_file],
        grown: [args.bench, "--index", index_file],
        "ccusage native: daily": [native, "daily", "--offline"],
        "ccusage native: claude daily": [native, "claude", "daily", "--offline"],
        "ccusage node launcher: daily": ["node", launcher, "daily", "--offline"],
    }
    programs = (full, same, grown)
    print("tokens counted (Claude): program", program_totals(args.bench, env))
    print("                         ccusage", ccusage_totals(native, env))

    times = {(name, state): [] for name in forms for state in ("cold", "warm")}
    cpu = {key: [] for key in times}
    loads = []
    try:
        subprocess.run(forms[same], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)  # writes the index file
        for _ in range(args.runs):
            loads.append(float(open("/proc/loadavg").read().split()[0]))
            for name, command in forms.items():
                evict(args.home)
                evict_file(index_file)
                for state in ("cold", "warm"):
                    if name == grown:
                        append()
                    wall, used = timed(command, env)
                    times[(name, state)].append(wall)
                    cpu[(name, state)].append(used)
    finally:
        restore()
        shutil.rmtree(index_folder, ignore_errors=True)

    print(f"load average at the end {' '.join(open('/proc/loadavg').read().split()[:3])}; 1-minute load at "
          f"each round's start: median {statistics.median(loads):.1f}, {min(loads):.1f}-{max(loads):.1f}")
    for (name, state), values in times.items():
        print(f"{name:42s} {state}  median {statistics.median(values) * 1000:9.1f} ms   min "
              f"{min(values) * 1000:9.1f} ms   CPU {statistics.median(cpu[(name, state)]) * 1000:9.1f} ms   "
              f"({len(values)} runs)")
    for state in ("cold", "warm"):
        fastest = min((statistics.median(v), n) for (n, s), v in times.items() if s == state and n not in programs)
        for program in programs:
            ratio = fastest[0] / statistics.median(times[(program, state)])
            verdict = "reaches" if ratio >= 10 else "falls short of"
            print(f"{state}: {program}: the fastest ccusage form ({fastest[1]}) takes {ratio:.1f}x its time "
                  f"({verdict} 10x)")


if __name__ == "__main__":
    main()
