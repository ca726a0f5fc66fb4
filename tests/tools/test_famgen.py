"""The family generator: what it refuses, where it writes and the DDL it makes."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

FAMGEN = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "famgen.py")
CATALOG_README = os.path.join(os.path.dirname(__file__), "..", "..", "catalog", "README.md")


class FamgenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.objects = os.path.join(self.dir.name, "objects")
        self.schema = os.path.join(self.dir.name, "schema")
        self.out = os.path.join(self.dir.name, "out")
        os.makedirs(self.objects)
        os.makedirs(os.path.join(self.schema, "history"))
        self.write_schema("version", "# the schema version\n3\n")

    def tearDown(self):
        self.dir.cleanup()

    def describe(self, **fields):
        with open(os.path.join(self.objects, fields["object"] + ".json"), "w") as f:
            json.dump(fields, f)

    def write_schema(self, name, text):
        with open(os.path.join(self.schema, name), "w") as f:
            f.write(text)

    def run_famgen(self, *extra):
        return subprocess.run([sys.executable, FAMGEN, "--objects", self.objects, "--schema", self.schema,
                               "--out", self.out, *extra], capture_output=True, text=True)

    def assert_refused(self, *reasons):
        result = self.run_famgen()
        self.assertNotEqual(result.returncode, 0)
        for reason in reasons:
            self.assertIn(reason, result.stderr)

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
            (dict(object="t12", **{"class": "T12"}, kind="table", columns=[["a", "i"]], database="main"),
             "'database' holds its default"),
            (dict(object="t13", **{"class": "T13"}, kind="table", columns=[["a", "i"]], key=[]), "'key' holds"),
            (dict(object="t14", **{"class": "T14"}, kind="table", columns=[["a", "i"]], order=""), "'order' holds"),
            (dict(object="t15", **{"class": "T15"}, kind="table", columns=[["a", "i"]], copyConstructor=False),
             "'copyConstructor' holds"),
            (dict(object="t16", **{"class": "T16"}, kind="procedure", columns=[["a", "i"]],
                  inputs=[{"name": "n", "type": "int"}], inputFormat="%d"), "'inputFormat' holds its default"),
            (dict(object="t17", **{"class": "T17"}, kind="table", columns=[["a", "i", {"default": 0}]]),
             "default 0 is the column's own"),
            (dict(object="t18", **{"class": "T18"}, kind="table", columns=[["a", "i", {"default": "x"}]]),
             "does not fit the column"),
            (dict(object="t19", **{"class": "T19"}, kind="table", columns=[["a", "i", {"unique": True}]]),
             "the options are"),
            (dict(object="t20", **{"class": "T20"}, kind="table", columns=[["a", "i"]], indexes=[["b"]]),
             "index column b"),
            (dict(object="t21", **{"class": "T21"}, kind="table", columns=[["a", "i"], ["b", "i"]], key=["a", "b"],
                  indexes=[["a"]]), "repeats the key"),
            (dict(object="t22", **{"class": "T22"}, kind="procedure", columns=[["a", "i", {"notNull": True}]]),
             "for the columns of tables"),
            (dict(object="t23", **{"class": "T23"}, kind="table", columns=[]), "no columns"),
            (dict(object="t24", **{"class": "T24"}, kind="procedure", columns=[["a", "i"]],
                  tableOnlyColumns=[["b", "i"]]), "for tables only"),
            (dict(object="t25", **{"class": "T25"}, kind="table", columns=[["a", "i"]],
                  tableOnlyColumns=[["A", "i"]]), "repeats a column"),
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
            f.write("CREATE TABLE IF NOT EXISTS extra (a INTEGER);")
        result = self.run_famgen()
        self.assertEqual(result.returncode, 0, result.stderr)
        history = self.read("schema", "history.sql")
        self.assertIn("CREATE TABLE IF NOT EXISTS jobHistory", history)
        self.assertIn('"order" INTEGER', history)
        self.assertIn("PRIMARY KEY (quadrelId, jobId)", history)
        # a serial column that does not lead the key
        self.assertIn("CREATE INDEX IF NOT EXISTS jobHistory_jobId ON jobHistory (jobId);", history)
        self.assertIn("CREATE TABLE IF NOT EXISTS extra", history)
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


    def test_declared_indexes_not_null_and_defaults_go_into_the_ddl(self):
        self.describe(object="archY", **{"class": "ArchY"}, kind="table", key=["id", "part"],
                      columns=[["id", "i"], ["part", "i"], ["name", "u65", {"notNull": True, "default": "none"}],
                               ["level", "i", {"default": 3}], ["t", "x"]],
                      indexes=[["name"], ["level", "t"]])
        self.assertEqual(self.run_famgen().returncode, 0)
        main = self.read("schema", "main.sql")
        self.assertIn("name VARCHAR(64) NOT NULL DEFAULT 'none'", main)
        self.assertIn("level INTEGER DEFAULT 3", main)
        self.assertIn("t BIGINT DEFAULT 0", main)
        self.assertIn("CREATE INDEX IF NOT EXISTS archY_name ON archY (name);", main)
        self.assertIn("CREATE INDEX IF NOT EXISTS archY_level_t ON archY (level, t);", main)
        self.assertIn("setSchema(kMainSchema, kHistorySchema, 3)", self.read("CatalogSchema.cpp"))

    def test_table_only_columns_go_into_the_ddl_after_the_family_columns(self):
        self.describe(object="archZ", **{"class": "ArchZ"}, kind="table", columns=[["id", "i"], ["n", "i"]],
                      key=["id"], tableOnlyColumns=[["quadrelId", "i", {"default": 2}]])
        self.assertEqual(self.run_famgen().returncode, 0)
        self.assertIn("n INTEGER DEFAULT 0,\n    quadrelId INTEGER DEFAULT 2,", self.read("schema", "main.sql"))
        header = self.read("include", "Db", "Tbl", "archZ.h")
        self.assertIn("ArchZ_columnCount = 2;", header)
        self.assertIn('.tableOnlyColumns = "quadrelId"', header)

    def test_family_code_names_its_values_and_column_positions(self):
        self.describe(object="archC", **{"class": "ArchC"}, kind="cursor", columns=[["a", "i"], ["b", "s9"]],
                      inputs=[{"name": "id", "type": "int"}], sql=["SELECT a, b", "FROM t", "WHERE id = %d"])
        self.assertEqual(self.run_famgen().returncode, 0)
        header = self.read("include", "Db", "Cursor", "archC.h")
        self.assertIn("enum : std::size_t { a, b };", header)
        self.assertIn("inline constexpr std::size_t ArchC_columnCount = 2;", header)
        self.assertIn(".name = \"b\", .sqlName = \"b\", .letter = 's', .size = 9", header)
        self.assertIn('.sql = "SELECT a, b\\nFROM t\\nWHERE id = %d"', header)
        self.assertIn(".object = \"archC\"", header)
        self.assertIn("&ArchC_family", self.read("CatalogFamilies.cpp"))

    def test_procedure_without_output_columns_has_an_empty_row(self):
        self.describe(object="archSet", **{"class": "ArchSet"}, kind="procedure", columns=[],
                      inputs=[{"name": "op", "type": "int"}])
        self.assertEqual(self.run_famgen().returncode, 0)
        header = self.read("include", "Db", "Proc", "archSet.h")
        self.assertIn("inline constexpr std::size_t ArchSet_columnCount = 0;", header)
        self.assertIn(".columns = nullptr", header)
        self.assertIn('.structDef = ""', header)

    def test_refuses_an_object_declared_twice(self):
        self.describe(object="archX", **{"class": "ArchX"}, kind="table", columns=[["id", "i"]])
        self.describe(object="ArchX", **{"class": "ArchX2"}, kind="table", columns=[["id", "i"]])
        self.assert_refused("object archx is also described by", "archX.json")
        os.remove(os.path.join(self.objects, "ArchX.json"))
        for sql, reasons in [
            ("CREATE TABLE IF NOT EXISTS ARCHX (id INTEGER);", ("a.sql: CREATE TABLE ARCHX", "archX.json")),
            ("CREATE VIEW IF NOT EXISTS archX AS SELECT 1;", ("a.sql: CREATE VIEW archX", "describe it there")),
            ("CREATE TABLE other (id INTEGER);", ("write CREATE TABLE IF NOT EXISTS",)),
            ("CREATE INDEX IF NOT EXISTS archX_id ON archX (id);\n"
             "-- a comment: CREATE TABLE archX (id INTEGER)\n"
             "CREATE TABLE IF NOT EXISTS two (id INTEGER);", ("b.sql: CREATE TABLE two: a.sql creates it too",)),
        ]:
            self.write_schema("a.sql", sql)
            self.write_schema("b.sql", "CREATE TABLE IF NOT EXISTS two (id INTEGER);")
            self.assert_refused(*reasons)
        os.remove(os.path.join(self.schema, "b.sql"))
        self.write_schema("a.sql", "CREATE INDEX IF NOT EXISTS archX_id ON archX (id);")
        self.assertEqual(self.run_famgen().returncode, 0)  # an index of a described table is the schema's own

    def test_lists_exactly_the_files_it_writes(self):
        self.describe(object="archX", **{"class": "ArchX"}, kind="table", columns=[["id", "i"]])
        self.describe(object="archH", **{"class": "ArchH"}, kind="procedure", database="history",
                      columns=[["id", "i"]])
        listed = self.run_famgen("--list-outputs")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertFalse(os.path.exists(self.out))  # listing writes nothing
        self.assertEqual(self.run_famgen().returncode, 0)
        written = {os.path.join(root, name) for root, _, names in os.walk(self.out) for name in names}
        self.assertEqual(set(listed.stdout.split()), written)

    def test_the_catalogue_readme_model_description_is_accepted(self):
        # The model that a newcomer copies must be one the generator takes; only
        # its object name changes, the catalogue already describes the original.
        with open(CATALOG_README) as f:
            model = re.search(r"## The description format\n\n```json\n(.*?)```", f.read(), re.S)
        self.assertIsNotNone(model, "no model description in catalog/README.md")
        fields = json.loads(model.group(1))
        self.describe(**{**fields, "object": "modelCopy", "class": "ModelCopy"})
        self.describe(object="archGroupCopy", **{"class": "ArchGroupCopy"}, kind="table", columns=[["id", "i"]])
        result = self.run_famgen()
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
