"""The mutants of the C++ pass of tools/mutate: changes to a source file, each
made by rewriting a few characters of it and rebuilding.

Three groups:
- every number of a table of constants (the initialiser of a constexpr, or of
  a const declaration with a brace table) and every field number that a
  request filler reads (request.number(3)), moved up by one: all of them;
- every mutant of the rewrites that the caller passes in (the pass passes
  those of tools/mutation_rewrites.py);
- a seeded sample per file of the kinds that a person planting faults by hand
  reaches for: an argument that carries a request field, a flag or a status
  made a constant or swapped with its neighbour of the same kind; a comparison
  flipped; a failure branch's returned status made 0; the check of a call's
  result made never true.

The scan works on tokens, so comments and string literals are never changed.
A mutant's id is a hash of its file, the text of its line with the blanks
taken out, its kind, its change and its place among the same changes of the
same line in the file: an edit elsewhere in the file leaves it alone.
"""
import dataclasses
import hashlib
import random
import re

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<preprocessor>\#[^\n]*(?:\\\n[^\n]*)*)
  | (?P<string>(?:u8|[uUL])?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|[uUL])?'(?:[^'\\\n]|\\.)*')
  | (?P<number>(?:0[xX][0-9a-fA-F']+|\d[\d']*(?:\.\d*)?(?:[eE][-+]?\d+)?)[uUlLfF]*)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<symbol>::|->|<=>|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+\+|--|[-+*/%&|^]=|.)
""", re.X | re.S)

FLIPPED = {"==": "!=", "!=": "==", "<": "<=", "<=": "<", ">": ">=", ">=": ">"}
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "catch", "static_assert",
            "static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "noexcept", "requires", "operator",
            "co_return", "throw", "new", "delete", "alignas", "typeid", "defined"}
FIELD_READERS = {"number", "text", "textOrNull", "int32At"}
# The longest argument taken as carrying a request field (static_cast<unsigned long>(req->archFileId)).
MOST_CARRIED = 60
NOT_DECLARATIONS = {"static_assert", "using", "template", "return", "if", "else", "for", "while", "switch", "case"}
# Calls whose arguments and conditions change only a log line or the build: left alone.
LEFT_ALONE = re.compile(r"^(?:static_assert|[dD]ebug\w*|[lL]og\w*|\w*printf|assert)$")
# What an argument carries, by how it is spelt.
REQUEST = re.compile(r"\b(?:req|request|r|in|args|msg|input)(?:\.|->)\w+")
FLAG = re.compile(r"^(?:true|false|!?\w*(?:[fF]lag|[iI]s[A-Z]|[wW]ith|[fF]orce|[aA]ll|[oO]nly)\w*)$")
STATUS = re.compile(r"^(?:rc|ret|status|result|err|error|\w*[sS]tatus\w*|\w*::kStatus\w+|kStatus\w+|DB_\w+)$")
# A failure branch's returned status: a name, never the success itself.
RETURNED = re.compile(r"^(?:\w+::)*(?:rc|ret|rv|status|result|err|error|k[A-Z]\w*|\w*[sS]tatus\w*|\w*[eE]rr\w*|DB_\w+|"
                      r"[1-9]\d*)$")
SUCCESS = re.compile(r"(?:^0$|^true$|^false$|Success|DB_OK|nullptr|^std::nullopt$|^\w*::nullopt$)")
# The condition of a check of a call's result.
CHECKED = re.compile(r"\b(?:rc|ret|status|result|err|error|ok|failed)\b|DB_\w+|\bkStatus|!= 0\b|< 0\b|^!\w.*\)$")


@dataclasses.dataclass
class Mutant:
    file: str
    line: int
    start: int  # the span of the file's text that the change replaces
    end: int
    original: str
    mutated: str
    kind: str
    context: str = ""  # the line, blanks taken out
    id: str = ""

    def apply(self, content):
        return content[:self.start] + self.mutated + content[self.end:]


@dataclasses.dataclass
class Token:
    kind: str
    text: str
    start: int
    end: int
    line: int


def tokens(content):
    found, line = [], 1
    for m in TOKEN.finditer(content):
        if m.lastgroup not in ("space", "comment", "preprocessor"):
            found.append(Token(m.lastgroup, m.group(), m.start(), m.end(), line))
        line += m.group().count("\n")
    return found


def closing(toks, i):
    """The index of the bracket that closes the one at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    opening, depth = toks[i].text, 0
    for j in range(i, len(toks)):
        if toks[j].text == opening:
            depth += 1
        elif toks[j].text == pairs[opening]:
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def statements(toks):
    """The spans [first, last) of the declarations and statements, split at ; { } at every depth."""
    first = 0
    for i, tok in enumerate(toks):
        if tok.text in (";", "{", "}"):
            yield first, i
            first = i + 1


def spelt(content, toks, first, last):
    return content[toks[first].start:toks[last - 1].end] if last > first else ""


# ---- the numbers moved: all of them ----

