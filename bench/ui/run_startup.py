#!/usr/bin/env python3
"""Start-up of the program to its first painted frame, with the timing trace.

Starts the program RUNS times on the X display of $DISPLAY (a window manager
should run there) with a home folder of its own and QUILLFERN_TIMING set,
waits until the trace shows "MainFrame::FirstPaint", then closes it. The
first start installs the first-run documents and is not counted; the others
are warm starts. Prints the median time from launching the process to the
end of the first paint, the part of it from the program's first traced
section (App::InitInstance) on, and the median time of each traced section (all its
sections of a start added up) that started before it, to depth 2, so that it shows where the time goes.

Usage: bench/ui/run_startup.py [--program PATH] [--runs N] [--document FILE.qfk]
The program defaults to build-release/app/program/ui/quillfern of this
checkout, a Release build. Needs an X display (xvfb-run or Xvfb with openbox).
"""
import argparse
import collections
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_trace(path):
    """(depth, start ms, duration ms, name) of every finished section."""
    sections = []
    try:
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) == 5:
                    sections.append((int(fields[1]), float(fields[2]), float(fields[3]), fields[4]))
    except FileNotFoundError:
        pass
    return sections


def start_once(program, home, trace, document, timeout=30.0):
    """Seconds from launch to the end of the first paint, and the sections."""
    if os.path.exists(trace):
        os.remove(trace)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), QUILLFERN_TIMING=trace)
    command = [program] + ([document] if document else [])
    launched = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    painted = None
    while time.perf_counter() - launched < timeout:
        sections = read_trace(trace)
        if any(name == "MainFrame::FirstPaint" for _, _, _, name in sections):
            painted = time.perf_counter() - launched
            break
        if process.poll() is not None:
            break
        time.sleep(0.001)
    time.sleep(0.3)  # let the sections that end after the paint be written
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if painted is None:
        sys.exit("the program did not paint its first frame")
    return painted, read_trace(trace)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build-release", "app", "program", "ui", "quillfern"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--document", default=None)
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit("no program at %s (build quillfern in a Release build)" % args.program)
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display")
    home = tempfile.mkdtemp(prefix="quillfern-startup-")
    trace = os.path.join(home, "trace.txt")
    try:
        start_once(args.program, home, trace, args.document)  # first run: factory content
        walls = []
        inside = []
        sections = collections.defaultdict(list)
        for _ in range(args.runs):
            wall, trace_sections = start_once(args.program, home, trace, args.document)
            walls.append(wall)
            paint_end = max(s + d for _, s, d, name in trace_sections if name == "MainFrame::FirstPaint")
            inside.append(paint_end / 1000.0)
            totals = collections.defaultdict(float)
            for depth, start, duration, name in trace_sections:
                if depth <= 3 and start < paint_end and name != "App::OnIdle":
                    totals[(depth, name)] += duration
            for key, total in totals.items():
                sections[key].append(total)
        print("launch to first paint: %.3f s (median of %d warm starts)" % (statistics.median(walls), args.runs))
        print("start-up code to first paint: %.3f s (from the first traced section, past loading the program's "
              "libraries and starting the toolkit)" % statistics.median(inside))
        for (depth, name), durations in sorted(sections.items(), key=lambda item: -statistics.median(item[1])):
            print("  %s%-40s %8.1f ms" % ("  " * depth, name, statistics.median(durations)))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
