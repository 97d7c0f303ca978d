#!/usr/bin/env python3
"""Counts, with callgrind, the maths calls one Whetstone run makes, to prove that the compiler
kept all of its work: nothing removed, hoisted, or fused into sincos."""
import collections
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
EXPECTED = {"sin": 51200, "cos": 153600, "atan": 51200, "exp": 74400, "log": 74400, "sincos": 0}
MATHS = re.compile(r"^(?:__)?(sincos|sin|cos|atan|exp|log)(?:_\w+)?(?:@.*)?$")


def main(program):
    if subprocess.run(["sh", "-c", "command -v valgrind"], capture_output=True).returncode:
        print("valgrind is not installed")
        return SKIP
    if "libasan" in subprocess.run(["ldd", program], capture_output=True, text=True).stdout:
        print("a sanitized build cannot run under valgrind")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program,
                        "whetstone"], check=True, capture_output=True)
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
    print("calls from the benchmark:", counted)
    return 0 if counted == EXPECTED else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
