#!/usr/bin/env python3
"""Compares the API the interpreter provides (gointerp api) with Go's entries (go_api.txt).

Every Go entry must be provided or listed in known_missing.txt, where a line is one
entry or "package PATH" for a package not provided at all. The list may only shrink:
a listed entry that is now provided fails the check too, so that it gets removed.
With --write, known_missing.txt is rewritten from what is missing now.
"""
import argparse
import subprocess
import sys


def read_lines(path):
    with open(path) as f:
        return [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]


# Since Go 1.16 os.FileInfo and os.FileMode are aliases of the io/fs types, and the api files
# spell them either way depending on the release that added an entry.
ALIASES = (("os.FileInfo", "fs.FileInfo"), ("os.FileMode", "fs.FileMode"))


def normalized(entry):
    for old, new in ALIASES:
        entry = entry.replace(old, new)
    return entry


def package_of(entry):
    return entry[len("pkg "):entry.index(",")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gointerp", required=True)
    ap.add_argument("--go-api", required=True)
    ap.add_argument("--known-missing", required=True)
    ap.add_argument("--write", action="store_true")
    args = ap.parse_args()

    run = subprocess.run([args.gointerp, "api"], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        return 1
    ours = {normalized(e) for e in run.stdout.splitlines()}
    go = {normalized(e) for e in read_lines(args.go_api)}
    provided_packages = {package_of(e) for e in ours}

    missing = set()
    for e in go - ours:
        p = package_of(e)
        missing.add(e if p in provided_packages else "package " + p)

    if args.write:
        with open(args.known_missing, "w") as f:
            f.write("# Go API entries the interpreter does not provide yet (see check_api.py).\n")
            f.write("".join(m + "\n" for m in sorted(missing)))
        return 0

    known = {normalized(e) for e in read_lines(args.known_missing)}
    new = sorted(missing - known)
    fixed = sorted(known - missing)
    covered = len(go) - len(go - ours)
    print("%d of %d Go entries provided; %d missing entries or packages listed" % (covered, len(go), len(known)))
    if new:
        print("missing and not listed in %s:" % args.known_missing)
        print("".join("  " + m + "\n" for m in new), end="")
    if fixed:
        print("provided now, remove from %s:" % args.known_missing)
        print("".join("  " + m + "\n" for m in fixed), end="")
    return 1 if new or fixed else 0


if __name__ == "__main__":
    sys.exit(main())
