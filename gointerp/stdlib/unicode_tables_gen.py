#!/usr/bin/env python3
"""Writes unicode_tables_data.cpp: the code point ranges of package unicode's tables
(general categories, scripts, properties) and its case ranges, from the Unicode Character
Database in Debian's unicode-data package (/usr/share/unicode, Unicode 15.0.0).

Run after an update of unicode-data: /usr/bin/python3 gointerp/stdlib/unicode_tables_gen.py
It also writes go/unicode/tables.go, the tables' variables (formatted with gofmt when found).
"""
import collections
import os
import subprocess

UCD = "/usr/share/unicode"
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "unicode_tables_data.cpp")
GO_OUT = os.path.join(HERE, "go", "unicode", "tables.go")

ALIASES = {"Digit": "Nd", "Letter": "L", "Lower": "Ll", "Mark": "M", "Number": "N", "Other": "C",
           "Punct": "P", "Space": "Z", "Symbol": "S", "Title": "Lt", "Upper": "Lu"}


def unicode_data():
    """(code point, category, upper, lower, title) for every assigned code point."""
    rows = []
    first = None
    with open(os.path.join(UCD, "UnicodeData.txt")) as f:
        for line in f:
            p = line.rstrip("\n").split(";")
            cp, name, cat = int(p[0], 16), p[1], p[2]
            up = int(p[12], 16) if p[12] else 0
            lo = int(p[13], 16) if p[13] else 0
            ti = int(p[14], 16) if p[14] else 0
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>"):
                for c in range(first, cp + 1):
                    rows.append((c, cat, 0, 0, 0))
                continue
            rows.append((cp, cat, up, lo, ti))
    return rows


def ranged_file(name):
    """Property name -> set of code points, from a file of "a..b ; Name" lines."""
    sets = collections.defaultdict(set)
    with open(os.path.join(UCD, name)) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            cps, prop = [s.strip() for s in line.split(";")[:2]]
            if ".." in cps:
                a, b = cps.split("..")
                sets[prop].update(range(int(a, 16), int(b, 16) + 1))
            else:
                sets[prop].add(int(cps, 16))
    return sets


def ranges(cps):
    """Sorted code points as (lo, hi, stride) runs, taken greedily from the lowest: a run
    continues while the distance to the next point is its stride."""
    cps = sorted(cps)
    out = []
    i = 0
    while i < len(cps):
        lo = cps[i]
        if i + 1 == len(cps):
            out.append((lo, lo, 1))
            break
        stride = cps[i + 1] - lo
        j = i + 1
        while j + 1 < len(cps) and cps[j + 1] - cps[j] == stride:
            j += 1
        out.append((lo, cps[j], stride))
        i = j + 1
    # Ranges may not cross 0xFFFF (Range16 and Range32 are separate lists).
    split = []
    for lo, hi, st in out:
        if lo <= 0xFFFF < hi:
            last16 = lo + (0xFFFF - lo) // st * st
            split.append((lo, last16, st))
            split.append((last16 + st, hi, st))
        else:
            split.append((lo, hi, st))
    return split


def simple_folding():
    """Code point -> its simple case folding (CaseFolding.txt's C and S entries)."""
    fold = {}
    with open(os.path.join(UCD, "CaseFolding.txt")) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            code, status, mapping = [x.strip() for x in line.split(";")[:3]]
            if status in ("C", "S"):
                fold[int(code, 16)] = int(mapping, 16)
    return fold


def case_orbit(rows):
    """(from, to) pairs where simple case folding's next rune is not ToLower(r), else ToUpper(r).

    Equivalence classes come from CaseFolding.txt's C and S entries; within a class, SimpleFold
    goes to the next larger member, wrapping around (package unicode's caseOrbit)."""
    classes = collections.defaultdict(set)
    for code, mapping in simple_folding().items():
        classes[mapping].update((code, mapping))
    member = {}
    for folded, cls in classes.items():
        for c in cls:
            member[c] = sorted(cls)
    upper = {cp: up for cp, _, up, _, _ in rows if up}
    lower = {cp: lo for cp, _, _, lo, _ in rows if lo}
    upper.pop(0xDF, None)  # the runtime keeps sharp s as it is (no simple upper case)

    def fallback(r):
        lo = lower.get(r, r)
        return lo if lo != r else upper.get(r, r)

    pairs = []
    for r in sorted(set(member) | set(upper) | set(lower)):
        cls = member.get(r, [r])
        want = cls[(cls.index(r) + 1) % len(cls)]
        if fallback(r) != want:
            pairs.append((r, want))
    return pairs


def fold_exceptions(rows, classes):
    """Class name -> the code points outside the class that case folding reaches from it
    (package unicode's FoldCategory and FoldScript), for the classes that have any.

    A rune's fold class is its orbit when it has one; otherwise the rune with its simple
    upper and lower case. Runes with a case mapping but no folding have an orbit of one."""
    fold = simple_folding()
    upper = {cp: up for cp, _, up, _, _ in rows if up}
    lower = {cp: lo for cp, _, _, lo, _ in rows if lo}
    orbits = {}
    for r in sorted(fold):
        orbits.setdefault(fold[r], [fold[r]]).append(r)
    for cp, _, up, lo, _ in rows:
        if fold.get(cp, cp) not in orbits and ((up and up != cp) or (lo and lo != cp)):
            orbits[cp] = [cp]
    for key, orb in list(orbits.items()):
        if len(orb) == 2 and ((upper.get(orb[0]) == orb[1] and lower.get(orb[1]) == orb[0]) or
                              (upper.get(orb[1]) == orb[0] and lower.get(orb[0]) == orb[1])):
            del orbits[key]
    next_in_orbit = {}
    for orb in orbits.values():
        orb = sorted(orb)
        c = orb[-1]
        for d in orb:
            next_in_orbit[c] = d
            c = d
    out = {}
    for name, cls in classes.items():
        reached = set()
        for r in cls:
            if r not in next_in_orbit:
                reached.update(x for x in (upper.get(r, 0), lower.get(r, 0), r) if x)
                continue
            r0 = r
            while True:
                reached.add(r)
                r = next_in_orbit[r]
                if r == r0:
                    break
        reached -= cls
        if reached:
            out[name] = reached
    return out


