"""The C++ pass of tools/mutate: the mutants listed for sample sources, their
ids, the sample, the rewrites run in full, the patched file put back on every path, the files that a
coverage run counts as run, and the units a header's mutant is built from."""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import mutation_aside  # noqa: E402
import mutation_coverage  # noqa: E402
import mutation_cpp  # noqa: E402
import mutation_header  # noqa: E402
import mutation_patch  # noqa: E402
import mutation_rewrites  # noqa: E402


def listed(source, **options):
    return [(m.line, m.kind, m.original, m.mutated) for m in mutation_cpp.mutants("f.cpp", source, **options)]


class MutantsTest(unittest.TestCase):
    def test_the_mutants_of_each_kind(self):
        cases = [
            # (source, the mutants: line, kind, original, mutated)
            ("constexpr std::array<uint64_t, 3> kTypes = {2, 0x1F, 7};  // 5\n",
             [(1, "table-number", "2", "3"), (1, "table-number", "0x1F", "0x20"), (1, "table-number", "7", "8")]),
            ("constexpr int kLast = 13;\nconst std::map<int, int> kBits{{1, 0x8u}};\nconst int kRead = f(3);\n",
             [(1, "table-number", "13", "14"), (2, "table-number", "1", "2"), (2, "table-number", "0x8u", "0x9u")]),
            ("struct R {\n    static constexpr VLField kJobId{1, 1, 14249897};\n};\n",
             [(2, "table-number", "1", "2"), (2, "table-number", "1", "2"),
              (2, "table-number", "14249897", "14249898")]),
            ("static_assert(sizeof(R) == 16);\nconstexpr size_t bytesFor(int n) { return n * 8; }\n"
             "constexpr int twice(int n = 2) { return n + n; }\n", []),
            ("void fill(const RequestFields& request, A& a) {\n    a.id = request.number(3);\n}\n",
             [(2, "field-number", "3", "4")]),
            ("bool f(int a, int b) {\n    std::vector<int> v;\n    return a < b && b >= 2;\n}\n",
             [(3, "comparison", "<", "<="), (3, "comparison", ">=", ">")]),
            ("void f(Req* req) {\n    proc.setValues(req->jobId, req->quadrelId, true);\n}\n",
             [(2, "request-constant", "req->jobId", "decltype(req->jobId){}"),
              (2, "request-swap", "req->jobId, req->quadrelId", "req->quadrelId, req->jobId"),
              (2, "request-constant", "req->quadrelId", "decltype(req->quadrelId){}"),
              (2, "flag-constant", "true", "false")]),
            ("int f() {\n    const int rc = g();\n    if (rc != DB_OK) {\n        cleanUp(x);\n        return rc;\n"
             "    }\n    if (int s = h(); !s.ok()) return amhx::kStatusFailed;\n    return rc;\n}\n",
             [(3, "check-removed", "rc != DB_OK", "(rc != DB_OK) && false"), (3, "comparison", "!=", "=="),
              (5, "status-zero", "rc", "0"), (7, "check-removed", "!s.ok()", "(!s.ok()) && false"),
              (7, "status-zero", "amhx::kStatusFailed", "0")]),
            # Log lines, comments, texts and the success returned stay.
            ("int f(Req* req) {\n    log.Debug(kTag, \"a < b %d\", req->jobId == 1);\n    // if (rc != 0) return rc;\n"
             "    if (x) return amhx::kStatusSuccess;\n    return 0;\n}\n", []),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(sorted(listed(source)), sorted(expected))

    def test_ids_survive_an_edit_elsewhere_and_tell_equal_lines_apart(self):
        source = "constexpr int kA[] = {7, 7};\nbool f(int a) { return a == 1; }\n"
        before = [(m.line, m.id) for m in mutation_cpp.mutants("f.cpp", source)]
        after = [(m.line - 2, m.id) for m in mutation_cpp.mutants("f.cpp", "// a comment\n\n" + source)]
        self.assertEqual(before, after)
        self.assertEqual(len({id for _, id in before}), 3)
        other = {m.id for m in mutation_cpp.mutants("g.cpp", source)}
        self.assertFalse(other & {id for _, id in before})

    def test_the_sample_mixes_the_kinds_keeps_every_number_and_follows_the_seed(self):
        source = ("constexpr int kA = 4;\nint f(Req* req, int rc) {\n    if (rc != 0) return rc;\n"
                  "    g(req->a, req->b, true);\n    return rc < 3 ? 1 : 2;\n}\n")
        sampled = listed(source, seed=5, sample=3)
        self.assertEqual(sampled, listed(source, seed=5, sample=3))
        self.assertIn((1, "table-number", "4", "5"), sampled)
        self.assertEqual(len(sampled), 4)
        self.assertEqual(len({kind for _, kind, _, _ in sampled}), 4)
        self.assertTrue(any(listed(source, seed=seed, sample=3) != sampled for seed in range(6, 12)))


def rewritten(kind, source, included=""):
    return [(m.line, m.original, m.mutated) for m in
            mutation_cpp.mutants("f.cpp", source, rewrites=mutation_rewrites.finders(included)) if m.kind == kind]


class RewritesTest(unittest.TestCase):
    def test_the_mutants_of_each_rewrite(self):
        cases = [
            # (kind, source, the mutants: line, original, mutated); what a case's source does not list stays
            ("statement-removed",
             "int f(Req* req, Reply& reply) {\n    int flags = 0;\n    flags |= kShared;\n"
             "    reply.status = check(req);\n    store(reply, req->id);\n    log.Debug(kTag, \"%d\", flags);\n"
             "    hx.log().DebugJob(kTag, 1, \"x\");\n    if (flags) cleanUp(x);\n    ArchGroupCopy copy(nullptr);\n"
             "    for (auto& p : pieces) total += p.size;\n    switch (flags) {\n    case 1: rc = g(); break;\n    }\n"
             "    return flags;\n}\nstruct S {\n    uint32_t (*count)(const Piece& p);\n    S() = default;\n};\n",
             [(3, "flags |= kShared;", ";"), (4, "reply.status = check(req);", ";"),
              (5, "store(reply, req->id);", ";"), (8, "cleanUp(x);", ";"), (10, "total += p.size;", ";"),
              (12, "rc = g();", ";")]),
            ("member-swap",
             "void fill(Reply& reply, const Row& row, const Req* req) {\n    reply.id = row.archFileId;\n"
             "    reply.size = row.physicalSize;\n    send(req->jobId, row.archFileId);\n"
             "    if (row.logicalSize > 0) reply.kind = kind(row);\n"
             "    log.Debug(kTag, \"%d\", row.physicalSize);\n}\n",
             [(2, "archFileId", "physicalSize"), (3, "physicalSize", "logicalSize"),
              (4, "archFileId", "physicalSize")]),
            ("null-argument",
             "int f(Req* req, std::unique_ptr<Row> row, int count) {\n    Reply reply;\n"
             "    fill(&reply, row.get(), req);\n    proc.setValues(text.c_str(), count, nullptr);\n"
             "    log.Debug(kTag, \"%s\", text.c_str());\n    return send(&reply, sizeof(reply));\n}\n",
             [(3, "&reply", "nullptr"), (3, "row.get()", "nullptr"), (3, "req", "nullptr"),
              (4, "text.c_str()", "nullptr"), (6, "&reply", "nullptr")]),
            ("result-dropped",
             "int send(Reply& reply) {\n    if (reply.status != 0) return fail(reply);\n"
             "    return sendRequestReply(&reply, sizeof(reply));\n}\n"
             "bool ready(const Row& row) { return check(row); }\n"
             "std::string text(const Doc& d) { return d.document(); }\n"
             "void run(Job& job) { return job.start(); }\nint zero() { return 0; }\n"
             "int sum(int a) { return a + f(a); }\nauto later = [](Job& job) { return job.start(); };\n",
             [(2, "return fail(reply);", "{ fail(reply); return 0; }"),
              (3, "return sendRequestReply(&reply, sizeof(reply));",
               "sendRequestReply(&reply, sizeof(reply)); return 0;"),
              (5, "return check(row);", "check(row); return true;"),
              (6, "return d.document();", "d.document(); return {};")]),
            ("status-flattened",
             "int f() {\n    const int rc = g();\n    if (rc != DB_OK) return rc;\n    if (x) {\n"
             "        return amhx::kStatusNoHostName;\n    }\n    if (y) return kStatusFailed;\n"
             "    if (z) return amhx::kStatusFailed;\n    if (w) return amhx::kStatusFailed;\n    return rc;\n}\n",
             [(3, "rc", "amhx::kStatusFailed"), (5, "amhx::kStatusNoHostName", "amhx::kStatusFailed")]),
            # a file that returns no generic failure has none to flatten to
            ("status-flattened", "int f() {\n    if (x) return rc;\n    return 0;\n}\n", []),
            ("narrowed",
             "struct Request {\n    long long archFileId;\n    int count;\n};\nint64_t total(const Request& r);\n"
             "void fill(Reply& reply, const Request& r, const Row& row) {\n    reply.archFileId = r.archFileId;\n"
             "    reply.size = total(r);\n    reply.count = r.count;\n"
             "    const long long copy = static_cast<long long>(row.copyId);\n    reply.archFileId = 0;\n"
             "    reply.archFileId = r.count;\n    reply.size += r.archFileId;\n}\n"
             # a name's own declaration before it decides; one declared both ways elsewhere is not told
             "void start(Reply& reply, int jobId) {\n    reply.archFileId = jobId;\n    reply.size = t.ticket;\n}\n"
             "void resume(Reply& reply, int64_t jobId) {\n    reply.size = jobId;\n}\n"
             "struct Ticket {\n    int64_t ticket;\n};\n",
             [(7, "r.archFileId", "static_cast<int32_t>(r.archFileId)"),
              (8, "total(r)", "static_cast<int32_t>(total(r))"),
              (10, "static_cast<long long>(row.copyId)", "static_cast<int32_t>(static_cast<long long>(row.copyId))"),
              (20, "jobId", "static_cast<int32_t>(jobId)")]),
        ]
        included = "struct Reply {\n    uint64_t size;\n    int count;\n};\nstruct Slip {\n    int ticket;\n};\n"
        for kind, source, expected in cases:
            with self.subTest(kind=kind, source=source):
                self.assertEqual(sorted(rewritten(kind, source, included)), sorted(expected))

    def test_the_rewrites_leave_the_other_kinds_their_ids_and_their_sample(self):
        source = ("constexpr int kA = 4;\nint f(Req* req, int rc) {\n    if (rc != 0) return rc;\n"
                  "    g(req->a, req->b, true);\n    x = h(&rc);\n    return rc < 3 ? 1 : g(rc);\n}\n")
        for options in ({}, {"seed": 5, "sample": 3}):
            with self.subTest(**options):
                before = {(m.id, m.kind) for m in mutation_cpp.mutants("f.cpp", source, **options)}
                after = {(m.id, m.kind) for m in mutation_cpp.mutants("f.cpp", source, **options,
                                                                       rewrites=mutation_rewrites.finders())}
                self.assertEqual({m for m in after if m[1] not in REWRITES}, before)
                self.assertEqual({kind for _, kind in after - before},
                                 {"statement-removed", "null-argument", "member-swap"})

    def test_the_listing_names_every_rewrite(self):
        with tempfile.TemporaryDirectory() as out:
            listing = subprocess.run([sys.executable, os.path.join(TOOLS, "mutate"), "--cpp", "--list", "--out", out,
                                      "--sources", "service/chunks"], check=True, capture_output=True,
                                     text=True, cwd=os.path.join(TOOLS, "..")).stdout
        counts = dict(reversed(part.split(" ", 1)) for part in listing.split("\n")[0].split(": ", 1)[1].split(", "))
        for kind in REWRITES:
            self.assertGreater(int(counts.get(kind, 0)), 0, kind)


REWRITES = {"statement-removed", "member-swap", "null-argument", "result-dropped", "status-flattened", "narrowed"}


class AsideTest(unittest.TestCase):
    def test_the_unit_is_compiled_from_the_patched_copy_with_its_own_folder_for_quoted_includes(self):
        compile_ = ["/usr/bin/g++", "-I/src", "-MD", "-MT", "s/a.o", "-MF", "s/a.o.d", "-o", "s/a.o", "-c",
                    "/src/service/chunks/A.cpp"]
        self.assertEqual(mutation_aside.compile_arguments(compile_, "/src/service/chunks/A.cpp", "/w/A.cpp", "/w/u.o"),
                         ["/usr/bin/g++", "-iquote", "/src/service/chunks", "-I/src", "-o", "/w/u.o", "-c", "/w/A.cpp"])

    def test_the_link_is_read_out_of_ninjas_line(self):
        line = ": && /usr/bin/g++ -fPIC -shared -Wl,-soname,libx.so.1 -o libx.so.1.0 a.o 'b c.o' -lz && :"
        self.assertEqual(mutation_aside.link_arguments(line),
                         ["/usr/bin/g++", "-fPIC", "-shared", "-Wl,-soname,libx.so.1", "-o", "libx.so.1.0", "a.o",
                          "b c.o", "-lz"])


def header_aside(root, units, deps, links=(), consumers=None):
    """A HeaderAside over a build of units ({object: source}) with the given deps, its texts read from root."""
    compiles = {source: (root, ["g++", "-o", obj, "-c", source], obj) for obj, source in units.items()}
    aside = types.SimpleNamespace(build_dir=os.path.join(root, "build"), compiles=compiles,
                                  links={obj: ["link"] for obj in links})
    return mutation_header.HeaderAside(aside, root, ["p_tests"], deps=deps, consumers=consumers or {})


class HeaderAsideTest(unittest.TestCase):
    def test_the_name_a_line_declares(self):
        cases = [("    static constexpr FieldId kHost{1, 2};", "kHost"),
                 ("constexpr int kStatusFailed = 2;  // a comment", "kStatusFailed"),
                 ("constexpr std::array<int, 3> kTypes = {2, 0x1F, 7};", "kTypes"),
                 ("    kCopyFlag = 0x4,", "kCopyFlag"),
                 ("    Record() : VLMessageBase(30, 2180) {}", None)]
        for line, name in cases:
            with self.subTest(line=line):
                self.assertEqual(mutation_header.declared_name(line, "};"), name)
        # the enumerators after it count on from its number: they change too
        self.assertIsNone(mutation_header.declared_name("    kFirst = 3,", "    kSecond,"))

    def test_only_the_units_that_name_the_changed_constant_are_built_again(self):
        with tempfile.TemporaryDirectory() as root:
            files = {"lib/Table.h": "constexpr int kCode = 7;\nconstexpr int kUsed = 3;\n"
                                    "inline int used() { return kUsed; }\n",
                     "lib/Names.h": "inline int code() { return kCode; }\n",
                     "a.cpp": "int a() { return code(); }\n", "b.cpp": "int b() { return 0; }\n",
                     "t.cpp": "int t() { return 0; }\n", "s.cpp": "int s() { return kCode; }\n"}
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            path = functools.partial(os.path.join, root)
            a, b, t = path("build/lib/a.o"), path("build/lib/b.o"), path("build/tests/CMakeFiles/p_tests.dir/t.o")
            s = path("build/tool/s.o")  # of a static library that a program links
            units = {a: path("a.cpp"), b: path("b.cpp"), t: path("t.cpp"), s: path("s.cpp")}
            deps = {a: [path("a.cpp"), path("lib/Table.h"), path("lib/Names.h")],
                    b: [path("b.cpp"), path("lib/Table.h")],
                    t: [path("t.cpp"), path("lib/Table.h"), path("lib/Names.h")], s: [path("s.cpp")]}
            headers = header_aside(root, {k: v for k, v in units.items() if k != s}, deps, links=[a, b])
            # kCode is named through Names.h by a library unit and a test program's unit, not by b.cpp
            self.assertEqual(headers.objects("lib/Table.h", 1), sorted([a, t]))
            self.assertEqual(headers.programs_of([a, t]), {"p_tests"})
            # the header reads kUsed itself: every unit that includes it
            self.assertEqual(headers.objects("lib/Table.h", 2), sorted([a, b, t]))
            # a unit that the tests reach only through a static library is left to the build in the tree
            deps[s].append(path("lib/Table.h"))
            headers = header_aside(root, units, deps, links=[a, b], consumers={s: ["tool/libtool.a"]})
            self.assertIsNone(headers.objects("lib/Table.h", 1))

    @unittest.skipUnless(shutil.which("g++"), "needs g++")
    def test_the_patched_header_wins_over_the_tree_and_over_a_precompiled_header(self):
        with tempfile.TemporaryDirectory() as root:
            files = {"lib/Table.h": "#pragma once\nconstexpr int kCode = 7;\n",
                     "lib/Pch.h": '#pragma once\n#include "lib/Table.h"\n',
                     "build/cmake_pch.hxx": f'#include "{root}/lib/Pch.h"\n',
                     "src/main.cpp": '#include "lib/Table.h"\nint main() { return kCode; }\n'}
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            hxx, obj = os.path.join(root, "build", "cmake_pch.hxx"), os.path.join(root, "build", "main.o")
            subprocess.run(["g++", f"-I{root}", "-x", "c++-header", hxx, "-o", hxx + ".gch"], check=True)
            source = os.path.join(root, "src", "main.cpp")
            headers = header_aside(root, {obj: source}, {obj: [source, os.path.join(root, "lib/Table.h")],
                                                         hxx + ".gch": [hxx, os.path.join(root, "lib/Pch.h"),
                                                                        os.path.join(root, "lib/Table.h")]})
            headers.units[obj] = (root, ["g++", f"-I{root}", "-Winvalid-pch", "-include", hxx, "-o", obj, "-c",
                                         source])
            folder = os.path.join(root, "mutant")
            os.makedirs(os.path.join(folder, "include", "lib"))
            with open(os.path.join(folder, "include", "lib", "Table.h"), "w") as f:
                f.write("#pragma once\nconstexpr int kCode = 8;\n")
            unit = os.path.join(folder, "unit0.o")
            self.assertIsNone(headers.compile("lib/Table.h", obj, os.path.join(folder, "include"), unit, folder))
            subprocess.run(["g++", unit, "-o", os.path.join(folder, "prog")], check=True)
            self.assertEqual(subprocess.run([os.path.join(folder, "prog")]).returncode, 8)


@unittest.skipUnless(shutil.which("g++") and shutil.which("gcov-dump"), "needs gcc's g++ and gcov-dump")
class CoverageTest(unittest.TestCase):
    def test_a_file_counts_as_run_by_the_functions_that_ran_not_by_its_static_initialisation(self):
        with tempfile.TemporaryDirectory() as root:
            files = {"Ran.h": "inline int twice(int x) { return 2 * x; }\n",
                     "Idle.h": "inline int never(int x) { return x - 1; }\n",
                     "Init.h": "inline int seed() { return 7; }\n",
                     "Table.cpp": '#include "Init.h"\nstatic int seeded = seed();\nint idle() { return seeded; }\n',
                     "main.cpp": '#include "Ran.h"\n#include "Idle.h"\n'
                                 "int main(int argc, char**) { return argc > 5 ? never(argc) : twice(argc) - 2; }\n"}
            for name, text in files.items():
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            subprocess.run(["g++", "--coverage", "-o", "prog", "main.cpp", "Table.cpp"], cwd=root, check=True)
            subprocess.run([os.path.join(root, "prog")], cwd=root, check=True)
            defined, run = set(), set()
            for unit in ("main", "Table"):
                functions = mutation_coverage.functions_of(os.path.join(root, f"prog-{unit}.gcno"), root)
                with open(os.path.join(root, f"prog-{unit}.gcda"), "rb") as f:
                    run |= {functions[i] for i in mutation_coverage.executed_functions(f.read()) if i in functions}
                defined |= set(functions.values())
            # Table.cpp ran only its static initialisation, which every program of a library runs; seed() is
            # Init.h's own function, called from it
            self.assertEqual(run, {"main.cpp", "Ran.h", "Init.h"})
            self.assertEqual(defined, {"Idle.h", "Init.h", "Ran.h", "main.cpp", "Table.cpp"})


class PatcherTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.work = os.path.join(self.root, "work")
        with open(os.path.join(self.root, "a.cpp"), "w") as f:
            f.write("original")

    def read(self):
        with open(os.path.join(self.root, "a.cpp")) as f:
            return f.read()

    def patcher(self):
        patcher = mutation_patch.Patcher(self.root, self.work, os.path.join(self.root, "lock"))
        self.addCleanup(patcher.lock.close)
        return patcher

    def test_the_file_is_put_back_when_the_block_fails(self):
        patcher = self.patcher()
        with self.assertRaises(KeyboardInterrupt):
            with patcher.patched("a.cpp", "mutated"):
                self.assertEqual(self.read(), "mutated")
                raise KeyboardInterrupt
        self.assertEqual(self.read(), "original")
        self.assertFalse(os.path.exists(patcher.journal))

    def test_a_file_left_patched_by_a_killed_pass_is_put_back_by_the_next(self):
        killed = ("import os, sys; sys.path.insert(0, sys.argv[1]); import mutation_patch\n"
                  "patcher = mutation_patch.Patcher(sys.argv[2], sys.argv[3], sys.argv[4])\n"
                  "with patcher.patched('a.cpp', 'mutated'):\n    os._exit(9)\n")
        subprocess.run([sys.executable, "-c", killed, TOOLS, self.root, self.work, os.path.join(self.root, "lock")])
        self.assertEqual(self.read(), "mutated")
        self.patcher()
        self.assertEqual(self.read(), "original")

    def test_a_second_pass_on_the_tree_is_refused(self):
        self.patcher()
        with self.assertRaises(SystemExit):
            self.patcher()


if __name__ == "__main__":
    unittest.main()