def moved(number):
    """The number grown by one, in its own spelling (hex stays hex, a suffix stays)."""
    hexadecimal = re.fullmatch(r"(0[xX])([0-9a-fA-F']+)([uUlL]*)", number)
    if hexadecimal:
        prefix, digits, suffix = hexadecimal.groups()
        digits = digits.replace("'", "")
        spelling = "X" if digits.upper() == digits else "x"
        return f"{prefix}{int(digits, 16) + 1:0{len(digits)}{spelling}}{suffix}"
    digits, suffix = re.fullmatch(r"([0-9'.eE+-]+?)([uUlLfF]*)", number).groups()
    digits = digits.replace("'", "")
    if not digits.isdigit():
        return f"{float(digits) + 1!r}{suffix}"
    if len(digits) > 1 and digits.startswith("0"):
        return f"0{int(digits, 8) + 1:o}{suffix}"
    return f"{int(digits) + 1}{suffix}"


def table_numbers(toks):
    """The numbers of the initialisers of constants: of a constexpr declaration, or of a const one whose
    initialiser is a brace table. The numbers of its type (array bounds, template arguments) stay."""
    for first, last in statements(toks):
        words = [t.text for t in toks[first:last]]
        if not {"const", "constexpr"} & set(words) or words[0] in NOT_DECLARATIONS:
            continue
        start = brace_table(toks, first, last)
        if start is not None:
            end = closing(toks, start - 1)
        elif "constexpr" in words and "=" in words and "(" not in words[:words.index("=")]:
            start, end = first + words.index("=") + 1, last
        else:
            continue
        for tok in toks[start:end]:
            if tok.kind == "number":
                yield tok, "table-number"


def brace_table(toks, first, last):
    """Where the brace initialiser of a const declaration begins: after `= {` or `name{` (the index of the
    token after the brace), or None."""
    for i in range(first + 1, min(last + 1, len(toks))):
        tok = toks[i]
        if tok.text == "{" and (toks[i - 1].text == "=" or toks[i - 1].kind == "name") and \
                toks[i - 1].text not in ("const", "constexpr", "struct", "class", "enum", "namespace"):
            return i + 1
        if tok.text in ("(", ";"):
            return None
    return None


def field_numbers(toks):
    """The field numbers that a request filler reads: request.number(3), request.text(5)."""
    for i in range(2, len(toks) - 2):
        if toks[i].text in FIELD_READERS and toks[i - 1].text in (".", "->") and toks[i + 1].text == "(" and \
                toks[i + 2].kind == "number" and toks[i + 3].text == ")":
            yield toks[i + 2], "field-number"


# ---- the sampled kinds ----

def left_alone(toks):
    """The indexes of the tokens inside the calls of LEFT_ALONE."""
    inside = set()
    for i in range(len(toks) - 1):
        if toks[i].kind == "name" and LEFT_ALONE.match(toks[i].text) and toks[i + 1].text == "(":
            inside.update(range(i, closing(toks, i + 1) + 1))
    return inside


def comparisons(content, toks, skip):
    for i, tok in enumerate(toks):
        # A comparison has blanks on both sides; template brackets and operator names do not.
        if tok.text in FLIPPED and i not in skip and content[tok.start - 1].isspace() and \
                content[tok.end:tok.end + 1].isspace():
            yield i, i + 1, tok.text, FLIPPED[tok.text], "comparison"


def arguments(toks, open_at):
    """The top-level arguments [first, last) of the call whose ( is at open_at."""
    close, found, first, i = closing(toks, open_at), [], open_at + 1, open_at + 1
    while i < close:
        if toks[i].text in ("(", "[", "{"):
            i = closing(toks, i)
        elif toks[i].text == ",":
            found.append((first, i))
            first = i + 1
        i += 1
    if first < close:
        found.append((first, close))
    return found


def carried(text):
    if STATUS.match(text):
        return "status"
    if REQUEST.search(text) and len(text) <= MOST_CARRIED:
        return "request"
    if FLAG.match(text):
        return "flag"
    return None


def argument_changes(content, toks, skip):
    """(first token, last token, original, mutated, kind) of the arguments of calls."""
    for i in range(1, len(toks) - 1):
        if toks[i].text != "(" or toks[i - 1].kind != "name" or toks[i - 1].text in KEYWORDS or i in skip:
            continue
        args = [(a, b, spelt(content, toks, a, b)) for a, b in arguments(toks, i)]
        kinds = [carried(text) for _, _, text in args]
        for n, ((a, b, text), kind) in enumerate(zip(args, kinds)):
            if kind is None:
                continue
            for constant in ["true", "false"] if kind == "flag" else [zero_of(text)]:
                if constant != text:
                    yield a, b, text, constant, f"{kind}-constant"
            if n + 1 < len(args) and kinds[n + 1] == kind and args[n + 1][2] != text:
                c, d, other = args[n + 1]
                yield a, d, spelt(content, toks, a, d), spelt(content, toks, c, d) + \
                    content[toks[b - 1].end:toks[c].start] + text, f"{kind}-swap"


