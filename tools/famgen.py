#!/usr/bin/env python3
"""Catalogue family generator.

Reads one JSON description per database object (catalog/objects/*.json) and
writes, under the output folder:
  include/Db/Tbl|Proc|Cursor/<object>.h, include/HistoryDB/Tbl|Proc|Cursor/<object>.h
      the family: record X_t, row X_t2 and wrapper X over the layer's templates;
  schema/main.sql, schema/history.sql
      the DDL of every table and its indexes plus the hand-written DDL
      (catalog/schema/*.sql for the catalogue, catalog/schema/history/*.sql for
      the history database);
  CatalogSchema.cpp
      the same DDL and the schema version (catalog/schema/version), handed to
      the database layer when the library loads;
  include/Db/CatalogFamilies.h, CatalogFamilies.cpp
      the list of every family, for checks that go over all of them.
Files are rewritten only when their content changes. With --list-outputs it
only prints the files it would write, one a line. The format of a description
is documented in catalog/README.md.
"""
import argparse
import json
import os
import re
import sys

KINDS = {"table": (1, "Tbl", "Table"), "procedure": (2, "Proc", "Procedure"), "cursor": (3, "Cursor", "Cursor")}
DATABASES = {"main": (0, "Db"), "history": (5, "HistoryDB")}
INPUT_TYPES = {"int": ("int", "i", "%d", "ZKDBInt"), "int64": ("long long", "b", "%lld", "ZKDBInt64"),
               "text": ("const char*", "s", "'%s'", "ZKDB_string")}
KNOWN_FIELDS = {"object", "class", "kind", "database", "revision", "signature", "columns", "key", "serial",
                "foreignKeys", "indexes", "order", "copyConstructor", "inputs", "inputFormat", "sql", "comment",
                "tableOnlyColumns"}
# Fields whose absence means this value: a description that spells one out is refused.
FIELD_DEFAULTS = {"database": "main", "key": [], "foreignKeys": [], "indexes": [], "order": "", "revision": "",
                  "copyConstructor": False, "inputs": [], "tableOnlyColumns": []}
COLUMN_OPTIONS = {"notNull", "default"}
LETTER = re.compile(r"^(?:([ibxft])|([su])(\d*))$")
# One printf conversion of an input format or cursor text: "%%", the national-text
# placeholder "%8", or flags, width, precision, length and type.
CONVERSION = re.compile(r"%(?:(%)|(8)(?![A-Za-z0-9.$])|[-+ #0']*(\*|\d+)?(?:\.(\*|\d+))?"
                        r"(I64|hh|h|ll|l|q|j|z|t|L)?(.))")
# The conversions that take each input type's argument.
INPUT_CONVERSIONS = {"int": ({"", "h", "hh"}, "diuoxXc"), "int64": ({"ll", "l", "q", "j", "I64"}, "diuoxX"),
                     "text": ({""}, "s")}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

# Words that SQLite (or PostgreSQL) reserves: such column names are quoted in generated SQL.
KEYWORDS = set("""ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT BEFORE BEGIN
BETWEEN BY CASCADE CASE CAST CHECK COLLATE COLUMN COMMIT CONFLICT CONSTRAINT CREATE CROSS CURRENT CURRENT_DATE
CURRENT_TIME CURRENT_TIMESTAMP DATABASE DEFAULT DEFERRABLE DEFERRED DELETE DESC DETACH DISTINCT DO DROP EACH ELSE
END ESCAPE EXCEPT EXCLUDE EXCLUSIVE EXISTS EXPLAIN FAIL FILTER FIRST FOLLOWING FOR FOREIGN FROM FULL GENERATED GLOB
GROUP GROUPS HAVING IF IGNORE IMMEDIATE IN INDEX INDEXED INITIALLY INNER INSERT INSTEAD INTERSECT INTO IS ISNULL
JOIN KEY LAST LEFT LIKE LIMIT MATCH MATERIALIZED NATURAL NO NOT NOTHING NOTNULL NULL NULLS OF OFFSET ON OR ORDER
OTHERS OUTER OVER PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE RANGE RECURSIVE REFERENCES REGEXP REINDEX
RELEASE RENAME REPLACE RESTRICT RETURNING RIGHT ROLLBACK ROW ROWS SAVEPOINT SELECT SET TABLE TEMP TEMPORARY THEN
TIES TO TRANSACTION TRIGGER UNBOUNDED UNION UNIQUE UPDATE USER USING VACUUM VALUES VIEW VIRTUAL WHEN WHERE WINDOW
WITH WITHOUT""".split())


