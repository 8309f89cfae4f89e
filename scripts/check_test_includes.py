#!/usr/bin/env python3
"""Compiles every test file of the batched test executables alone, syntax only, so that a file that uses a
name without including its header fails here instead of compiling only because an earlier file of its
batch included that header (what -DKORVALUND_UNITY_TESTS=OFF would show with a whole second build).

Usage: scripts/check_test_includes.py [build folder, default build] [jobs, default 3]

The build folder must be configured (its compile_commands.json and the batches' generated sources are
read; nothing is built). Each batch's own command gives its files' flags. Exits 1 when a file fails, with
the compiler's messages; 2 when the folder holds no batches of test executables."""

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

BATCH = re.compile(r"/CMakeFiles/(\w+_tests)\.dir/Unity/unity_\d+_cxx\.cxx$")
INCLUDED = re.compile(r'^#include "(.+)"$', re.MULTILINE)


def file_commands(build):
    """(file, argument list) for every file of a test executable's batch."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = []
    for entry in entries:
        if not BATCH.search(entry["file"]):
            continue
        arguments = shlex.split(entry["command"])
        # The batch's output and input give way to the single file, checked and not written.
        kept, skip = [], False
        for a in arguments:
            if skip:
                skip = False
            elif a in ("-o", "-c"):
                skip = True
            else:
                kept.append(a)
        with open(entry["file"]) as f:
            for source in INCLUDED.findall(f.read()):
                commands.append((source, entry["directory"], kept + ["-fsyntax-only", source]))
    return commands


def check(command):
    source, directory, arguments = command
    result = subprocess.run(arguments, cwd=directory, capture_output=True, text=True)
    return source, result.returncode, result.stderr


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    commands = file_commands(build)
    if not commands:
        print(f"no batched test files in {build}/compile_commands.json", file=sys.stderr)
        return 2
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, messages in pool.map(check, commands):
            if code != 0:
                failed += 1
                print(f"== {source} does not compile alone\n{messages}", file=sys.stderr)
    print(f"{len(commands) - failed} of {len(commands)} test files compile alone")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
