#!/usr/bin/env python3
"""Counts, with callgrind, the maths calls one Whetstone run makes, to prove that the compiler
kept all of its work: nothing removed, hoisted, or fused into sincos. With --worker, the same for
one worker of every core (cpugauge-cli --cores-worker 0) asked for READINGS readings: each must
do exactly the single run's work, READINGS times."""
import collections
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
EXPECTED = {"sin": 51200, "cos": 153600, "atan": 51200, "exp": 74400, "log": 74400, "sincos": 0}
MATHS = re.compile(r"^(?:__)?(sincos|sin|cos|atan|exp|log)(?:_\w+)?(?:@.*)?$")


def main(program, worker=False, readings=1):
    if subprocess.run(["sh", "-c", "command -v valgrind"], capture_output=True).returncode:
        print("valgrind is not installed")
        return SKIP
    if "libasan" in subprocess.run(["ldd", program], capture_output=True, text=True).stdout:
        print("a sanitized build cannot run under valgrind")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        arguments = ["--cores-worker", "0"] if worker else ["whetstone"]
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                              program] + arguments, input="go\n" * readings if worker else None,
                             check=True, capture_output=True, text=True)
        if worker and run.stdout.count("\nsample ") + run.stdout.startswith("sample ") == 0:
            print("the worker gave no reading:", run.stdout)
            return 1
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
    counted = {name: calls[name] for name in EXPECTED}
    expected = {name: count * readings for name, count in EXPECTED.items()}
    print("calls from the benchmark:", counted)
    return 0 if counted == expected else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "--worker":
        sys.exit(main(sys.argv[1], True, int(sys.argv[3])))
    sys.exit(main(sys.argv[1]))
