"""Building a C++ mutant of a header beside the build, as tools/mutation_aside.py
builds one of a source: the units that the change can alter are compiled again
with the patched header first on the include path, and the shared libraries and
test programs that hold them are linked again into the mutant's own folder.

Most of a header's mutants move the number of a constant, a record's field or
an enumerator, which only the units that name it can see: a unit is compiled
again only when a file it compiles (its source, its headers, its precompiled
header's) names what the changed line declares. When the line declares nothing
that the patterns know, or the header names the same thing again (an inline
function that reads it), every unit that includes the header is compiled again.

A unit compiled into something other than the two shared libraries and the test
programs (a static library, a program the tests start) leaves the mutant to the
build in the tree (tools/mutation_patch.py).
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import threading

import mutation_aside

DECLARED = re.compile(r"^\s*(?:static\s+)?(?:inline\s+)?constexpr\s+[\w:<>,\s]+?\b(\w+)\s*[{=\[]")
ENUMERATOR = re.compile(r"^\s*(\w+)\s*=\s*[-+\w]+\s*,?\s*(?://.*)?$")
IMPLICIT = re.compile(r"^\s*\w+\s*,?\s*(?://.*)?$")
# The object of a test program's unit, under its target's folder.
PROGRAM_OBJECT = re.compile(r"^tests/CMakeFiles/([^/]+)\.dir/")
PRECOMPILED = "cmake_pch.hxx"


def declared_name(line, following=""):
    """The name that a line of a header declares with a number: a constant, a field or an enumerator (not one
    that the next enumerator, following, counts on from)."""
    match = DECLARED.match(line)
    if not match and not IMPLICIT.match(following):
        match = ENUMERATOR.match(line)
    return match.group(1) if match else None


def read_deps(build_dir):
    """{object: the files it compiles (absolute)}, from ninja's record of the last build."""
    deps = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    found, target = {}, None
    for line in deps.splitlines():
        if line and not line[0].isspace():
            target = os.path.normpath(os.path.join(build_dir, line.split(":", 1)[0]))
            found[target] = []
        elif line.strip() and target:
            found[target].append(os.path.normpath(os.path.join(build_dir, line.strip())))
    return found


def precompiled_of(arguments):
    """The precompiled header that a unit's compile forces in (its -include), or None."""
    for i, argument in enumerate(arguments[:-1]):
        if argument == "-include" and arguments[i + 1].endswith(PRECOMPILED):
            return arguments[i + 1]
    return None


def compile_arguments(arguments, overlay, unit, plain_header=None):
    """A unit's compile with overlay searched before every other folder, into unit; the build's dependency file
    left alone. With plain_header, the precompiled header is read as text from that copy, whose folder has no
    compiled form, so that the overlay reaches the headers it includes."""
    kept = mutation_aside.without_depfile(arguments, ["-I" + overlay], unit)
    if plain_header:
        kept[kept.index("-include") + 1] = plain_header
    return kept


