"""The lines and branches of the shared libraries' .cpp files that no test
ran, from the counts that a run of the suite left in a build with gcc's
--coverage (tools/coverage): each unit of the libraries read by gcov, the
files with the most lines not run first.

    python3 tools/coverage_report.py BUILD_DIR REPORT
"""
import concurrent.futures
import json
import os
import subprocess
import sys

import mutation_aside


class FileCounts:
    """What gcov counted of one source: its lines, those not run, and its branches, those never taken."""

    def __init__(self, gcov_file):
        runs, branches, one_sided, unreached = {}, {}, set(), set()
        # a line appears once per function that holds code of it (a template's instances, a constructor's forms)
        for line in gcov_file["lines"]:
            number = line["line_number"]
            runs[number] = runs.get(number, False) or line["count"] > 0
            # an exception's way out of a call is a branch of every call: left out
            taken = [b["count"] > 0 for b in line["branches"] if not b["throw"]]
            total, done = branches.get(number, (0, 0))
            branches[number] = (total + len(taken), done + sum(taken))
            for arms in decisions(line["branches"]):
                if not any(arms):
                    unreached.add(number)
                elif not all(arms):
                    one_sided.add(number)
        self.lines = len(runs)
        self.not_run = sorted(n for n, run in runs.items() if not run)
        self.branches = sum(total for total, _ in branches.values())
        self.branches_taken = sum(done for _, done in branches.values())
        # lines that ran with a condition that the tests decide one way only
        self.one_sided = sorted(n for n in one_sided if runs[n])
        # lines that ran, whose only branches never taken lie in code that never ran on them: the
        # clean-up when an exception leaves the statement, or an operand after one that is one-sided
        self.unreached = sorted(n for n in unreached - one_sided if runs[n])


def decisions(arcs):
    """The counts of the two ways of each condition among a line's arcs: gcc gives each block that
    branches its way on (the fall-through arc) and its jump, in that order; a call's block has its
    way out by an exception instead of the jump, and is no condition."""
    pairs = zip(arcs[0::2], arcs[1::2])
    return [(a["count"], b["count"]) for a, b in pairs if not (a["throw"] or b["throw"])]


def gcov_of(unit, source):
    """The counts of the source of a unit (its object file), read by gcov; no counts file: nothing run."""
    done = subprocess.run(["gcov", "--branch-probabilities", "--json-format", "--stdout", unit[:-len(".o")] + ".gcno"],
                          cwd=os.path.dirname(unit), check=True, capture_output=True, text=True)
    for line in done.stdout.splitlines():
        document = json.loads(line)
        for entry in document["files"]:
            if os.path.normpath(os.path.join(document["current_working_directory"], entry["file"])) == source:
                return FileCounts(entry)
    return None


def ranges(numbers):
    """'3-5, 9' of [3, 4, 5, 9]."""
    spans = []
    for n in numbers:
        if spans and spans[-1][1] == n - 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in spans)


def report(counts):
    """The report's text of {source relative to the tree: FileCounts}."""
    lines = sum(c.lines for c in counts.values())
    not_run = sum(len(c.not_run) for c in counts.values())
    branches = sum(c.branches for c in counts.values())
    taken = sum(c.branches_taken for c in counts.values())
    nothing = sorted(p for p, c in counts.items() if c.lines and len(c.not_run) == c.lines)
    out = [f"Lines of the libraries' .cpp files: {lines - not_run} of {lines} run "
           f"({100 * (lines - not_run) / max(lines, 1):.1f}%), {not_run} not run, in {len(counts)} files.",
           f"Branches (exceptions' ways out left out): {taken} of {branches} taken, {branches - taken} never.",
           f"Lines with a condition decided one way only: {sum(len(c.one_sided) for c in counts.values())}; "
           f"lines whose branches never taken were never reached: {sum(len(c.unreached) for c in counts.values())}.",
           f"Files that run no line ({len(nothing)}):", *(f"  {p}" for p in nothing), ""]
    for path, c in sorted(counts.items(), key=lambda item: (-len(item[1].not_run), item[0])):
        if not c.not_run and not c.one_sided and not c.unreached:
            continue
        out.append(f"{path}: {len(c.not_run)} of {c.lines} lines not run, "
                   f"{c.branches - c.branches_taken} of {c.branches} branches never taken")
        if c.not_run:
            out.append(f"  not run: {ranges(c.not_run)}")
        if c.one_sided:
            out.append(f"  run, a condition decided one way only: {ranges(c.one_sided)}")
        if c.unreached:
            out.append(f"  run, a branch never reached: {ranges(c.unreached)}")
    return "\n".join(out) + "\n"


def main(build_dir, output):
    root, build_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__))), os.path.abspath(build_dir)
    aside = mutation_aside.Aside(build_dir)
    # the tree's own .cpp units of the libraries; sources generated into the build left out
    units = {obj: source for source, (_, _, obj) in aside.compiles.items()
             if obj in aside.links and source.endswith(".cpp") and not source.startswith(build_dir)}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        found = dict(zip(units.values(), pool.map(lambda obj: gcov_of(obj, units[obj]), units)))
    counts = {os.path.relpath(source, root): c for source, c in found.items() if c}
    with open(output, "w") as f:
        f.write(report(counts))
    print(report(counts).split("\n\n")[0])


if __name__ == "__main__":
    main(*sys.argv[1:])
