#!/usr/bin/env python3
"""Fails when a module includes a header from a layer above it.

Each module may include its own headers and those of the modules listed for it below,
bottom up: govalue, then the interpreter, the platform layers and the utility module, then
the library, the notebook engine and the program. Tests and tools inside a module follow the
same rule; benchmarks may include anything.
"""
import pathlib
import re
import sys

ALLOWED = {
    "govalue": {"govalue"},
    "gointerp": {"govalue", "gointerp"},
    "platform": {"platform"},
    "loomkit": {"govalue", "loomkit"},
    "moxela": {"govalue", "gointerp", "platform", "loomkit", "moxela"},
    "gonote": {"govalue", "gointerp", "platform", "loomkit", "moxela", "gonote"},
    "brimvale": {"govalue", "gointerp", "platform", "loomkit", "moxela", "gonote", "brimvale"},
}
# Inside the program: parts that the program object builds on and so must not include it.
BELOW_APP = ("brimvale/mcp", "brimvale/bridge", "brimvale/workspace", "brimvale/internal")
SKIPPED_DIRS = {"node_modules", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
APP_INCLUDE = re.compile(r'^\s*#\s*include\s+"brimvale/app/')


def violations(root: pathlib.Path):
    for module, allowed in ALLOWED.items():
        for path in sorted((root / module).rglob("*")):
            if path.suffix not in {".h", ".hpp", ".cpp", ".cc", ".c"}:
                continue
            if SKIPPED_DIRS & set(path.relative_to(root).parts):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in ALLOWED and match.group(1) not in allowed:
                    yield f"{path.relative_to(root)}:{number}: {module} includes {match.group(1)}, a layer above it"
                relative = path.relative_to(root).as_posix()
                if APP_INCLUDE.match(line) and relative.startswith(BELOW_APP):
                    yield f"{relative}:{number}: includes the program object, which builds on it"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = list(violations(root))
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) cross the layers upwards")
        return 1
    print("layers: no upward includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
