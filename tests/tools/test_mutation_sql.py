"""The SQL pass of tools/mutate: the mutants made from a record's statements,
and the kinds the driver lets a run choose."""
import importlib.machinery
import importlib.util
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
_loader = importlib.machinery.SourceFileLoader("mutate", os.path.join(ROOT, "tools", "mutate"))
mutate = importlib.util.module_from_spec(importlib.util.spec_from_loader("mutate", _loader))
_loader.exec_module(mutate)


def point(kind, **extra):
    return {"kind": kind, "before": "b", "after": "a", **extra}


class SqlMutantsTest(unittest.TestCase):
    def test_a_mutant_keeps_its_number_among_all_its_statements_points(self):
        statements = {"00000000aa": {"statement": "00000000aa", "text": "SELECT a, b FROM t WHERE c = 1",
                                     "points": [point("comparison"), point("number"),
                                                point("select-swap", invalid="no such column")]}}
        runs = {"00000000aa": {"p_tests": {"S.T"}}}
        programs = {"p_tests": mutate.Program("p_tests", [], {}, "")}
        cases = [
            (None, ["00000000aa:1", "00000000aa:2", "00000000aa:3"]),
            (["select-swap"], ["00000000aa:3"]),
            (["number", "values-swap"], ["00000000aa:2"]),
        ]
        for kinds, ids in cases:
            with self.subTest(kinds=kinds):
                mutants = mutate.sql_mutants(statements, runs, programs, kinds)
                self.assertEqual([m.id for m in mutants], ids)
                self.assertEqual([m.env["ARCHMGR_MUTANT"] for m in mutants], ids)
        swap = mutate.sql_mutants(statements, runs, programs, ["select-swap"])[0]
        self.assertEqual((swap.kind, swap.outcome, swap.detail), ("select-swap", "invalid", "no such column"))

    def test_the_driver_knows_every_kind_of_the_operators(self):
        with open(os.path.join(ROOT, "platform", "db", "mutation", "SqlMutants.cpp")) as f:
            table = re.search(r"kKinds\[\] = \{(.*?)\};", f.read(), re.S).group(1)
        self.assertEqual(re.findall(r'\{"([a-z-]+)", \d+\}', table), mutate.SQL_KINDS)


if __name__ == "__main__":
    unittest.main()
