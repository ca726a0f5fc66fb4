"""The SQL pass of tools/mutate: the mutants made from a record's statements,
which of them only tests' own SQL ran, and the kinds the driver lets a run
choose."""
import contextlib
import importlib.machinery
import importlib.util
import io
import json
import os
import re
import sys
import tempfile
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

    def test_a_point_in_the_layers_own_text_is_not_run(self):
        statements = {"00000000aa": {"statement": "00000000aa", "text": "SELECT a, b FROM t WHERE c IN (SELECT d, e)",
                                     "points": [point("select-swap", layer=True), point("select-swap")]}}
        runs = {"00000000aa": {"p_tests": {"S.A"}}}
        programs = {"p_tests": mutate.Program("p_tests", [], {}, "")}
        mutants = mutate.sql_mutants(statements, runs, programs)
        self.assertEqual([(m.id, m.outcome) for m in mutants],
                         [("00000000aa:1", mutate.LAYERS_OWN), ("00000000aa:2", "")])

    def test_a_statement_is_a_tests_own_until_one_run_of_it_is_the_librarys(self):
        def ran(statement, test, own):
            return {"program": "p_tests", "test": test, "statement": statement, "own": own}

        lines = [
            {"statement": "00000000aa", "text": "SELECT a FROM t WHERE b = 1", "points": [point("number")]},
            ran("00000000aa", "S.A", True),
            {"statement": "00000000bb", "text": "SELECT COUNT(*) FROM t WHERE b = 1", "points": [point("number")]},
            ran("00000000bb", "S.A", True), ran("00000000bb", "S.B", False),
            {"statement": "00000000cc", "text": "SELECT c FROM t WHERE b = 1",
             "points": [point("number", invalid="no such column")]},
            ran("00000000cc", "S.A", True),
        ]
        with tempfile.TemporaryDirectory() as record:
            with open(os.path.join(record, "p_tests.1.jsonl"), "w") as f:
                f.write("".join(json.dumps(line) + "\n" for line in lines))
            statements, runs, tests_own = mutate.read_record(record)
        self.assertEqual(tests_own, {"00000000aa", "00000000cc"})
        self.assertEqual(runs["00000000bb"]["p_tests"], {"S.A", "S.B"})
        programs = {"p_tests": mutate.Program("p_tests", [], {}, "")}
        mutants = mutate.sql_mutants(statements, runs, programs, None, tests_own)
        self.assertEqual([(m.id, m.outcome) for m in mutants],
                         [("00000000aa:1", mutate.TESTS_OWN), ("00000000bb:1", ""), ("00000000cc:1", "invalid")])

    def test_a_record_that_does_not_mark_the_tests_own_sql_is_refused(self):
        with tempfile.TemporaryDirectory() as record:
            with open(os.path.join(record, "p_tests.1.jsonl"), "w") as f:
                f.write(json.dumps({"program": "p_tests", "test": "S.A", "statement": "00000000aa"}) + "\n")
            message = io.StringIO()
            with contextlib.redirect_stderr(message), self.assertRaises(SystemExit) as exit:
                mutate.read_record(record)
        self.assertEqual(exit.exception.code, 2)
        self.assertIn("record again", message.getvalue())

    def test_the_driver_knows_every_kind_of_the_operators(self):
        with open(os.path.join(ROOT, "platform", "db", "mutation", "SqlMutants.cpp")) as f:
            table = re.search(r"kKinds\[\] = \{(.*?)\};", f.read(), re.S).group(1)
        self.assertEqual(re.findall(r'\{"([a-z-]+)", \d+\}', table), mutate.SQL_KINDS)


if __name__ == "__main__":
    unittest.main()