# C++ keywords cannot name a record member or a parameter.
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq""".split())


class DescriptionError(Exception):
    pass


def sql_name(name):
    return '"%s"' % name if name.upper() in KEYWORDS else name


def cstr(text):
    if text is None:
        return "nullptr"
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return '"%s"' % out


def parse_letter(letter, where):
    m = LETTER.match(letter)
    if not m:
        raise DescriptionError("%s: unknown column letter %r" % (where, letter))
    if m.group(1):
        return m.group(1), 0
    size = int(m.group(3)) if m.group(3) else 0
    if m.group(3) and size < 1:
        raise DescriptionError("%s: array size must be at least 1" % where)
    return m.group(2), size


def parse_column(entry, name):
    """[name, letter] or [name, letter, {notNull, default}]."""
    if not (isinstance(entry, list) and len(entry) in (2, 3) and IDENT.match(entry[0])):
        raise DescriptionError("%s: a column is [name, letter] or [name, letter, options], got %r" % (name, entry))
    if entry[0] in CPP_KEYWORDS:
        raise DescriptionError("%s: column %s is a C++ keyword" % (name, entry[0]))
    letter, size = parse_letter(entry[1], "%s column %s" % (name, entry[0]))
    options = entry[2] if len(entry) == 3 else None
    if options is not None and (not isinstance(options, dict) or not options or set(options) - COLUMN_OPTIONS):
        raise DescriptionError("%s: column %s: the options are %s" % (name, entry[0], sorted(COLUMN_OPTIONS)))
    options = options or {}
    if options.get("notNull") is not None and options["notNull"] is not True:
        raise DescriptionError("%s: column %s: notNull is true or left out" % (name, entry[0]))
    column = {"name": entry[0], "letter": letter, "size": size, "def": entry[1], "notNull": "notNull" in options}
    if "default" in options:
        column["default"] = sql_default(options["default"], column, name)
    return column


def sql_default(value, column, name):
    numeric = column["letter"] in "ibxf"
    if numeric and isinstance(value, (int, float)) and not isinstance(value, bool):
        literal = repr(value)
    elif column["letter"] in "su" and isinstance(value, str):
        literal = "'%s'" % value.replace("'", "''")
    else:
        raise DescriptionError("%s: column %s: the default %r does not fit the column" % (name, column["name"], value))
    if literal == implicit_default(column):
        raise DescriptionError("%s: column %s: default %s is the column's own: leave it out" %
                               (name, column["name"], literal))
    return literal


def check_conversions(name, field, text, inputs):
    """The layer reads one argument per conversion of the text: each must fit its input."""
    found = []
    for m in CONVERSION.finditer(text):
        percent, national, width, precision, length, conv = m.groups()
        if percent:
            continue
        if national:
            found.append("text")
            continue
        if "*" in (width, precision):
            raise DescriptionError("%s: %s: a * width takes no input: %s" % (name, field, m.group(0)))
        kind = [t for t, (lengths, convs) in INPUT_CONVERSIONS.items() if (length or "") in lengths and conv in convs]
        if not kind:
            raise DescriptionError("%s: %s: the conversion %s fits no input type" % (name, field, m.group(0)))
        found.append(kind[0])
    types = [t for _, t in inputs]
    if found != types:
        raise DescriptionError("%s: %s has conversions for %s, the inputs are %s" % (name, field, found, types))


def load(path):
    name = os.path.basename(path)
    try:
        return load_description(path, name)
    except (OSError, ValueError, KeyError, TypeError, AttributeError, IndexError) as e:
        # A malformed description (bad JSON, a field of the wrong shape) stops the build naming the file.
        raise DescriptionError("%s: %s: %s" % (name, type(e).__name__, e))


def load_description(path, name):
    with open(path, encoding="utf-8") as f:
        d = json.load(f)
    if not isinstance(d, dict):
        raise DescriptionError("%s: a description is a JSON object" % name)
    for step in DESCRIPTION_STEPS:
        step(d, name)
    return d


def check_fields(d, name):
    """Only known fields, none holding its default, and the ones every description needs."""
    unknown = set(d) - KNOWN_FIELDS
    if unknown:
        raise DescriptionError("%s: unknown fields %s" % (name, sorted(unknown)))
    for field, default in FIELD_DEFAULTS.items():
        if field in d and d[field] == default and type(d[field]) is type(default):
            raise DescriptionError("%s: %r holds its default (%s): leave it out" % (name, field, json.dumps(default)))
    for field in ("object", "class", "kind", "columns"):
        if field not in d:
            raise DescriptionError("%s: missing %r" % (name, field))


def check_names(d, name):
    """The file, object, kind, database and class names."""
    if name != d["object"] + ".json":
        raise DescriptionError("%s: the file must be named after the object (%s.json)" % (name, d["object"]))
    if not IDENT.match(d["object"]):
        raise DescriptionError("%s: object %r is not an identifier" % (name, d["object"]))
    if d["kind"] not in KINDS:
        raise DescriptionError("%s: kind must be one of %s" % (name, sorted(KINDS)))
    d.setdefault("database", "main")
    if d["database"] not in DATABASES:
        raise DescriptionError("%s: database must be main or history" % name)
    if not IDENT.match(d["class"]) or d["class"] in CPP_KEYWORDS:
        raise DescriptionError("%s: class %r is not an identifier" % (name, d["class"]))
    if d["kind"] == "table" and d["object"].upper() in KEYWORDS:
        raise DescriptionError("%s: table name %s is an SQL keyword" % (name, d["object"]))


def load_columns(d, name):
    """The family's columns and a table's table-only columns, no name twice."""
    cols = [parse_column(entry, name) for entry in d["columns"]]
    if not cols and d["kind"] != "procedure":
        raise DescriptionError("%s: no columns (only a procedure may return no rows)" % name)
    lowered = [c["name"].lower() for c in cols]
    if len(set(lowered)) != len(lowered):
        raise DescriptionError("%s: two columns differ only in case or repeat" % name)
    d["cols"] = cols
    if "tableOnlyColumns" in d and d["kind"] != "table":
        raise DescriptionError("%s: 'tableOnlyColumns' is for tables only" % name)
    d["tableOnly"] = [parse_column(entry, name) for entry in d.get("tableOnlyColumns", [])]
    all_names = [c["name"].lower() for c in cols + d["tableOnly"]]
    if len(set(all_names)) != len(all_names):
        raise DescriptionError("%s: a table-only column repeats a column" % name)


def check_kind_fields(d, name):
    """Fields that only some kinds take, and the shapes of the text fields."""
    is_table = d["kind"] == "table"
    for field in ("key", "serial", "foreignKeys", "indexes", "order", "revision"):
        if field in d and not is_table:
            raise DescriptionError("%s: %r is for tables only" % (name, field))
    if not is_table and any(c["notNull"] or "default" in c for c in d["cols"]):
        raise DescriptionError("%s: notNull and default are for the columns of tables" % name)
    for field in ("inputs", "inputFormat"):
        if field in d and is_table:
            raise DescriptionError("%s: %r is for procedures and cursors only" % (name, field))
    if "sql" in d and d["kind"] != "cursor":
        raise DescriptionError("%s: 'sql' is for cursors only" % name)
    if isinstance(d.get("sql"), list):
        # Long statements are written as a list of lines.
        if not all(isinstance(line, str) for line in d["sql"]):
            raise DescriptionError("%s: 'sql' is a text or a list of lines" % name)
        d["sql"] = "\n".join(d["sql"])
    if "signature" in d and (d["kind"] != "procedure" or len(d["signature"]) > 20):
        raise DescriptionError("%s: a signature is for procedures, at most 20 characters" % name)


def load_key_and_serial(d, name):
    col_names = [c["name"] for c in d["cols"]]
    d.setdefault("key", [])
    for k in d["key"]:
        if k not in col_names:
            raise DescriptionError("%s: key column %s is not a column" % (name, k))
    if len(set(d["key"])) != len(d["key"]):
        raise DescriptionError("%s: a key column repeats" % name)
    serial = d.get("serial")
    if serial is not None:
        if serial not in col_names:
            raise DescriptionError("%s: serial column %s is not a column" % (name, serial))
        if d["cols"][col_names.index(serial)]["letter"] not in "ib":
            raise DescriptionError("%s: serial column %s must be i or b" % (name, serial))
    for field in ("revision", "signature", "order", "inputFormat", "sql"):
        if field in d and not isinstance(d[field], str):
            raise DescriptionError("%s: %r must be a text" % (name, field))


def load_foreign_keys_and_indexes(d, name):
    fks = []
    for fk in d.get("foreignKeys", []):
        # The map keeps the names as the family spells them, even where one
        # differs from its column's name.
        for pair in fk["columns"]:
            fks.append((fk["table"], pair[0], pair[1]))
    if not all(isinstance(text, str) for fk in fks for text in fk):
        raise DescriptionError("%s: a foreign key is {table, columns: [[column, referenced column], ...]}" % name)
    d["fks"] = fks
    d["idx"] = load_indexes(d, name, [c["name"] for c in d["cols"]])
    d.setdefault("order", "")
    d.setdefault("revision", "" if d["kind"] == "table" else None)


def load_inputs(d, name):
    """A procedure's or cursor's inputs, with the text-mode format and the statement checked against them."""
    inputs = []
    used = set()
    for i, inp in enumerate(d.get("inputs", [])):
        if inp.get("type") not in INPUT_TYPES:
            raise DescriptionError("%s: input type must be int, int64 or text" % name)
        pname = inp.get("name") or "in%d" % (i + 1)
        if not IDENT.match(pname) or pname in CPP_KEYWORDS or pname in used:
            pname = "in%d" % (i + 1)
        used.add(pname)
        inputs.append((pname, inp["type"]))
    d["ins"] = inputs
    default_format = ",".join(INPUT_TYPES[t][2] for _, t in inputs)
    if d.get("inputFormat") == default_format:
        raise DescriptionError("%s: 'inputFormat' holds its default (%s): leave it out" % (name, default_format))
    if d["kind"] != "table":
        d.setdefault("inputFormat", default_format)
        check_conversions(name, "inputFormat", d["inputFormat"], inputs)
    if "sql" in d:
        check_conversions(name, "sql", d["sql"], inputs)


def load_indexes(d, name, col_names):
    """Each index is a list of columns; it is named <object>_<columns joined by _>."""
    indexes = []
    for columns in d.get("indexes", []):
        if not (isinstance(columns, list) and columns and all(isinstance(c, str) for c in columns)):
            raise DescriptionError("%s: an index is a list of columns, got %r" % (name, columns))
        for c in columns:
            if c not in col_names:
                raise DescriptionError("%s: index column %s is not a column" % (name, c))
        if columns in indexes or columns == d["key"][:len(columns)]:
            raise DescriptionError("%s: the index on %s repeats the key or another index" % (name, columns))
        indexes.append(columns)
    return indexes


# The steps that check a description and fill in what the templates read, in order.
DESCRIPTION_STEPS = (check_fields, check_names, load_columns, check_kind_fields, load_key_and_serial,
                     load_foreign_keys_and_indexes, load_inputs)


def header_path(d):
    _, folder, _ = KINDS[d["kind"]]
    return "%s/%s/%s" % (DATABASES[d["database"]][1], folder, d["object"])


# The record member and the SQL type of each column letter of a fixed size; the
# text letters s and u are char arrays of their size, or owned texts without one.
FIXED_LETTERS = {"i": ("int %s = 0;", "INTEGER"), "b": ("long long %s = 0;", "BIGINT"),
                 "x": ("long long %s = 0;", "BIGINT"), "f": ("float %s = 0;", "REAL"),
                 "t": ("DB_DATETIME %s;", "TIMESTAMP")}


def member_decl(c):
    n, s = c["name"], c["size"]
    if c["letter"] in FIXED_LETTERS:
        return FIXED_LETTERS[c["letter"]][0] % n
    return 'char %s[%d] = "";' % (n, s) if s else "char* %s = nullptr;" % n


def render_header(d):
    lines = ["// Generated by tools/famgen.py from catalog/objects/%s.json; edit the description, not this file." %
             d["object"], "#pragma once", "#include <cstddef>", "", '#include "platform/db/ZKDBFamily.h"', ""]
    for part in HEADER_PARTS:
        lines += part(d)
    return "\n".join(lines) + "\n"


def owns_texts(d):
    return any(c["letter"] in "su" and not c["size"] for c in d["cols"])


def render_record(d):
    """The plain record X_t, one member per column."""
    X = d["class"]
    out = ["struct %s_t {" % X] + ["    " + member_decl(c) for c in d["cols"]] + ["", "    %s_t() = default;" % X]
    # Without owned texts a copy is harmless whether or not the family names
    # a copy constructor; with them, only a deep copy may exist.
    if d.get("copyConstructor") or not owns_texts(d):
        out.append("    %s_t(const %s_t& other) : %s_t() { *this = other; }" % (X, X, X))
    else:
        out.append("    %s_t(const %s_t&) = delete;" % (X, X))
    out.append("    %s_t& operator=(const %s_t& other);" % (X, X))
    if owns_texts(d):
        out.append("    ~%s_t();" % X)
    return out + ["};", ""]


def render_columns(d):
    """The column positions and the column, key and foreign-key tables of the description."""
    X, cols = d["class"], d["cols"]
    out = ["namespace zkfam {", "// Positions of the columns in the family's rows (bodies yield, readers read by them).",
           "namespace %s_col {" % X]
    if cols:
        out.append("enum : std::size_t { %s };" % ", ".join(c["name"] for c in cols))
    out += ["}", "inline constexpr std::size_t %s_columnCount = %d;" % (X, len(cols))]
    if cols:
        out.append("inline const ZKDBColumn %s_columns[] = {" % X)
        out += ["    {.name = %s, .sqlName = %s, .letter = '%s', .size = %d, .offset = offsetof(%s_t, %s)}," %
                (cstr(c["name"]), cstr(sql_name(c["name"])), c["letter"], c["size"], X, c["name"]) for c in cols]
        out.append("};")
    if d["key"]:
        out.append("inline const char* const %s_keys[] = {%s};" % (X, ", ".join(cstr(k) for k in d["key"])))
    if d["fks"]:
        out.append("inline const ZKDBForeignKeyColumn %s_foreignKeys[] = {" % X)
        out += ["    {.table = %s, .column = %s, .refColumn = %s}," % (cstr(t), cstr(col), cstr(ref))
                for t, col, ref in d["fks"]]
        out.append("};")
    return out


def family_fields(d):
    """The fields of the family's description record, in its declaration order."""
    X, cols = d["class"], d["cols"]
    kind_no, _, word = KINDS[d["kind"]]
    names = [c["name"] for c in cols]
    serial = names.index(d["serial"]) if d.get("serial") else -1
    rowid = serial >= 0 and d["key"] in ([], [d["serial"]])
    return [
        ("object", cstr(d["object"])), ("className", cstr(X)), ("kind", str(kind_no)),
        ("database", str(DATABASES[d["database"]][0])), ("headerPath", cstr("include/" + header_path(d))),
        ("description", cstr("%s %s" % (word, X))), ("columnList", cstr(", ".join(names))),
        ("structDef", cstr("".join(c["def"] + "|" for c in cols))),
        ("columns", "%s_columns" % X if cols else "nullptr"), ("columnCount", "%s_columnCount" % X),
        ("keys", "%s_keys" % X if d["key"] else "nullptr"), ("keyCount", str(len(d["key"]))),
        ("serialColumn", str(serial)), ("serialIsRowId", "true" if rowid else "false"),
        ("order", cstr(d["order"]) if d["kind"] == "table" else "nullptr"), ("revision", cstr(d.get("revision"))),
        ("signature", cstr(d.get("signature"))), ("foreignKeys", "%s_foreignKeys" % X if d["fks"] else "nullptr"),
        ("foreignKeyCount", str(len(d["fks"]))), ("inputTypes", cstr("".join(INPUT_TYPES[t][1] for _, t in d["ins"]))),
        ("inputFormat", cstr(d.get("inputFormat"))), ("sql", cstr(d.get("sql"))),
        ("tableOnlyColumns", cstr(", ".join(c["name"] for c in d["tableOnly"])) if d["tableOnly"] else "nullptr"),
    ]


