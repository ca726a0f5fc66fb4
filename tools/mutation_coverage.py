"""Which test programs run which files of the tree, for the C++ pass of
tools/mutate: the build's shared libraries compiled again with gcc's
--coverage beside the build, each test program run once against them with
its counts written to a folder of its own, and a file counted as run by a
program when the program ran a function that the file defines (its
static initialisation, which every program runs, not counted).

A mutant is then run against the programs that run its file, whichever
folder their tests are in: a handler's helper tested through another
folder's handler is no longer missed.
"""
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess

import mutation_aside

GCDA_MAGIC = 0x67636461
# magic, version, stamp and checksum (gcc 12 and later), then the records
GCDA_HEADER_WORDS = 4
TAG_FUNCTION, TAG_ARCS = 0x01000000, 0x01a10000
# gcov-dump's line for a function of a .gcno file
FUNCTION_LINE = re.compile(r"FUNCTION ident=(\d+),.*`[^']*' (\S+?):\d+:\d+-\d+:\d+(, artificial)?$")


def executed_functions(data):
    """The idents of the functions of a .gcda file's content whose counters are not all zero."""
    words = struct.unpack(f"<{len(data) // 4}I", data[:len(data) // 4 * 4])
    if not words or words[0] != GCDA_MAGIC:
        raise ValueError("not a .gcda file")
    found, ident, at = set(), None, GCDA_HEADER_WORDS
    while at + 1 < len(words):
        tag, length = words[at], struct.unpack("<i", struct.pack("<I", words[at + 1]))[0]
        body = words[at + 2:at + 2 + max(length, 0) // 4]  # a negative length: counters all zero, none written
        if tag == TAG_FUNCTION:
            ident = body[0] if body else None
        elif tag == TAG_ARCS and ident is not None and any(body):
            found.add(ident)
        at += 2 + max(length, 0) // 4
    return found


def functions_of(gcno, root):
    """{ident: file of the tree that defines the function} of a .gcno file, static initialisation left out."""
    dump = subprocess.run([gcov_dump(), gcno], check=True, capture_output=True, text=True).stdout
    functions, cwd = {}, root
    for line in dump.splitlines():
        if re.search(r":cwd: ", line):
            cwd = line.split(":cwd: ", 1)[1]
        match = FUNCTION_LINE.search(line)
        if match and not match.group(3):
            path = os.path.relpath(os.path.normpath(os.path.join(cwd, match.group(2))), root)
            if not path.startswith(".."):
                functions[int(match.group(1))] = path
    return functions


def gcov_dump():
    found = shutil.which("gcov-dump")
    if not found:
        raise RuntimeError("gcov-dump is not installed (it comes with gcc)")
    return found


class Coverage:
    def __init__(self, build_dir, folder, root):
        self.build_dir, self.folder, self.root = build_dir, folder, root
        self.objects = os.path.join(folder, "objects")
        self.library = os.path.join(folder, "lib")
        self.aside = mutation_aside.Aside(build_dir)
        # object of the build -> its source, for every unit of the shared libraries
        self.units = {obj: source for source, (_, _, obj) in self.aside.compiles.items() if obj in self.aside.links}
        self.sources = sorted(os.path.relpath(source, root) for source in self.units.values())

    def build(self, jobs):
        """Compiles every unit of the build's shared libraries with --coverage and links the libraries into the
        coverage folder: None, or the compiler's or linker's complaint."""
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.objects)
        os.makedirs(self.library)
        instrumented = {obj: os.path.join(self.objects, f"{n}.o") for n, obj in enumerate(sorted(self.units))}

        def compile_(obj):
            directory, arguments, _ = self.aside.compiles[self.units[obj]]
            source = self.units[obj]
            command = mutation_aside.compile_arguments(arguments, source, source, instrumented[obj])
            done = subprocess.run([*command, "--coverage"], cwd=directory, capture_output=True, text=True)
            return None if done.returncode == 0 else mutation_aside.complaint(done)

        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            error = next((e for e in pool.map(compile_, sorted(self.units)) if e), None)
        if error:
            return error
        for target in mutation_aside.LIBRARIES:
            link = mutation_aside.link_of(self.build_dir, target)
            output = os.path.basename(link[link.index("-o") + 1])
            linked = [instrumented.get(os.path.normpath(os.path.join(self.build_dir, a)), a) for a in link]
            linked[linked.index("-o") + 1] = os.path.join(self.library, output)
            linked[1:1] = ["--coverage", *(["-fuse-ld=lld"] if mutation_aside.FAST_LINKER else [])]
            done = subprocess.run(linked, cwd=self.build_dir, capture_output=True, text=True)
            if done.returncode != 0:
                return mutation_aside.complaint(done)
            soname = next(a.split(",")[-1] for a in link if a.startswith("-Wl,-soname,"))
            os.symlink(output, os.path.join(self.library, soname))
        return None

    def counts_of(self, program):
        """The environment of a program's run against the libraries with coverage, which writes its counts into a
        folder of its own."""
        return {"LD_LIBRARY_PATH": ":".join(filter(None, [self.library, os.environ.get("LD_LIBRARY_PATH")])),
                "GCOV_PREFIX": os.path.join(self.folder, "runs", program), "GCOV_PREFIX_STRIP": "0"}

    def files_run(self, programs):
        """{program: the files of the tree that it ran a function of}, from the counts its run wrote."""
        functions = {}
        for name in os.listdir(self.objects):
            if name.endswith(".gcno"):
                functions[name[:-len(".gcno")]] = functions_of(os.path.join(self.objects, name), self.root)
        runs = {}
        for program in programs:
            counts = os.path.join(self.folder, "runs", program) + self.objects
            files = set()
            for unit, defined in functions.items():
                path = os.path.join(counts, unit + ".gcda")
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        files |= {defined[i] for i in executed_functions(f.read()) if i in defined}
            runs[program] = sorted(files)
        return runs