def main():
    rows = unicode_data()
    cats = collections.defaultdict(set)
    for cp, cat, _, _, _ in rows:
        cats[cat].add(cp)
    for major in "LMNPSZC":
        members = [c for c in cats if len(c) == 2 and c[0] == major]
        if major == "C":
            members = ["Cc", "Cf", "Co", "Cs"]
        cats[major] = set().union(*(cats[c] for c in members))
    cats.pop("Cn", None)
    scripts = ranged_file("Scripts.txt")
    props = ranged_file("PropList.txt")

    tables = []
    fold_cats = fold_exceptions(rows, cats)
    fold_scripts = fold_exceptions(rows, scripts)
    for kind, sets in (("category", cats), ("script", scripts), ("property", props),
                       ("foldCategory", fold_cats), ("foldScript", fold_scripts)):
        for name in sorted(sets):
            tables.append((kind, name, ranges(sets[name])))

    # Case ranges: runs of code points with the same (upper, lower, title) deltas.
    deltas = []
    for cp, _, up, lo, ti in rows:
        if up or lo or ti:
            d = ((up - cp) if up else 0, (lo - cp) if lo else 0, (ti - cp) if ti else 0)
            deltas.append((cp, d))
    case_ranges = []
    for cp, d in deltas:
        if case_ranges and case_ranges[-1][1] == cp - 1 and case_ranges[-1][2] == d:
            case_ranges[-1][1] = cp
        else:
            case_ranges.append([cp, cp, d])

    with open(OUT, "w") as f:
        f.write("// Generated by gointerp/stdlib/unicode_tables_gen.py from the Unicode Character Database\n")
        f.write("// (Debian's unicode-data, Unicode 15.0.0); do not edit.\n")
        f.write('#include "gointerp/stdlib/unicode_tables.h"\n\n')
        f.write("namespace gointerp::stdlib::unicode_data {\n\nnamespace {\n\n")
        for i, (kind, name, rs) in enumerate(tables):
            flat = ", ".join("%d, %d, %d" % r for r in rs)
            f.write("const uint32_t r%d[] = {%s};\n" % (i, flat))
        f.write("\n}  // namespace\n\n")
        f.write("const Table kTables[] = {\n")
        for i, (kind, name, rs) in enumerate(tables):
            f.write('    {TableKind::%s, "%s", r%d, %d},\n' % (kind[0].upper() + kind[1:], name, i, len(rs)))
        f.write("};\n")
        f.write("const size_t kTableCount = std::size(kTables);\n\n")
        f.write("const CaseRange kCaseRanges[] = {\n")
        for lo, hi, d in case_ranges:
            f.write("    {%d, %d, {%d, %d, %d}},\n" % (lo, hi, d[0], d[1], d[2]))
        f.write("};\n")
        f.write("const size_t kCaseRangeCount = std::size(kCaseRanges);\n\n")
        f.write("const uint32_t kCaseOrbit[][2] = {\n")
        for a, b in case_orbit(rows):
            f.write("    {%d, %d},\n" % (a, b))
        f.write("};\n")
        f.write("const size_t kCaseOrbitCount = std::size(kCaseOrbit);\n\n")
        f.write("}  // namespace gointerp::stdlib::unicode_data\n")

    with open(GO_OUT, "w") as f:
        f.write("// Generated by gointerp/stdlib/unicode_tables_gen.py; do not edit.\n\n")
        f.write("package unicode\n\n")
        f.write("// Version is the Unicode edition from which the tables are derived.\n")
        f.write('const Version = "15.0.0"\n\n')
        for kind, mapname, idx in (("category", "Categories", 0), ("script", "Scripts", 1), ("property", "Properties", 2)):
            names = [name for k, name, _ in tables if k == kind]
            f.write("// %s is the set of Unicode %s tables.\n" % (mapname, kind if kind != "property" else "property"))
            f.write("var %s = tables(%d)\n\n" % (mapname, idx))
            f.write("var (\n")
            for name in names:
                f.write('\t%s = %s["%s"]\n' % (name, mapname, name))
            if kind == "category":
                for alias, target in sorted(ALIASES.items()):
                    f.write("\t%s = %s\n" % (alias, target))
            f.write(")\n\n")
        f.write("// FoldCategory maps a category name to a table of code points outside the category that\n")
        f.write("// are equivalent under simple case folding to code points inside the category.\n")
        f.write("var FoldCategory = tables(3)\n\n")
        f.write("// FoldScript maps a script name to a table of code points outside the script that are\n")
        f.write("// equivalent under simple case folding to code points inside the script.\n")
        f.write("var FoldScript = tables(4)\n")


if __name__ == "__main__":
    main()
    subprocess.run(["gofmt", "-w", GO_OUT], check=False)