def after_if(toks, at):
    """Whether the token at index at follows an if's condition or an else."""
    j = at - 1
    if j >= 0 and toks[j].text == "else":
        return True
    if j < 0 or toks[j].text != ")":
        return False
    depth = 0
    while j >= 0:
        depth += {")": 1, "(": -1}.get(toks[j].text, 0)
        if depth == 0:
            break
        j -= 1
    return j > 0 and toks[j - 1].text == "if"


def zero_of(text):
    """The 0 of the argument's own type: a variadic call (a printf-style where text) reads it as it read the
    argument."""
    return "0" if re.fullmatch(r"\d+", text) else f"decltype({text}){{}}"


def in_branch(toks, at):
    """Whether the statement at token index at is in the body of an if or an else: alone, or in its block."""
    if after_if(toks, at):
        return True
    depth, j = 0, at - 1
    while j >= 0:
        depth += {"}": 1, "{": -1}.get(toks[j].text, 0)
        if depth < 0:
            return after_if(toks, j)
        j -= 1
    return False


def failure_statuses(content, toks, skip):
    """(first token, last token, text) of the statuses that failure branches return."""
    for i, tok in enumerate(toks):
        if tok.text != "return" or i in skip or not in_branch(toks, i):
            continue
        end = semicolon(toks, i)
        value = spelt(content, toks, i + 1, end)
        if end > i + 1 and RETURNED.match(value) and not SUCCESS.search(value):
            yield i + 1, end, value


def semicolon(toks, i):
    """The index of the first ; from i on."""
    while i < len(toks) and toks[i].text != ";":
        i += 1
    return i


def failure_returns(content, toks, skip):
    for a, b, value in failure_statuses(content, toks, skip):
        yield a, b, value, "0", "status-zero"


def removed_checks(content, toks, skip):
    for i, tok in enumerate(toks[:-1]):
        if tok.text != "if" or toks[i + 1].text != "(" or i in skip:
            continue
        close = closing(toks, i + 1)
        first = i + 2
        for j in range(i + 2, close):  # an init-statement stays as it is
            if toks[j].text == ";":
                first = j + 1
        condition = spelt(content, toks, first, close)
        if first < close and CHECKED.search(condition):
            yield first, close, condition, f"({condition}) && false", "check-removed"


# ---- the listing ----

def mutants(path, content, seed=0, sample=None, rewrites=()):
    """The mutants of a file: every moved number and every mutant of the rewrites, and of the sampled kinds
    `sample` chosen by the seed (all of them when sample is None). rewrites are finders of further kinds, each
    (content, tokens, the tokens of log calls) -> (first token, last token, original, mutated, kind): those of
    tools/mutation_rewrites.py, which the pass asks for."""
    toks = tokens(content)
    every = []
    for tok, kind in [*table_numbers(toks), *field_numbers(toks)]:
        every.append(Mutant(path, tok.line, tok.start, tok.end, tok.text, moved(tok.text), kind))
    skip = left_alone(toks)
    sampled = changes(path, content, toks, skip, (comparisons, argument_changes, failure_returns, removed_checks))
    listed = unique(every + changes(path, content, toks, skip, rewrites)) + \
        choose(unique(sampled), seed, sample, path)
    name_ids(listed, content)
    return sorted(listed, key=lambda m: (m.start, m.kind, m.mutated))


def changes(path, content, toks, skip, finders):
    return [Mutant(path, toks[a].line, toks[a].start, toks[b - 1].end, before, after, kind)
            for find in finders for a, b, before, after, kind in find(content, toks, skip)]


def unique(found):
    seen, kept = set(), []
    for m in found:
        if (m.start, m.end, m.mutated) not in seen:
            seen.add((m.start, m.end, m.mutated))
            kept.append(m)
    return kept


def choose(candidates, seed, sample, path):
    """sample of the candidates, kinds taken in turn so that a file's sample mixes them."""
    if sample is None or len(candidates) <= sample:
        return candidates
    draw = random.Random(f"{seed}:{path}")
    by_kind = {}
    for m in candidates:
        by_kind.setdefault(m.kind, []).append(m)
    for group in by_kind.values():
        draw.shuffle(group)
    chosen, kinds = [], sorted(by_kind)
    while len(chosen) < sample:
        for kind in kinds:
            if by_kind[kind] and len(chosen) < sample:
                chosen.append(by_kind[kind].pop())
    return chosen


def name_ids(listed, content):
    lines = content.split("\n")
    count = {}
    for m in sorted(listed, key=lambda m: m.start):
        m.context = re.sub(r"\s+", "", lines[m.line - 1])
        key = (m.context, m.kind, m.original, m.mutated)
        count[key] = count.get(key, 0) + 1
        text = "\0".join([m.file, *key, str(count[key])])
        m.id = "c" + hashlib.sha1(text.encode()).hexdigest()[:9]
