"""The rewrites of the C++ pass of tools/mutate: kinds whose every mutant runs, found on
the tokens of tools/mutation_cpp.py, as a person planting a fault by hand would
make it:
- statement-removed: a call whose value is dropped, or an assignment, is gone;
- member-swap: a data member read as an argument or on the right of an
  assignment becomes the next one that the file reads from the same base;
- null-argument: an argument spelt as a pointer (&x, p.get(), s.c_str(), a
  name declared T*) becomes nullptr;
- result-dropped: return f(...); becomes f(...); return <success>;
- status-flattened: a failure branch's own status becomes the generic failure
  that the file returns;
- narrowed: a value given to a name declared 64-bit is cast to int32_t.

Tokens are not types: each kind approximates by spelling and leaves to the
build the mutants that its guess gets wrong (a mutant that does not compile is
listed as invalid).
"""
import collections
import functools
import re

import mutation_cpp as cpp

ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
CHAIN = {".", "->", "::"}
NOT_CHAINS = cpp.KEYWORDS | cpp.NOT_DECLARATIONS
# The heads that govern the statement after them without braces.
GOVERNING = {"if", "while", "switch", "for"}
QUALIFIERS = {"const", "noexcept", "override", "final", "mutable"}
# The generic failure of a layer, as its files return it: amhx::kStatusFailed, kStatusFailed, AMTarnel::kFailed.
GENERIC_FAILURE = re.compile(r"^(?:\w+::)*k(?:Status)?Failed$")
# The success of a returned type by the word before the function's name; a type not named here gets its {}.
SUCCESS_OF = {"bool": "true", **dict.fromkeys(["int", "long", "short", "unsigned", "size_t", "int32_t", "int64_t",
                                                "uint32_t", "uint64_t"], "0")}
NO_SUCCESS = {"void", "auto", "explicit"}
# Arguments spelt as pointers: an address taken, the raw pointer of a smart pointer, a string or a container.
POINTER = re.compile(r"^&\s*\w|(?:\.|->)\s*(?:get|c_str|data)\s*\(\s*\)$")
WIDE = {"int64_t", "uint64_t"}
NARROW = {"int", "short", "unsigned", "int32_t", "uint32_t", "int16_t", "uint16_t"}
# A cast to a 64-bit type, its tokens joined.
WIDE_CAST = re.compile(r"^static_cast<(?:std::)?(?:u?int64_t|(?:unsigned)?long(?:long)?)>\(")


def chain(toks, i, last):
    """(the index after, the names) of the chain that begins at i before last: names joined by . -> :: with
    bracket groups, a.b[i]->c or ns::f(x).g(). The index is i when no chain begins there."""
    if i >= last or toks[i].kind != "name" or toks[i].text in NOT_CHAINS:
        return i, []
    names, j = [toks[i]], i + 1
    while j < last:
        if toks[j].text in CHAIN and j + 1 < last and toks[j + 1].kind == "name":
            names.append(toks[j + 1])
            j += 2
        elif toks[j].text in ("(", "[") and cpp.closing(toks, j) < last:
            j = cpp.closing(toks, j) + 1
        else:
            break
    return j, names


def opening(toks, j):
    """The index of the bracket that opens the ) or ] at j, -1 when none does."""
    closer, depth = toks[j].text, 0
    for k in range(j, -1, -1):
        depth += {closer: 1, {")": "(", "]": "["}[closer]: -1}.get(toks[k].text, 0)
        if depth == 0:
            return k
    return -1


def chain_start(toks, op):
    """Where the chain before the . or -> at op begins; None when it does not end in a name or a call of one."""
    j = op - 1
    while True:
        while j >= 0 and toks[j].text in (")", "]"):
            j = opening(toks, j) - 1
        if j < 0 or toks[j].kind != "name" or toks[j].text in NOT_CHAINS:
            return None
        if j < 2 or toks[j - 1].text not in CHAIN:
            return j
        j -= 2


def balanced(toks, first, last):
    depth = 0
    for tok in toks[first:last]:
        depth += {"(": 1, "[": 1, ")": -1, "]": -1}.get(tok.text, 0)
        if depth < 0:
            return False
    return depth == 0


def top_level(toks, first, last, wanted):
    """The index of the first token of wanted outside brackets in [first, last), or None."""
    i = first
    while i < last:
        if toks[i].text in ("(", "["):
            i = cpp.closing(toks, i)
        elif toks[i].text in wanted:
            return i
        i += 1
    return None


def body_start(toks, first, last):
    """Where the statement of [first, last) begins after its labels and the heads that govern it without
    braces: case X:, else, if (...)."""
    i = first
    while i < last:
        if toks[i].text in ("else", "do"):
            i += 1
        elif toks[i].text in GOVERNING and i + 1 < last and toks[i + 1].text in ("(", "constexpr"):
            i = cpp.closing(toks, i + 1 + (toks[i + 1].text == "constexpr")) + 1
        elif toks[i].text in ("case", "default"):
            i = next((j for j in range(i, last) if toks[j].text == ":"), last) + 1
        else:
            return i
    return last


