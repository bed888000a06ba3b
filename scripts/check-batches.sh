#!/usr/bin/env bash
# Compiles each library, test binary and benchmark as one batch of all its
# sources (syntax only), which shows every clash of file-private names at once:
# the usual batches of eight show a clash only when two such files happen to
# share a batch, which a file added or removed anywhere in the list can change.
#
#   scripts/check-batches.sh            # exits 1 on a clash
#
# KESTRUM_CHECK_DIR chooses the scratch build folder (default: build-batches/);
# CMAKE_BUILD_PARALLEL_LEVEL how many batches compile at once (default: one
# per processor it may run on).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="${KESTRUM_CHECK_DIR:-$root/build-batches}"

cmake -S "$root" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTRUM_SOURCE_BATCH_SIZE=100000 >/dev/null

python3 - "$scratch" <<'EOF'
import json, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

scratch = sys.argv[1]
commands = []
for entry in json.load(open(f"{scratch}/compile_commands.json")):
    if "/batches/" not in entry["file"]:
        continue
    # The batch alone, without the precompiled header (not built here).
    command = re.sub(r" -Winvalid-pch -include \S+", "", entry["command"])
    command = re.sub(r" -MD -MT \S+ -MF \S+", "", command)
    command = re.sub(r" -o \S+ -c ", " -fsyntax-only -fmax-errors=0 -c ", command)
    commands.append((entry["file"], entry["directory"], command))

def check(item):
    name, directory, command = item
    result = subprocess.run(command, shell=True, cwd=directory, capture_output=True, text=True)
    return name, result.returncode, result.stderr

failed = False
jobs = int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or 0) or len(os.sched_getaffinity(0))
with ThreadPoolExecutor(jobs) as pool:
    for name, code, errors in pool.map(check, commands):
        clashes = [line for line in errors.splitlines() if "error:" in line]
        print(f"{name}: {'clean' if code == 0 else f'{len(clashes)} errors'}")
        for line in clashes:
            print("    " + line)
        failed = failed or code != 0
sys.exit(1 if failed else 0)
EOF
