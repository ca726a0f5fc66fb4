"""The family generator: what it refuses, where it writes and the DDL it makes."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

FAMGEN = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "famgen.py")


class FamgenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.objects = os.path.join(self.dir.name, "objects")
        self.schema = os.path.join(self.dir.name, "schema")
        self.out = os.path.join(self.dir.name, "out")
        os.makedirs(self.objects)
        os.makedirs(os.path.join(self.schema, "history"))

    def tearDown(self):
        self.dir.cleanup()

    def describe(self, **fields):
        with open(os.path.join(self.objects, fields["object"] + ".json"), "w") as f:
            json.dump(fields, f)

    def run_famgen(self):
        return subprocess.run([sys.executable, FAMGEN, "--objects", self.objects, "--schema", self.schema,
                               "--out", self.out], capture_output=True, text=True)

    def read(self, *path):
        with open(os.path.join(self.out, *path)) as f:
            return f.read()

    def test_refuses_faulty_descriptions_naming_the_file(self):
        faulty = [
            (dict(object="t1", **{"class": "T1"}, kind="table", columns=[["a", "q"]]), "unknown column letter"),
            (dict(object="t2", **{"class": "T2"}, kind="table", columns=[["new", "i"]]), "C++ keyword"),
            (dict(object="t3", **{"class": "T3"}, kind="table", columns=[["a", "i"]], serial="b"), "serial column"),
            (dict(object="t4", **{"class": "T4"}, kind="table", columns=[["a", "i"]], key=["z"]), "key column"),
            (dict(object="t5", **{"class": "T5"}, kind="procedure", columns=[["a", "i"]], order="a"), "tables only"),
            (dict(object="t6", **{"class": "T6"}, kind="view", columns=[["a", "i"]]), "kind"),
            (dict(object="t7", **{"class": "T7"}, kind="procedure", columns=[["a", "i"]],
                  inputs=[{"name": "n", "type": "text"}], inputFormat="%d"), "conversions"),
            (dict(object="t8", **{"class": "T8"}, kind="cursor", columns=[["a", "i"]],
                  inputs=[{"name": "n", "type": "int64"}], sql="SELECT a FROM t WHERE b = %d"), "conversions"),
            (dict(object="t9", **{"class": "T9"}, kind="table", columns=[["a", "i"]],
                  foreignKeys=[{"table": "x"}]), "KeyError"),
            (dict(object="t10", **{"class": "T10"}, kind="table", columns=[["a", "i"]], key=["a", "a"]), "repeats"),
            ("{not json", "JSONDecodeError"),
        ]
        for description, reason in faulty:
            for name in os.listdir(self.objects):
                os.remove(os.path.join(self.objects, name))
            if isinstance(description, str):
                with open(os.path.join(self.objects, "t11.json"), "w") as f:
                    f.write(description)
                description = {"object": "t11"}
            else:
                self.describe(**description)
            result = self.run_famgen()
            self.assertNotEqual(result.returncode, 0, description)
            self.assertIn(description["object"] + ".json", result.stderr)
            self.assertIn(reason, result.stderr)

    def test_writes_headers_by_database_and_kind_and_the_ddl(self):
        self.describe(object="jobHistory", **{"class": "JobHistory"}, kind="table", database="history",
                      columns=[["jobId", "b"], ["quadrelId", "i"], ["order", "i"]], key=["quadrelId", "jobId"],
                      serial="jobId")
        self.describe(object="archX", **{"class": "ArchX"}, kind="table", columns=[["id", "i"], ["name", "u"]],
                      key=["id"], serial="id")
        self.describe(object="archP", **{"class": "ArchP"}, kind="procedure", columns=[["r", "i"]],
                      inputs=[{"name": "n", "type": "text"}, {"name": "k", "type": "int64"}])
        with open(os.path.join(self.schema, "history", "extra.sql"), "w") as f:
            f.write("CREATE TABLE extra (a INTEGER);")
        result = self.run_famgen()
        self.assertEqual(result.returncode, 0, result.stderr)
        history = self.read("schema", "history.sql")
        self.assertIn("CREATE TABLE jobHistory", history)
        self.assertIn('"order" INTEGER', history)
        self.assertIn("PRIMARY KEY (quadrelId, jobId)", history)
        self.assertIn("CREATE INDEX jobHistory_jobId ON jobHistory (jobId);", history)  # serial not leading the key
        self.assertIn("CREATE TABLE extra", history)
        main = self.read("schema", "main.sql")
        self.assertIn("id INTEGER PRIMARY KEY AUTOINCREMENT", main)
        self.assertNotIn("jobHistory", main)
        self.assertIn("class JobHistory :", self.read("include", "HistoryDB", "Tbl", "jobHistory.h"))
        proc = self.read("include", "Db", "Proc", "archP.h")
        self.assertIn("void setValues(const char* n, long long k)", proc)
        self.assertIn("\"'%s',%lld\"", proc)  # the default text-mode format

    def test_leaves_unchanged_files_alone(self):
        self.describe(object="archX", **{"class": "ArchX"}, kind="table", columns=[["id", "i"]], key=["id"])
        self.assertEqual(self.run_famgen().returncode, 0)
        header = os.path.join(self.out, "include", "Db", "Tbl", "archX.h")
        before = os.stat(header).st_mtime_ns
        time.sleep(0.01)
        self.assertEqual(self.run_famgen().returncode, 0)
        self.assertEqual(os.stat(header).st_mtime_ns, before)


if __name__ == "__main__":
    unittest.main()
