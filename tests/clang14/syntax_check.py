#!/usr/bin/env python3
"""Checks that Debian 12's clang 14, which builds the fuzz targets
(scripts/fuzz.sh), accepts every source file those targets are built from:
the libraries outside the window code and the fuzz targets' own files (the
other test programs are built by g++ alone). Each is run through `clang++-14
-fsyntax-only` with the flags of the build's compile_commands.json, as many
at once as there are processors. A construct that g++ 12 takes and clang 14
refuses (parenthesised aggregate initialisation, a lambda capturing a
structured binding) fails here instead of in a long fuzz run's build.

  syntax_check.py <build folder> <source folder>

Exits 77 (skipped) when clang++-14 is not installed."""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

CLANG = "clang++-14"
# Arguments that name outputs or dependency files, each with its value.
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD"}
# The test folders the fuzz targets are built from.
FUZZ_TEST_FOLDERS = ("fuzz", "support")
# Window code uses g++'s precompiled wx header, and only g++ builds it.
WINDOW_HEADER = "quillfern_wx_pch"

# The standard headers most files include, and the test framework for the
# tests, parsed once into a clang precompiled header for each kind of file:
# the check takes half the time it takes without.
STANDARD_HEADERS = """algorithm array atomic chrono cmath cstdint cstring filesystem fstream functional map memory
mutex optional set sstream string string_view thread unordered_map variant vector""".split()
TEST_HEADERS = ["gtest/gtest.h", "gmock/gmock.h"]


def split_command(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    flags = []
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in DROPPED_WITH_VALUE:
            skip = True
        elif word not in DROPPED and word != entry["file"]:
            flags.append(word)
    return flags


def run(arguments, cwd):
    done = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True)
    return done.returncode, done.stderr


def make_precompiled_header(folder, name, headers, flag_lists, cwd):
    """A precompiled header of `headers` for files compiled with any of
    `flag_lists`: their first list's flags less the macros not every list
    defines alike (a file may define more macros than its header, never
    fewer). None when clang cannot make it."""
    common = set(flag_lists[0])
    for flags in flag_lists[1:]:
        common &= set(flags)
    flags = [f for f in flag_lists[0] if not f.startswith("-D") or f in common]
    header = os.path.join(folder, name + ".h")
    with open(header, "w") as f:
        f.writelines(f"#include <{h}>\n" for h in headers)
    output = header + ".pch"
    status, _ = run([CLANG] + flags + ["-w", "-x", "c++-header", header, "-o", output], cwd)
    return output if status == 0 else None


def main():
    build, source = (os.path.realpath(p) for p in sys.argv[1:3])
    if shutil.which(CLANG) is None:
        print(f"skipped: {CLANG} is not installed (Debian package clang-14, which scripts/setup.sh installs)")
        return 77
    started = time.monotonic()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    # Each file of the project once (some are compiled into two programs);
    # files the build generates are not the project's.
    files = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not path.startswith(source + os.sep) or path.startswith(build + os.sep) or not path.endswith(".cpp"):
            continue
        flags = split_command(entry)
        if any(WINDOW_HEADER in flag for flag in flags):
            continue
        kind = "tests" if path.startswith(os.path.join(source, "tests") + os.sep) else "code"
        if kind == "tests" and not any(path.startswith(os.path.join(source, "tests", folder) + os.sep)
                                       for folder in FUZZ_TEST_FOLDERS):
            continue
        files.setdefault(path, (entry["directory"], flags, kind))

    with tempfile.TemporaryDirectory(prefix="quillfern-clang14-") as folder:
        def header(kind, extra):
            lists = [flags for _, flags, k in files.values() if k == kind]
            if not lists:
                return kind, None
            cwd = next(d for d, _, k in files.values() if k == kind)
            return kind, make_precompiled_header(folder, kind, STANDARD_HEADERS + extra, lists, cwd)

        with ThreadPoolExecutor(max_workers=2) as pool:
            headers = dict(pool.map(header, ("code", "tests"), ([], TEST_HEADERS)))

        def check(item):
            path, (cwd, flags, kind) = item
            plain = [CLANG] + flags + ["-fsyntax-only", "-w", path]
            if headers.get(kind):
                status, errors = run(plain[:-1] + ["-include-pch", headers[kind], path], cwd)
                if status == 0:
                    return path, status, errors
            # Refused, or no precompiled header: what clang says of the file
            # as the build compiles it.
            return (path,) + run(plain, cwd)

        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = list(pool.map(check, sorted(files.items())))
    refused = [(path, errors) for path, status, errors in results if status != 0]
    for path, errors in refused:
        print(f"== {os.path.relpath(path, source)}")
        print("\n".join(errors.splitlines()[:40]))
    print(f"{CLANG} -fsyntax-only: {len(files) - len(refused)} of {len(files)} source files accepted "
          f"in {time.monotonic() - started:.0f} s")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