def render_family(d):
    """The description record, then the record's copy and release that read it."""
    X = d["class"]
    ns = "zkfam::" + X
    out = ["inline const ZKDBFamilyDesc %s_family = {" % X,
           ",\n".join("    .%s = %s" % field for field in family_fields(d)) + "};", "}  // namespace zkfam", "",
           "inline %s_t& %s_t::operator=(const %s_t& other) {" % (X, X, X),
           "    zkdbAssignRecord(%s_family, this, &other);" % ns, "    return *this;", "}"]
    if owns_texts(d):
        out.append("inline %s_t::~%s_t() { zkdbFreeOwnedTexts(%s_family, this); }" % (X, X, ns))
    return out + [""]


def wrapper_base(d):
    if d["kind"] == "table":
        return "ZKDBTableT"
    return "ZKDBCursorT" if d["kind"] == "cursor" and d.get("sql") else "ZKDBProcT"


def render_classes(d):
    """The row X_t2 and the wrapper X with its input setters."""
    X, base = d["class"], wrapper_base(d)
    ns = "zkfam::" + X
    out = ["class %s_t2 : public ZKDBRowT<%s_t2> {" % (X, X), "public:",
           "    %s_t2() : ZKDBRowT(%s_family) {}" % (X, ns), "};", "",
           "class %s : public %s<%s_t, %s_t2, %d> {" % (X, base, X, X, len(d["cols"])), "public:",
           "    explicit %s(DBtran* tran) : %s(tran, %s_family, __LINE__) {}" % (X, base, ns)]
    ins = d["ins"]
    if ins:
        params = ", ".join("%s %s" % (INPUT_TYPES[t][0], n) for n, t in ins)
        args = ", ".join(n for n, _ in ins)
        if base == "ZKDBCursorT":
            out.append("    void setValues(%s) { setCursorValues(%s_family, %s); }" % (params, ns, args))
        else:
            out.append("    void setValues(%s) { setInputValues(%s_family, %s); }" % (params, ns, args))
            cells = ", ".join("%s* %s" % (INPUT_TYPES[t][3], n) for n, t in ins)
            out.append("    void setZKDBValues(%s) { bindCells(%s); }" % (cells, args))
    elif base == "ZKDBCursorT":
        out.append("    void setValues() { setCursorValues(%s_family); }" % ns)
    return out + ["};"]


