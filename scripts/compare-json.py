#!/usr/bin/env python3
"""Compares two JSON outputs of tonara-cli info, one from Linux, one from Windows.

They must hold the same members, texts and nulls, with the same bytes once
CR LF is read as LF. Full-precision numbers may differ in their last bits,
because the Windows C library's sine, cosine and logarithm round differently
from the Linux one; they must agree to 1e-9 (relative, or absolute for values
near zero). Prints what it found; exit status 1 on a difference.
"""
import json
import sys

TOLERANCE = 1e-9


def main(first, second):
    texts = [open(name, "rb").read().replace(b"\r\n", b"\n") for name in (first, second)]
    if texts[0] == texts[1]:
        print("the same bytes")
        return 0
    try:
        values = [json.loads(text) for text in texts]
    except ValueError as error:
        print(f"not JSON: {error}")
        return 1
    worst = [0.0]

    def differs(a, b, where):
        numbers = all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (a, b))
        if numbers:
            difference = abs(a - b) / max(1.0, abs(a), abs(b))
            worst[0] = max(worst[0], difference)
            return None if difference <= TOLERANCE else f"{where}: {a!r} against {b!r}"
        if type(a) is not type(b):
            return f"{where}: {a!r} against {b!r}"
        if isinstance(a, dict):
            if list(a) != list(b):
                return f"{where}: members {list(a)} against {list(b)}"
            found = (differs(a[key], b[key], f"{where}.{key}") for key in a)
        elif isinstance(a, list):
            if len(a) != len(b):
                return f"{where}: {len(a)} against {len(b)} entries"
            found = (differs(x, y, f"{where}[{i}]") for i, (x, y) in enumerate(zip(a, b)))
        else:
            return None if a == b else f"{where}: {a!r} against {b!r}"
        return next((f for f in found if f), None)

    difference = differs(values[0], values[1], "$")
    if difference:
        print(difference)
        return 1
    print(f"equal but for the last digits of numbers (largest relative difference {worst[0]:.1g})")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
