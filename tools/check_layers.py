#!/usr/bin/env python3
"""Checks that every include between the library's top-level folders runs
downward and that no two folders include each other, and that nothing outside
catalog/bodies/ includes a body's private header. Names every crossing.

The layers, lowest first: platform < catalog < frame < the areas (service,
keys, retention, chunkhandlers, cloud) < programs. Areas may include one
another as long as no circle forms between folders. Generated families
(Db/, HistoryDB/) belong to the catalogue.

Usage: check_layers.py [ROOT]   (exit status 1 when a crossing is found)
"""
import collections
import os
import re
import sys

LAYERS = [["platform"], ["catalog"], ["frame"], ["service", "keys", "retention", "chunkhandlers", "cloud"],
          ["programs"]]
GENERATED = {"Db": "catalog", "HistoryDB": "catalog"}
PRIVATE = "catalog/bodies/"
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')

LAYER_OF = {folder: n for n, layer in enumerate(LAYERS) for folder in layer}


def includes(root):
    """(file, included path) for every quoted include in the layered folders."""
    for folder in LAYER_OF:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(directory, name)
                with open(path, errors="replace") as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if match:
                            yield os.path.relpath(path, root), match.group(1)


def folder_of(path):
    first = path.split("/")[0]
    return GENERATED.get(first, first if first in LAYER_OF else None)


def circles(edges):
    """Each pair of folders of one layer that include each other."""
    return sorted((a, b) for (a, b) in edges if a < b and (b, a) in edges)


def crossings(root):
    problems = []
    edges = collections.defaultdict(list)
    for source, included in includes(root):
        frm, to = folder_of(source), folder_of(included)
        if to is None or frm == to:
            if included.startswith(PRIVATE) and not source.startswith(PRIVATE):
                problems.append(f"{source} includes {included}, a private header of the catalogue's bodies")
            continue
        if included.startswith(PRIVATE):
            problems.append(f"{source} includes {included}, a private header of the catalogue's bodies")
        if LAYER_OF[to] > LAYER_OF[frm]:
            problems.append(f"{source} includes {included}: {frm} lies below {to}")
        elif LAYER_OF[to] == LAYER_OF[frm]:
            edges[(frm, to)].append(f"{source} includes {included}")
    for a, b in circles(edges):
        problems.append(f"{a} and {b} include each other: {edges[(a, b)][0]}; {edges[(b, a)][0]}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = crossings(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