# The pieces of a family's header, in order.
HEADER_PARTS = (render_record, render_columns, render_family, render_classes)


def sql_type(c):
    if c["letter"] in FIXED_LETTERS:
        return FIXED_LETTERS[c["letter"]][1]
    return "VARCHAR(%d)" % max(c["size"] - 1, 1) if c["size"] else "TEXT"


def implicit_default(c):
    """The default every column of its letter gets unless its description names another."""
    if c["letter"] in "ibxf":
        return "0"
    if c["letter"] in "su" and c["size"]:
        return "''"
    return None


def column_ddl(c):
    default = c.get("default", implicit_default(c))
    return sql_type(c) + (" NOT NULL" if c["notNull"] else "") + (" DEFAULT " + default if default else "")


def render_ddl(d):
    cols, key, serial, table = d["cols"], d["key"], d.get("serial"), d["object"]
    rowid = serial is not None and key in ([], [serial])
    lines = []
    for c in cols + d["tableOnly"]:
        if rowid and c["name"] == serial:
            lines.append("    %s INTEGER PRIMARY KEY AUTOINCREMENT" % sql_name(c["name"]))
        else:
            lines.append("    %s %s" % (sql_name(c["name"]), column_ddl(c)))
    if key and not rowid:
        lines.append("    PRIMARY KEY (%s)" % ", ".join(sql_name(k) for k in key))
    ddl = "CREATE TABLE IF NOT EXISTS %s (\n%s\n);\n" % (table, ",\n".join(lines))
    indexes = list(d["idx"])
    if serial is not None and not rowid and (not key or key[0] != serial) and [serial] not in indexes:
        indexes.insert(0, [serial])
    for columns in indexes:
        ddl += "CREATE INDEX IF NOT EXISTS %s_%s ON %s (%s);\n" % (
            table, "_".join(columns), table, ", ".join(sql_name(c) for c in columns))
    return ddl


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


