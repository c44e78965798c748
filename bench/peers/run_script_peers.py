#!/usr/bin/env python3
"""Quillfern's script interpreter against Lua 5.4 on the same jobs.

Each job in bench/peers/script is written twice, as NAME.bas for Quillfern's
script language and NAME.lua for Lua, doing the same work the idiomatic way
of each (local variables in Lua): "loop" (counting and while loops of integer
arithmetic), "call" (a recursive Fibonacci and a short function called three
million times) and "table" (a list of 100,000 numbers built by appending,
then read and written in place a hundred times over). Then the usual ways
of growing a text or a list, where Lua's tables and strings are used as Lua
would: "concat" (a text of 100,000 units built by `s = s + "x"`, against
Lua's `s = s .. "x"`, which copies the text each time), "element"
(`m[0] = append(m[0], i)` 40,000 times), "alias" (`let b = a`,
`b = append(b, i)`, `a = b`, 100,000 times), "other" (`a = append(b, i)`,
`b = a`, 100,000 times) and "subreturn" (`a = push(a, i)` with a subroutine
returning `append(list, x)`, 100,000 times).

Runs quillfern-script and lua5.4 in turn RUNS times for each job, and prints
the least CPU time (user + system) of each and their ratio; both outputs
must agree (integers modulo 2^32, as the script language's wrap). It installs lua5.4 from Debian when it is missing (needs root).
The CI does not run it.

Usage: bench/peers/run_script_peers.py [--tool PATH] [--runs N] [--jobs loop,call,table,...]
The tool defaults to build-release/tools/scriptrun/quillfern-script of this
checkout, a Release build.
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
JOBS = os.path.join(ROOT, "bench", "peers", "script")


def install_lua():
    if shutil.which("lua5.4"):
        return
    print("installing lua5.4", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "lua5.4"], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def cpu_seconds(command):
    """CPU seconds (user + system) of one run of `command`, and its output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit("failed: " + " ".join(command) + "\n" + result.stderr)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, result.stdout.split()


def same_output(ours, theirs):
    """Whether both printed the same numbers, Lua's 64-bit integers taken
    modulo 2^32 as the script language's 32-bit integers wrap."""
    if len(ours) != len(theirs):
        return False
    for a, b in zip(ours, theirs):
        try:
            if int(a) != (int(b) + 2 ** 31) % 2 ** 32 - 2 ** 31:
                return False
        except ValueError:
            if a != b:
                return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build-release", "tools", "scriptrun", "quillfern-script"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--jobs", default="loop,call,table,concat,element,alias,other,subreturn")
    args = parser.parse_args()
    if not os.access(args.tool, os.X_OK):
        sys.exit("no script runner at %s (build quillfern-script in a Release build)" % args.tool)
    install_lua()
    print("%-9s %10s %10s %8s" % ("job", "quillfern", "lua5.4", "ratio"))
    for job in args.jobs.split(","):
        ours = [args.tool, os.path.join(JOBS, job + ".bas")]
        theirs = ["lua5.4", os.path.join(JOBS, job + ".lua")]
        best = {"ours": float("inf"), "lua": float("inf")}
        outputs = {}
        for _ in range(args.runs):  # interleaved, so that both see the same load
            for name, command in (("ours", ours), ("lua", theirs)):
                cpu, output = cpu_seconds(command)
                best[name] = min(best[name], cpu)
                outputs[name] = output
        if not same_output(outputs["ours"], outputs["lua"]):
            print("%s: the outputs differ: %s / %s" % (job, outputs["ours"], outputs["lua"]))
        print("%-9s %9.3fs %9.3fs %7.2fx" % (job, best["ours"], best["lua"], best["ours"] / best["lua"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
