#!/usr/bin/env python3
"""Checks that each value the code shares is defined in its one home: a second
definition of the local deployment id or of status 2 under any name is named
with the line that holds it. Class members that give the shared value a
class's own name take it from the home, so they never spell the number.

Usage: check_values.py [ROOT]   (exit status 1 when a second definition is found)
"""
import os
import re
import sys

FOLDERS = ["platform", "catalog", "frame", "service", "keys", "retention", "chunkhandlers", "cloud", "programs",
           "bench"]
# (what the value is, its home, a definition of it under any name)
SHARED = [
    ("the local deployment id", "platform/base/LocalDeployment.h",
     re.compile(r"constexpr [\w: ]+ k\w*(Deployment|Quadrel)\w* = 2\b")),
    ("status 2", "frame/records/Status.h",
     re.compile(r"constexpr [\w: ]+ k\w*(Failed|Error|Failure) = 2\b")),
]


def definitions(root):
    """(path, line number, line) of every line of the checked folders."""
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp", ".inc")):
                    path = os.path.join(directory, name)
                    with open(path, errors="replace") as source:
                        for number, line in enumerate(source, 1):
                            yield os.path.relpath(path, root), number, line.strip()


def second_definitions(root):
    problems = []
    for path, number, line in definitions(root):
        for what, home, definition in SHARED:
            if definition.search(line) and path != home:
                problems.append(f"{path}:{number}: {what} is defined again ({line}); its home is {home}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = second_definitions(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
