#!/usr/bin/env python3
"""Counts, with callgrind, the maths calls one Whetstone run makes, to prove that the compiler
kept all of its work: nothing removed, hoisted, or fused into sincos. With --cores READINGS, the
same for every worker of `cpugauge-cli cores --repeat READINGS` (each a process of its own, alone
and together): each must do exactly the single run's work, READINGS times."""
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
EXPECTED = {"sin": 51200, "cos": 153600, "atan": 51200, "exp": 74400, "log": 74400, "sincos": 0}
MATHS = re.compile(r"^(?:__)?(sincos|sin|cos|atan|exp|log)(?:_\w+)?(?:@.*)?$")


def count(out):
    """The maths calls made from the benchmark in one callgrind output file."""
    names, calls, caller, callee = {}, collections.Counter(), None, None
    for line in open(out, encoding="utf-8", errors="replace"):
        match = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
        if match:
            kind, ident, name = match.groups()
            if name:
                names[ident] = name
            if kind == "fn":
                caller = names[ident]
            else:
                callee = names[ident]
        elif line.startswith("calls=") and callee:
            if "TWHETSTONE" in caller:
                base = MATHS.match(callee)
                if base:
                    calls[base.group(1)] += int(line.split("=")[1].split()[0])
            callee = None
    return {name: calls[name] for name in EXPECTED}


def main(program, readings=None):
    if subprocess.run(["sh", "-c", "command -v valgrind"], capture_output=True).returncode:
        print("valgrind is not installed")
        return SKIP
    # A sanitizer's runtime, loaded (GCC) or linked in (Clang), shows in the dynamic symbols.
    if "__asan_" in subprocess.run(["nm", "-D", program], capture_output=True, text=True).stdout:
        print("a sanitized build cannot run under valgrind")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        if readings is None:
            out = os.path.join(tmp, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                            program, "whetstone"], check=True, capture_output=True)
            counted = count(out)
            print("calls from the benchmark:", counted)
            return 0 if counted == EXPECTED else 1
        # One output file per process: the program's own, then one per worker.
        subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                        "--callgrind-out-file=" + os.path.join(tmp, "callgrind.%p"), program,
                        "cores", "--repeat", str(readings)], check=True, capture_output=True)
        expected = {name: calls * readings for name, calls in EXPECTED.items()}
        workers = 0
        for out in sorted(glob.glob(os.path.join(tmp, "callgrind.*"))):
            command = next((line for line in open(out, errors="replace")
                            if line.startswith("cmd:")), "")
            if "--cores-worker" not in command:
                continue
            workers += 1
            counted = count(out)
            print(command.strip(), counted)
            if counted != expected:
                return 1
        print(workers, "workers, each with", expected)
        # Each processor alone and together: at least one of each.
        return 0 if workers >= 2 and workers % 2 == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "--cores":
        sys.exit(main(sys.argv[1], int(sys.argv[3])))
    sys.exit(main(sys.argv[1]))