def simple_statements(toks):
    """(first, the ;) of the statements ended by ;, balanced, after their labels and governing heads."""
    for first, last in cpp.statements(toks):
        start = body_start(toks, first, last)
        if toks[last].text == ";" and start < last and balanced(toks, start, last):
            yield start, last


def expression_statements(toks):
    """(first, the ;, the names of the call or of the left side) of the statements that are a call whose value
    is dropped or an assignment to a chain (x, *p, a.b[i]); a declaration has two names side by side."""
    for start, last in simple_statements(toks):
        op = top_level(toks, start, last, ASSIGNMENTS)
        end, names = chain(toks, start + (toks[start].text == "*"), last if op is None else op)
        if op is None and end == last and toks[last - 1].text == ")" and not function_pointer(toks, start):
            yield start, last, names
        elif op is not None and end == op and toks[op - 1].text != ")" and \
                toks[op + 1].text not in ("default", "delete"):  # Foo() = default declares
            yield start, last, names


def function_pointer(toks, start):
    """Whether the statement at start declares a pointer to a function: T (*name)(...)."""
    return [t.text for t in toks[start + 1:start + 3]] == ["(", "*"] and toks[start + 4].text == ")"


def logs(names):
    return any(cpp.LEFT_ALONE.match(n.text) for n in names)


def removed_statements(content, toks, skip):
    for start, last, names in expression_statements(toks):
        if start not in skip and not logs(names):
            yield start, last + 1, cpp.spelt(content, toks, start, last + 1), ";", "statement-removed"


def in_arguments(toks):
    """The indexes of the tokens inside the parentheses of a call or the braces of a braced initialiser (T{...})."""
    inside, stack = set(), []
    for i, tok in enumerate(toks):
        if tok.text in ("(", "[", "{"):
            before = toks[i - 1] if i else tok
            stack.append(before.kind == "name" and before.text not in cpp.KEYWORDS and
                         (tok.text == "(" or (tok.text == "{" and before.end == tok.start)))
        elif tok.text in (")", "]", "}") and stack:
            stack.pop()
        elif any(stack):
            inside.add(i)
    return inside


def right_of_assignments(toks):
    right = set()
    for first, last in cpp.statements(toks):
        op = top_level(toks, first, last, ASSIGNMENTS)
        if op is not None:
            right.update(range(op + 1, last))
    return right


def data_members(content, toks):
    """(base, index of the member) of the data members at the end of a chain: a.f, p->f, g().f, neither called
    nor followed by more of the chain."""
    for i in range(1, len(toks) - 2):
        if toks[i].text in (".", "->") and toks[i + 1].kind == "name" and \
                toks[i + 2].text not in ("(", "[", "{", ".", "->", "::"):
            first = chain_start(toks, i)
            if first is not None:
                yield re.sub(r"\s+", "", cpp.spelt(content, toks, first, i + 1)), i + 1


def member_swaps(content, toks, skip):
    """A member read as an argument or on the right of an assignment becomes the next member that the file reads
    from the same base (in the order the file first reads them)."""
    found = list(data_members(content, toks))
    members = {}
    for base, at in found:
        if toks[at + 1].text not in ASSIGNMENTS:
            members.setdefault(base, {}).setdefault(toks[at].text)
    read = (in_arguments(toks) | right_of_assignments(toks)) - skip
    for base, at in found:
        names = list(members.get(base, ()))
        if at in read and toks[at].text in names and len(names) > 1:
            other = names[(names.index(toks[at].text) + 1) % len(names)]
            yield at, at + 1, toks[at].text, other, "member-swap"


def pointer_names(toks):
    """The names that the file declares as pointers, in this tree's spelling: T* name."""
    return {toks[i + 1].text for i in range(1, len(toks) - 2)
            if toks[i].text == "*" and toks[i - 1].end == toks[i].start and toks[i].end < toks[i + 1].start and
            toks[i + 1].kind == "name" and toks[i + 2].text in (",", ")", "=", ";", "{", "[")}


def null_arguments(content, toks, skip):
    pointers = pointer_names(toks) | {"this"}
    for i in range(1, len(toks) - 1):
        if toks[i].text != "(" or toks[i - 1].kind != "name" or toks[i - 1].text in cpp.KEYWORDS or i in skip:
            continue
        for a, b in cpp.arguments(toks, i):
            text = cpp.spelt(content, toks, a, b)
            if POINTER.search(text) or text in pointers:
                yield a, b, text, "nullptr", "null-argument"


def function_name(toks, at):
    """The index of the qualified name of the function whose body holds the token at; None in a lambda or
    outside functions."""
    depth = 0
    for j in range(at - 1, -1, -1):
        depth += {"}": 1, "{": -1}.get(toks[j].text, 0)
        if depth >= 0:
            continue
        depth, k = 0, j - 1
        while k >= 0 and toks[k].text in QUALIFIERS:
            k -= 1
        if k < 0 or toks[k].text != ")":
            continue  # a block, a class, a namespace
        k = opening(toks, k) - 1
        if k >= 0 and toks[k].kind == "name" and toks[k].text in cpp.KEYWORDS:
            continue  # the block of an if, a loop, a switch
        if k < 0 or toks[k].kind != "name":
            return None  # a lambda
        while k >= 2 and toks[k - 1].text == "::" and toks[k - 2].kind == "name":
            k -= 2
        return k
    return None


