"""Building a C++ mutant of tools/mutate beside the build: the unit compiled
from a patched copy of its source kept out of the tree, the shared library
that holds the unit linked again into a folder of the mutant's own, from the
build's other objects, and the tests pointed at it with LD_LIBRARY_PATH
(the test programs find the libraries through their RUNPATH, which
LD_LIBRARY_PATH overrides). Neither the tree nor the build changes, so that
mutants build and run in parallel; a header, or a source compiled into no
shared library of ours, is built in the tree instead (mutation_patch).
"""
import json
import os
import shlex
import shutil
import subprocess

# The shared libraries of the build, by target.
LIBRARIES = ("archmgr", "zkplatform")
# The lines of the compiler's output kept as the reason of a mutant that does not compile.
SHOWN_ERRORS = 3
# lld links the library in a fifth of the CPU time of the default linker, and every mutant links it once.
FAST_LINKER = shutil.which("ld.lld") is not None


class Aside:
    def __init__(self, build_dir):
        self.build_dir = build_dir
        with open(os.path.join(build_dir, "compile_commands.json")) as f:
            self.compiles = {}  # source -> (folder, arguments, object)
            for entry in json.load(f):
                arguments = shlex.split(entry["command"])
                obj = os.path.normpath(os.path.join(entry["directory"], arguments[arguments.index("-o") + 1]))
                self.compiles[os.path.normpath(entry["file"])] = (entry["directory"], arguments, obj)
        self.links = {}  # object -> the link of the library that holds it (arguments, output)
        for target in LIBRARIES:
            arguments = link_of(build_dir, target)
            for argument in arguments:
                if argument.endswith(".o"):
                    self.links[os.path.normpath(os.path.join(build_dir, argument))] = arguments

    def handles(self, source):
        """Whether a mutant of the source (a path) can be built aside."""
        compiled = self.compiles.get(os.path.normpath(source))
        return compiled is not None and compiled[2] in self.links

    def build(self, source, content, folder):
        """Builds the source's library with the source as content into folder: None and the programs' environment,
        or the compiler's or linker's complaint."""
        directory, arguments, obj = self.compiles[os.path.normpath(source)]
        patched, unit = os.path.join(folder, os.path.basename(source)), os.path.join(folder, "unit.o")
        with open(patched, "w") as f:
            f.write(content)
        compile_ = compile_arguments(arguments, source, patched, unit)
        done = subprocess.run(compile_, cwd=directory, capture_output=True, text=True)
        if done.returncode != 0:
            return complaint(done), None
        return self.link_library(self.links[obj], {obj: unit}, folder)

    def link_library(self, link, replaced, folder):
        """Links the library of link into folder with the objects of replaced ({object of the build: its
        replacement}) in place of the build's: None and the programs' environment, or the linker's complaint."""
        output = link[link.index("-o") + 1]
        library = os.path.join(folder, os.path.basename(output))
        error = relink(self.build_dir, link, replaced, library)
        if error:
            return error, None
        soname = next(a.split(",")[-1] for a in link if a.startswith("-Wl,-soname,"))
        os.symlink(os.path.basename(library), os.path.join(folder, soname))
        return None, {"LD_LIBRARY_PATH": ":".join(filter(None, [folder, os.environ.get("LD_LIBRARY_PATH")]))}


def relink(build_dir, link, replaced, output):
    """Runs the link with the objects of replaced in place of the build's and output as its product: None, or
    the linker's complaint."""
    linked = [replaced.get(os.path.normpath(os.path.join(build_dir, a)), a) for a in link]
    linked[linked.index("-o") + 1] = output
    if FAST_LINKER:
        linked.insert(1, "-fuse-ld=lld")
    done = subprocess.run(linked, cwd=build_dir, capture_output=True, text=True)
    return complaint(done) if done.returncode != 0 else None


def link_of(build_dir, target):
    """The arguments of the link of a shared library target, as ninja runs it in the build folder."""
    commands = subprocess.run(["ninja", "-C", build_dir, "-t", "commands", target], check=True,
                              capture_output=True, text=True).stdout.splitlines()
    return link_arguments(next(c for c in reversed(commands) if " -shared " in c))


def link_arguments(line):
    """The link's arguments out of ninja's line, where CMake wraps it in ": && ... && :"."""
    arguments = shlex.split(line)
    while arguments and arguments[0] in (":", "&&"):
        arguments.pop(0)
    return arguments[:arguments.index("&&")] if "&&" in arguments else arguments


def compile_arguments(arguments, source, patched, unit):
    """The unit's compile, of the patched copy into unit: the source's own folder stays first for quoted
    includes, and the build's dependency file is left alone."""
    kept = without_depfile(arguments, ["-iquote", os.path.dirname(os.path.abspath(source))], unit)
    kept[kept.index("-c") + 1] = patched
    return kept


def without_depfile(arguments, first, unit):
    """A unit's compile into unit with first right after the compiler, and without the build's dependency
    file."""
    kept, skip = [arguments[0], *first], False
    for argument in arguments[1:]:
        if skip:
            skip = False
        elif argument in ("-MT", "-MF"):
            skip = True
        elif argument != "-MD":
            kept.append(argument)
    kept[kept.index("-o") + 1] = unit
    return kept


def complaint(done):
    errors = [line for line in (done.stdout + done.stderr).splitlines() if "error" in line]
    return " | ".join(errors[:SHOWN_ERRORS]) or "the build failed"