# A CREATE statement of hand-written DDL: its kind, whether it says IF NOT EXISTS, and its name.
CREATE = re.compile(r"\bCREATE\s+(?:UNIQUE\s+)?(TABLE|VIEW|INDEX|TRIGGER)\s+(IF\s+NOT\s+EXISTS\s+)?"
                    r"([A-Za-z_][A-Za-z0-9_]*)", re.IGNORECASE)
COMMENT = re.compile(r"--[^\n]*")


def read_sql_files(folder, described):
    """The hand-written DDL of a folder. It may only add what no description covers,
    and, like the generated DDL, only create what is not there yet."""
    if not os.path.isdir(folder):
        return ""
    parts = []
    created = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".sql"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read().strip()
        for kind, guarded, obj in CREATE.findall(COMMENT.sub("", text)):
            where = "%s: CREATE %s %s" % (name, kind.upper(), obj)
            if not guarded:
                raise DescriptionError("%s: write CREATE %s IF NOT EXISTS" % (where, kind.upper()))
            if kind.upper() in ("TABLE", "VIEW") and obj.lower() in described:
                raise DescriptionError("%s: the object has a description (%s.json); describe it there only" %
                                       (where, described[obj.lower()]))
            if obj.lower() in created:
                raise DescriptionError("%s: %s creates it too" % (where, created[obj.lower()]))
            created[obj.lower()] = name
        parts.append("-- %s\n%s\n" % (name, text))
    return "\n".join(parts)