def success_of(toks, at):
    """What the function holding the token at returns on success: true, 0, else the {} of its type; None for
    a void, a pointer, a reference, a deduced type, a constructor or a lambda."""
    name = function_name(toks, at)
    if not name or toks[name - 1].text in NO_SUCCESS or toks[name - 1].kind != "name" and \
            toks[name - 1].text != ">":
        return None
    return SUCCESS_OF.get(toks[name - 1].text, "{}")


def dropped_results(content, toks, skip):
    for i, tok in enumerate(toks):
        if tok.text != "return" or i in skip:
            continue
        end = cpp.semicolon(toks, i)
        after, names = chain(toks, i + 1, end)
        success = (after == end > i + 1 and toks[end - 1].text == ")" and not logs(names)) and success_of(toks, i)
        if success:
            dropped = f"{cpp.spelt(content, toks, i + 1, end)}; return {success};"
            if toks[i - 1].text not in (";", "{", "}", ":"):  # the whole body of an if or an else
                dropped = "{ " + dropped + " }"
            yield i, end + 1, cpp.spelt(content, toks, i, end + 1), dropped, "result-dropped"


def generic_failure(content, toks):
    """The generic failure that the file's own returns name most, or None."""
    returned = collections.Counter(cpp.spelt(content, toks, i + 1, cpp.semicolon(toks, i))
                                   for i, tok in enumerate(toks) if tok.text == "return")
    found = [value for value, _ in returned.most_common() if GENERIC_FAILURE.match(value)]
    return found[0] if found else None


def flattened_statuses(content, toks, skip):
    generic = generic_failure(content, toks)
    for a, b, value in cpp.failure_statuses(content, toks, skip):
        if generic and not GENERIC_FAILURE.match(value):  # another spelling of a generic failure may be it
            yield a, b, value, generic, "status-flattened"


def declarations(toks):
    """(index, name, wide) of each name declared after an integer type (variables, fields, parameters,
    functions): wide after int64_t, uint64_t or long long, narrow after int, unsigned, short or a 32-bit type."""
    for i, tok in enumerate(toks[:-3]):
        if tok.text in WIDE or (tok.text == "long" and i and toks[i - 1].text == "long"):
            wide = True
        elif tok.text in NARROW and not (i and toks[i - 1].text == "long"):
            wide = False
        else:
            continue
        j = i + 1 + (toks[i + 1].text in ("int", "const"))
        if toks[j].kind == "name" and toks[j + 1].text in ("(", ",", ")", "=", ";", "{", "["):
            yield i, toks[j].text, wide


def widths(toks, included):
    """Whether a name read at a token is 64-bit: by the file's nearest declaration of it before the token (a
    parameter, a local), else when every declaration of it in the file and its headers is 64-bit. A name that
    is 64-bit in one place and 32-bit in another is not told by its spelling alone."""
    own, every = collections.defaultdict(list), collections.defaultdict(list)
    for i, name, wide in declarations(toks):
        own[name].append((i, wide))
        every[name].append(wide)
    for _, name, wide in declarations(cpp.tokens(included)):
        every[name].append(wide)

    def wide_at(name, at):
        before = [wide for i, wide in own.get(name, ()) if i < at]
        if before:
            return before[-1]
        seen = every.get(name, ())
        return bool(seen) and all(seen)
    return wide_at


def narrowed(content, toks, skip, included):
    """The value given with = to a name declared 64-bit, when the value is 64-bit by its spelling."""
    wide_at = widths(toks, included)
    for start, last in simple_statements(toks):
        op = top_level(toks, start, last, {"="})
        if op is not None and wide_at(toks[op - 1].text, op) and op not in skip and wide_value(toks, op + 1, last,
                                                                                               wide_at):
            value = cpp.spelt(content, toks, op + 1, last)
            yield op + 1, last, value, f"static_cast<int32_t>({value})", "narrowed"


def wide_value(toks, first, last, wide_at):
    """Whether [first, last) is a chain that ends in a name declared 64-bit (x, row.size, f(...)), or a whole
    cast to a 64-bit type."""
    end, names = chain(toks, first, last)
    if names:
        return end == last and wide_at(names[-1].text, first)
    if WIDE_CAST.match("".join(t.text for t in toks[first:first + 8])):
        paren = next(j for j in range(first, last) if toks[j].text == "(")
        return cpp.closing(toks, paren) == last - 1
    return False


def finders(included=""):
    """The finders of the rewrites, for mutation_cpp.mutants; included is the text of the tree's headers that
    the file includes, read for the names they declare 64-bit."""
    return (removed_statements, member_swaps, null_arguments, dropped_results, flattened_statuses,
            functools.partial(narrowed, included=included))
