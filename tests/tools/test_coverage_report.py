"""The coverage report of tools/coverage: which lines it lists as not run, as a
condition decided one way only, or as holding only branches never reached."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import coverage_report  # noqa: E402


def arc(count, fallthrough, throw=False):
    return {"count": count, "fallthrough": fallthrough, "throw": throw}


def line(number, count, *arcs):
    return {"line_number": number, "count": count, "branches": list(arcs)}


class FileCountsTest(unittest.TestCase):
    def test_each_line_is_listed_by_what_the_tests_left_of_it(self):
        counts = coverage_report.FileCounts({"lines": [
            line(1, 5, arc(5, True), arc(0, False)),                      # the jump never taken
            line(2, 5, arc(0, True), arc(5, False)),                      # the fall-through never taken
            line(3, 5, arc(3, True), arc(2, False)),                      # both ways
            line(4, 5, arc(5, True), arc(0, False, throw=True)),          # a call that never threw
            line(5, 5, arc(5, True), arc(0, False, throw=True), arc(0, True), arc(0, False)),  # clean-up only
            line(6, 0, arc(0, True), arc(0, False)),                      # never run
            line(7, 2, arc(2, True), arc(0, False), arc(0, True), arc(0, False)),  # one-sided, then unreached
            # a second instance of a template's line 3 that went one way: the line is one-sided
            line(3, 1, arc(1, True), arc(0, False)),
        ]})
        self.assertEqual(counts.not_run, [6])
        self.assertEqual(counts.one_sided, [1, 2, 3, 7])
        self.assertEqual(counts.unreached, [5])
        self.assertEqual((counts.branches, counts.branches_taken), (18, 8))

    def test_the_report_names_each_list(self):
        counts = coverage_report.FileCounts({"lines": [
            line(1, 5, arc(5, True), arc(0, False)),
            line(2, 5, arc(0, True), arc(0, False)),
            line(3, 0),
        ]})
        text = coverage_report.report({"a/f.cpp": counts})
        self.assertIn("Lines with a condition decided one way only: 1; "
                      "lines whose branches never taken were never reached: 1.", text)
        self.assertIn("a/f.cpp: 1 of 3 lines not run, 3 of 4 branches never taken\n"
                      "  not run: 3\n"
                      "  run, a condition decided one way only: 1\n"
                      "  run, a branch never reached: 2\n", text)


if __name__ == "__main__":
    unittest.main()