def check_one_description_per_object(descs):
    objects, classes = {}, {}
    for d in descs:
        for seen, key, what in ((objects, d["object"].lower(), "object"), (classes, d["class"], "class")):
            if key in seen:
                raise DescriptionError("%s.json: %s %s is also described by %s.json" %
                                       (d["object"], what, key, seen[key]))
            seen[key] = d["object"]


def read_version(schema_folder):
    """The schema version: the first line of schema/version that is not a comment."""
    path = os.path.join(schema_folder, "version")
    with open(path, encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]
    if not lines or not lines[0].isdigit() or int(lines[0]) < 1:
        raise DescriptionError("version: the schema version is a whole number from 1")
    return int(lines[0])


def raw_literal(text):
    delim = "zkddl"
    while (")%s\"" % delim) in text:
        delim += "x"
    return 'R"%s(%s)%s"' % (delim, text, delim)


def output_paths(descs, out):
    paths = [os.path.join(out, "include", header_path(d) + ".h") for d in descs]
    paths += [os.path.join(out, "schema", "main.sql"), os.path.join(out, "schema", "history.sql"),
              os.path.join(out, "CatalogSchema.cpp"), os.path.join(out, "include", "Db", "CatalogFamilies.h"),
              os.path.join(out, "CatalogFamilies.cpp")]
    return paths


