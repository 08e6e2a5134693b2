#!/usr/bin/env python3
"""Writes go_api.txt: the entries of Go's api files (Debian's golang-1.19-src) for the
packages scripts may import, as one sorted list.

Entries later removed (except.txt) are dropped; platform entries are kept for
linux-amd64 only; issue numbers and exact-value comments are cut off; values changed by
later releases take their new form (LATER_VALUES).
"""
import glob
import os
import re
import sys

API_DIR = "/usr/share/go-1.19/api"
OUT_OF_SCOPE = re.compile(r"^(unsafe|syscall|plugin|runtime/cgo|cmd/.*|internal/.*|.*/internal(/.*)?|testing/internal/.*)$")
# Values that later releases changed, as scripts at the interpreter's language level see
# them: Go 1.21 moved package unicode (and with it every Unicode table) to Unicode 15.0.0.
LATER_VALUES = {'pkg unicode, const Version = "13.0.0"': 'pkg unicode, const Version = "15.0.0"'}
LINE = re.compile(r"^pkg (\S+?)(?: \(([^)]*)\))?, (.*)$")


def raw(line):
    return re.sub(r" #\d+$", "", line.rstrip("\n"))


def normalise(line):
    line = re.sub(r"  // .*$", "", line)
    m = LINE.match(line)
    if not m:
        return None
    path, context, rest = m.groups()
    if OUT_OF_SCOPE.match(path):
        return None
    if context and context != "linux-amd64":
        return None
    return "pkg %s, %s" % (path, rest)


def raw_entries(path):
    with open(path) as f:
        return {raw(l) for l in f if l.startswith("pkg ")}


def main():
    files = sorted(glob.glob(os.path.join(API_DIR, "go1*.txt")))
    lines = set()
    for f in files:
        lines |= raw_entries(f)
    # Removals match whole lines: a constant whose exact value was corrected keeps its new line.
    lines -= raw_entries(os.path.join(API_DIR, "except.txt"))
    wanted = {LATER_VALUES.get(e, e) for e in map(normalise, lines) if e}
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "go_api.txt")
    with open(out, "w") as f:
        f.write("".join(e + "\n" for e in sorted(wanted)))
    print("%d entries" % len(wanted), file=sys.stderr)


if __name__ == "__main__":
    main()
