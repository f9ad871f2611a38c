#!/usr/bin/env python3
"""Compares JSON documents (a dump, or a trace of one object per line) from two builds.

    compare_json.py NAME_A FILE_A NAME_B FILE_B

Prints every path at which they differ with both values and exits 1; exits 0 when they are
equal, value for value (numbers compared exactly), and 2 when a file cannot be read.
"""
import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        return json.loads(text)
    except json.JSONDecodeError:
        # A trace: one object per line.
        return [json.loads(line) for line in text.splitlines() if line.strip()]


def diff(a, b, path, out):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            sub = f"{path}.{k}" if path else k
            if k not in a or k not in b:
                out.append((sub, a.get(k, "<missing>"), b.get(k, "<missing>")))
            else:
                diff(a[k], b[k], sub, out)
    elif isinstance(a, list) and isinstance(b, list):
        for i in range(max(len(a), len(b))):
            sub = f"{path}[{i}]"
            if i >= len(a) or i >= len(b):
                out.append((sub, a[i] if i < len(a) else "<missing>", b[i] if i < len(b) else "<missing>"))
            else:
                diff(a[i], b[i], sub, out)
    elif type(a) is not type(b) or a != b:
        out.append((path or "<root>", a, b))


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    name_a, file_a, name_b, file_b = argv[1:]
    docs = []
    for f in (file_a, file_b):
        try:
            docs.append(load(f))
        except (OSError, ValueError) as e:
            print(f"{f}: cannot read: {e}", file=sys.stderr)
            return 2
    out = []
    diff(docs[0], docs[1], "", out)
    for path, va, vb in out[:50]:
        print(f"{path}: {name_a} {json.dumps(va)}, {name_b} {json.dumps(vb)}")
    if len(out) > 50:
        print(f"... and {len(out) - 50} more differences")
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