class HeaderAside:
    def __init__(self, aside, root, programs, deps=None, texts=None, consumers=None):
        """aside: the build's mutation_aside.Aside; programs: the names of the test programs that run."""
        self.aside, self.root, self.programs = aside, root, set(programs)
        self.deps = read_deps(aside.build_dir) if deps is None else deps
        # the units compiled into objects (a precompiled header's compile is not one)
        self.units = {obj: (directory, arguments) for directory, arguments, obj in aside.compiles.values()
                      if obj.endswith(".o")}
        self.texts = {} if texts is None else texts
        self.consumers = {} if consumers is None else consumers  # object -> what ninja builds from it
        self.links, self.lock = {}, threading.Lock()
        self.files, self.named, self.every = {}, {}, None

    def compiled(self, obj):
        """The files a unit compiles: its own, and its precompiled header's."""
        if obj not in self.files:
            precompiled = precompiled_of(self.units[obj][1])
            files = set(self.deps.get(obj, []))
            self.files[obj] = files | set(self.deps.get(precompiled + ".gch", [])) if precompiled else files
        return self.files[obj]

    def text(self, path):
        if path not in self.texts:
            try:
                with open(path) as f:
                    self.texts[path] = f.read()
            except OSError:
                self.texts[path] = ""
        return self.texts[path]

    def objects(self, header, line):
        """The objects that a change of the header's line (1-based) can alter; None when one of them goes into
        something other than the shared libraries and the test programs (the mutant is built in the tree)."""
        header = os.path.join(self.root, header)
        includers = [obj for obj in self.units if header in self.compiled(obj)]
        lines = self.text(header).split("\n")
        name = declared_name(lines[line - 1], lines[line] if line < len(lines) else "")
        if name:
            named = re.compile(r"\b" + re.escape(name) + r"\b")
            if not named.search("\n".join(lines[:line - 1] + lines[line:])):
                naming = self.naming(name) - {header}
                includers = [obj for obj in includers if self.compiled(obj) & naming]
        for obj in includers:
            if not (obj in self.aside.links or self.program_of(obj) or not self.consumers_of(obj)):
                return None
        return sorted(obj for obj in includers if obj in self.aside.links or self.program_of(obj))

    def naming(self, name):
        """The files compiled by some unit that name name."""
        if name not in self.named:
            pattern = re.compile(r"\b" + re.escape(name) + r"\b")
            if self.every is None:
                self.every = set().union(*(self.compiled(obj) for obj in self.units))
            self.named[name] = {f for f in self.every if pattern.search(self.text(f))}
        return self.named[name]

    def program_of(self, obj):
        match = PROGRAM_OBJECT.match(os.path.relpath(obj, self.aside.build_dir))
        return match.group(1) if match and match.group(1) in self.programs else None

    def consumers_of(self, obj):
        """What ninja builds from an object (nothing for the units of a target that only checks headers)."""
        if obj not in self.consumers:
            query = subprocess.run(["ninja", "-C", self.aside.build_dir, "-t", "query",
                                    os.path.relpath(obj, self.aside.build_dir)], capture_output=True, text=True).stdout
            self.consumers[obj] = query.split("outputs:", 1)[1].split() if "outputs:" in query else []
        return self.consumers[obj]

    def sources(self, objects):
        """The sources of the objects, relative to the tree."""
        sources = set()
        for obj in objects:
            directory, arguments = self.units[obj]
            sources.add(os.path.relpath(os.path.normpath(os.path.join(directory, arguments[arguments.index("-c") + 1])),
                                        self.root))
        return sources

    def programs_of(self, objects):
        return {self.program_of(obj) for obj in objects} - {None}

    def build(self, header, content, objects, folder, jobs=1):
        """Compiles the objects with the header as content and links what holds them into folder: None, the
        programs' environment and {program: its mutant's path}; or the complaint."""
        overlay = os.path.join(folder, "include")
        os.makedirs(os.path.dirname(os.path.join(overlay, header)), exist_ok=True)
        with open(os.path.join(overlay, header), "w") as f:
            f.write(content)
        replaced = {obj: os.path.join(folder, f"unit{i}.o") for i, obj in enumerate(objects)}
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            errors = [e for e in pool.map(lambda obj: self.compile(header, obj, overlay, replaced[obj], folder),
                                          objects) if e]
        if errors:
            return errors[0], None, None
        env = {}
        libraries = {id(self.aside.links[obj]): self.aside.links[obj] for obj in objects if obj in self.aside.links}
        for link in libraries.values():
            error, env = self.aside.link_library(link, replaced, folder)
            if error:
                return error, None, None
        programs = {}
        os.makedirs(os.path.join(folder, "bin"), exist_ok=True)
        for name in sorted(self.programs_of(objects)):
            programs[name] = os.path.join(folder, "bin", name)
            error = mutation_aside.relink(self.aside.build_dir, self.program_link(name), replaced, programs[name])
            if error:
                return error, None, None
        return None, env, programs

    def compile(self, header, obj, overlay, unit, folder):
        directory, arguments = self.units[obj]
        precompiled, plain = precompiled_of(arguments), None
        if precompiled and os.path.join(self.root, header) in self.deps.get(precompiled + ".gch", []):
            plain = os.path.join(folder, os.path.basename(unit) + "." + PRECOMPILED)
            shutil.copyfile(precompiled, plain)
        done = subprocess.run(compile_arguments(arguments, overlay, unit, plain), cwd=directory, capture_output=True,
                              text=True)
        return mutation_aside.complaint(done) if done.returncode != 0 else None

    def program_link(self, name):
        with self.lock:
            if name not in self.links:
                commands = subprocess.run(["ninja", "-C", self.aside.build_dir, "-t", "commands", name], check=True,
                                          capture_output=True, text=True).stdout.splitlines()
                self.links[name] = mutation_aside.link_arguments(next(c for c in reversed(commands) if " -o " in c))
            return self.links[name]