def render_schema_cpp(main_sql, history_sql, version):
    return ("// Generated by tools/famgen.py: the catalogue's DDL and schema version, handed to the database\n"
            "// layer at load time.\n"
            '#include "platform/db/DBCatalog.h"\n\nnamespace {\n\n'
            "const char kMainSchema[] = %s;\n\nconst char kHistorySchema[] = %s;\n\n"
            "struct SchemaRegistrar {\n"
            "    SchemaRegistrar() { zk::db::setSchema(kMainSchema, kHistorySchema, %d); }\n};\n"
            "const SchemaRegistrar registrar;\n\n}  // namespace\n") % (
        raw_literal(main_sql), raw_literal(history_sql), version)


FAMILIES_HEADER = """// Generated by tools/famgen.py: every catalogue family, for checks that go over all of them.
#pragma once
#include <span>

#include "platform/db/ZKDBFamilyDesc.h"

namespace zkfam {
std::span<const ZKDBFamilyDesc* const> catalogFamilies();
}  // namespace zkfam
"""


def render_families_cpp(descs):
    out = ["// Generated by tools/famgen.py: the list of every catalogue family.",
           '#include "Db/CatalogFamilies.h"', ""]
    out += ['#include "%s.h"' % header_path(d) for d in descs]
    out += ["", "namespace zkfam {", "namespace {", "const ZKDBFamilyDesc* const kFamilies[] = {"]
    out += ["    &%s_family," % d["class"] for d in descs]
    out += ["};", "}  // namespace", "", "std::span<const ZKDBFamilyDesc* const> catalogFamilies() { return kFamilies; }",
            "}  // namespace zkfam", ""]
    return "\n".join(out)


def generate(args):
    descs = [load(os.path.join(args.objects, name)) for name in sorted(os.listdir(args.objects))
             if name.endswith(".json")]
    check_one_description_per_object(descs)
    if args.list_outputs:
        print("\n".join(output_paths(descs, args.out)))
        return
    described = {d["object"].lower(): d["object"] for d in descs if d["kind"] == "table"}
    hand_main = read_sql_files(args.schema, described)
    hand_history = read_sql_files(os.path.join(args.schema, "history"), described)
    version = read_version(args.schema)

    ddl = {"main": [], "history": []}
    for d in descs:
        write_if_changed(os.path.join(args.out, "include", header_path(d) + ".h"), render_header(d))
        if d["kind"] == "table":
            ddl[d["database"]].append(render_ddl(d))
    main_sql = "\n".join(ddl["main"]) + "\n" + hand_main
    history_sql = "\n".join(ddl["history"]) + "\n" + hand_history
    write_if_changed(os.path.join(args.out, "schema", "main.sql"), main_sql)
    write_if_changed(os.path.join(args.out, "schema", "history.sql"), history_sql)
    write_if_changed(os.path.join(args.out, "CatalogSchema.cpp"), render_schema_cpp(main_sql, history_sql, version))
    write_if_changed(os.path.join(args.out, "include", "Db", "CatalogFamilies.h"), FAMILIES_HEADER)
    write_if_changed(os.path.join(args.out, "CatalogFamilies.cpp"), render_families_cpp(descs))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d families\n" % len(descs))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--objects", required=True)
    ap.add_argument("--schema", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    ap.add_argument("--list-outputs", action="store_true")
    args = ap.parse_args()
    try:
        generate(args)
    except (DescriptionError, OSError) as e:
        print("famgen: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
