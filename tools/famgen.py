#!/usr/bin/env python3
"""Catalogue family generator.

Reads one JSON description per database object (catalog/objects/*.json) and
writes, under the output folder:
  include/Db/Tbl|Proc|Cursor/<object>.h, include/HistoryDB/Tbl|Proc|Cursor/<object>.h
      the family: record X_t, row X_t2 and wrapper X over the layer's templates;
  schema/main.sql, schema/history.sql
      the DDL of every table plus the hand-written DDL (catalog/schema/*.sql for
      the catalogue, catalog/schema/history/*.sql for the history database);
  CatalogSchema.cpp
      the same DDL, handed to the database layer when the library loads.
Files are rewritten only when their content changes. The format of a
description is documented in catalog/README.md.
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
                "foreignKeys", "order", "copyConstructor", "inputs", "inputFormat", "sql", "comment"}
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
    unknown = set(d) - KNOWN_FIELDS
    if unknown:
        raise DescriptionError("%s: unknown fields %s" % (name, sorted(unknown)))
    for field in ("object", "class", "kind", "columns"):
        if field not in d:
            raise DescriptionError("%s: missing %r" % (name, field))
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
    cols = []
    for entry in d["columns"]:
        if not (isinstance(entry, list) and len(entry) == 2 and IDENT.match(entry[0])):
            raise DescriptionError("%s: a column is [name, letter], got %r" % (name, entry))
        if entry[0] in CPP_KEYWORDS:
            raise DescriptionError("%s: column %s is a C++ keyword" % (name, entry[0]))
        letter, size = parse_letter(entry[1], "%s column %s" % (name, entry[0]))
        cols.append({"name": entry[0], "letter": letter, "size": size, "def": entry[1]})
    if not cols:
        raise DescriptionError("%s: no columns" % name)
    lowered = [c["name"].lower() for c in cols]
    if len(set(lowered)) != len(lowered):
        raise DescriptionError("%s: two columns differ only in case or repeat" % name)
    d["cols"] = cols
    col_names = [c["name"] for c in cols]
    is_table = d["kind"] == "table"
    for field in ("key", "serial", "foreignKeys", "order", "revision"):
        if field in d and not is_table:
            raise DescriptionError("%s: %r is for tables only" % (name, field))
    for field in ("inputs", "inputFormat"):
        if field in d and is_table:
            raise DescriptionError("%s: %r is for procedures and cursors only" % (name, field))
    if "sql" in d and d["kind"] != "cursor":
        raise DescriptionError("%s: 'sql' is for cursors only" % name)
    if "signature" in d and (d["kind"] != "procedure" or len(d["signature"]) > 20):
        raise DescriptionError("%s: a signature is for procedures, at most 20 characters" % name)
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
        if cols[col_names.index(serial)]["letter"] not in "ib":
            raise DescriptionError("%s: serial column %s must be i or b" % (name, serial))
    for field in ("revision", "signature", "order", "inputFormat", "sql"):
        if field in d and not isinstance(d[field], str):
            raise DescriptionError("%s: %r must be a text" % (name, field))
    fks = []
    for fk in d.get("foreignKeys", []):
        # The map keeps the names as the family spells them, even where one
        # differs from its column's name.
        for pair in fk["columns"]:
            fks.append((fk["table"], pair[0], pair[1]))
    if not all(isinstance(text, str) for fk in fks for text in fk):
        raise DescriptionError("%s: a foreign key is {table, columns: [[column, referenced column], ...]}" % name)
    d["fks"] = fks
    d.setdefault("order", "")
    d.setdefault("revision", "" if is_table else None)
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
    if not is_table and "inputFormat" not in d:
        d["inputFormat"] = ",".join(INPUT_TYPES[t][2] for _, t in inputs)
    if not is_table:
        check_conversions(name, "inputFormat", d["inputFormat"], inputs)
    if "sql" in d:
        check_conversions(name, "sql", d["sql"], inputs)
    return d


def header_path(d):
    _, folder, _ = KINDS[d["kind"]]
    return "%s/%s/%s" % (DATABASES[d["database"]][1], folder, d["object"])


def member_decl(c):
    n, l, s = c["name"], c["letter"], c["size"]
    if l == "i":
        return "int %s = 0;" % n
    if l in "bx":
        return "long long %s = 0;" % n
    if l == "f":
        return "float %s = 0;" % n
    if l == "t":
        return "DB_DATETIME %s;" % n
    if s:
        return 'char %s[%d] = "";' % (n, s)
    return "char* %s = nullptr;" % n


def render_header(d):
    X = d["class"]
    kind_no, _, word = KINDS[d["kind"]]
    cols = d["cols"]
    owned = any(c["letter"] in "su" and not c["size"] for c in cols)
    path = header_path(d)
    ns = "zkfam::" + X
    out = []
    w = out.append
    w("// Generated by tools/famgen.py from catalog/objects/%s.json; edit the description, not this file." % d["object"])
    w("#pragma once")
    w("#include <cstddef>")
    w("")
    w('#include "platform/db/ZKDBFamily.h"')
    w("")
    w("struct %s_t {" % X)
    for c in cols:
        w("    " + member_decl(c))
    w("")
    w("    %s_t() = default;" % X)
    # Without owned texts a copy is harmless whether or not the family names
    # a copy constructor; with them, only a deep copy may exist.
    if d.get("copyConstructor") or not owned:
        w("    %s_t(const %s_t& other) : %s_t() { *this = other; }" % (X, X, X))
    else:
        w("    %s_t(const %s_t&) = delete;" % (X, X))
    w("    %s_t& operator=(const %s_t& other);" % (X, X))
    if owned:
        w("    ~%s_t();" % X)
    w("};")
    w("")
    w("namespace zkfam {")
    w("inline const ZKDBColumn %s_columns[] = {" % X)
    for c in cols:
        w("    {%s, %s, '%s', %d, offsetof(%s_t, %s)}," % (cstr(c["name"]), cstr(sql_name(c["name"])), c["letter"],
                                                          c["size"], X, c["name"]))
    w("};")
    if d["key"]:
        w("inline const char* const %s_keys[] = {%s};" % (X, ", ".join(cstr(k) for k in d["key"])))
    if d["fks"]:
        w("inline const ZKDBForeignKeyColumn %s_foreignKeys[] = {" % X)
        for t, col, ref in d["fks"]:
            w("    {%s, %s, %s}," % (cstr(t), cstr(col), cstr(ref)))
        w("};")
    names = [c["name"] for c in cols]
    serial = names.index(d["serial"]) if d.get("serial") else -1
    rowid = serial >= 0 and d["key"] in ([], [d["serial"]])
    struct_def = "".join(c["def"] + "|" for c in cols)
    fields = [
        cstr(d["object"]), cstr(X), str(kind_no), str(DATABASES[d["database"]][0]), cstr("include/" + path),
        cstr("%s %s" % (word, X)), cstr(", ".join(names)), cstr(struct_def), "%s_columns" % X, str(len(cols)),
        "%s_keys" % X if d["key"] else "nullptr", str(len(d["key"])), str(serial), "true" if rowid else "false",
        cstr(d["order"]) if d["kind"] == "table" else "nullptr", cstr(d.get("revision")),
        cstr(d.get("signature")), "%s_foreignKeys" % X if d["fks"] else "nullptr", str(len(d["fks"])),
        cstr("".join(INPUT_TYPES[t][1] for _, t in d["ins"])), cstr(d.get("inputFormat")), cstr(d.get("sql")),
    ]
    w("inline const ZKDBFamilyDesc %s_family = {" % X)
    w("    " + ",\n    ".join(fields) + "};")
    w("}  // namespace zkfam")
    w("")
    w("inline %s_t& %s_t::operator=(const %s_t& other) {" % (X, X, X))
    w("    zkdbAssignRecord(%s_family, this, &other);" % ns)
    w("    return *this;")
    w("}")
    if owned:
        w("inline %s_t::~%s_t() { zkdbFreeOwnedTexts(%s_family, this); }" % (X, X, ns))
    w("")
    w("class %s_t2 : public ZKDBRowT<%s_t2> {" % (X, X))
    w("public:")
    w("    %s_t2() : ZKDBRowT(%s_family) {}" % (X, ns))
    w("};")
    w("")
    if d["kind"] == "table":
        base = "ZKDBTableT"
    elif d["kind"] == "cursor" and d.get("sql"):
        base = "ZKDBCursorT"
    else:
        base = "ZKDBProcT"
    w("class %s : public %s<%s_t, %s_t2, %d> {" % (X, base, X, X, len(cols)))
    w("public:")
    w("    explicit %s(DBtran* tran) : %s(tran, %s_family, __LINE__) {}" % (X, base, ns))
    ins = d["ins"]
    if ins:
        params = ", ".join("%s %s" % (INPUT_TYPES[t][0], n) for n, t in ins)
        args = ", ".join(n for n, _ in ins)
        if base == "ZKDBCursorT":
            w("    void setValues(%s) { setCursorValues(%s_family, %s); }" % (params, ns, args))
        else:
            w("    void setValues(%s) { setInputValues(%s_family, %s); }" % (params, ns, args))
            cells = ", ".join("%s* %s" % (INPUT_TYPES[t][3], n) for n, t in ins)
            w("    void setZKDBValues(%s) { bindCells(%s); }" % (cells, args))
    w("};")
    return "\n".join(out) + "\n"


def column_type(c):
    l, s = c["letter"], c["size"]
    if l == "i":
        return "INTEGER DEFAULT 0"
    if l in "bx":
        return "BIGINT DEFAULT 0"
    if l == "f":
        return "REAL DEFAULT 0"
    if l == "t":
        return "TIMESTAMP"
    if s:
        return "VARCHAR(%d) DEFAULT ''" % max(s - 1, 1)
    return "TEXT"


def render_ddl(d):
    cols, key, serial = d["cols"], d["key"], d.get("serial")
    rowid = serial is not None and key in ([], [serial])
    lines = []
    for c in cols:
        if rowid and c["name"] == serial:
            lines.append("    %s INTEGER PRIMARY KEY AUTOINCREMENT" % sql_name(c["name"]))
        else:
            lines.append("    %s %s" % (sql_name(c["name"]), column_type(c)))
    if key and not rowid:
        lines.append("    PRIMARY KEY (%s)" % ", ".join(sql_name(k) for k in key))
    ddl = "CREATE TABLE %s (\n%s\n);\n" % (d["object"], ",\n".join(lines))
    if serial is not None and not rowid and (not key or key[0] != serial):
        ddl += "CREATE INDEX %s_%s ON %s (%s);\n" % (d["object"], serial, d["object"], sql_name(serial))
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


def read_sql_files(folder):
    if not os.path.isdir(folder):
        return ""
    parts = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".sql"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                parts.append("-- %s\n%s\n" % (name, f.read().strip()))
    return "\n".join(parts)


def raw_literal(text):
    delim = "zkddl"
    while (")%s\"" % delim) in text:
        delim += "x"
    return 'R"%s(%s)%s"' % (delim, text, delim)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--objects", required=True)
    ap.add_argument("--schema", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    args = ap.parse_args()

    descs = []
    try:
        for name in sorted(os.listdir(args.objects)):
            if name.endswith(".json"):
                descs.append(load(os.path.join(args.objects, name)))
    except DescriptionError as e:
        print("famgen: %s" % e, file=sys.stderr)
        return 1
    classes = {}
    for d in descs:
        if d["class"] in classes:
            print("famgen: class %s is used by %s and %s" % (d["class"], classes[d["class"]], d["object"]),
                  file=sys.stderr)
            return 1
        classes[d["class"]] = d["object"]

    ddl = {"main": [], "history": []}
    for d in descs:
        write_if_changed(os.path.join(args.out, "include", header_path(d) + ".h"), render_header(d))
        if d["kind"] == "table":
            ddl[d["database"]].append(render_ddl(d))
    main_sql = "\n".join(ddl["main"]) + "\n" + read_sql_files(args.schema)
    history_sql = "\n".join(ddl["history"]) + "\n" + read_sql_files(os.path.join(args.schema, "history"))
    write_if_changed(os.path.join(args.out, "schema", "main.sql"), main_sql)
    write_if_changed(os.path.join(args.out, "schema", "history.sql"), history_sql)
    cpp = ("// Generated by tools/famgen.py: the catalogue's DDL, handed to the database layer at load time.\n"
           '#include "platform/db/DBCatalog.h"\n\nnamespace {\n\n'
           "const char kMainSchema[] = %s;\n\nconst char kHistorySchema[] = %s;\n\n"
           "struct SchemaRegistrar {\n    SchemaRegistrar() { zk::db::setSchema(kMainSchema, kHistorySchema); }\n};\n"
           "const SchemaRegistrar registrar;\n\n}  // namespace\n") % (raw_literal(main_sql), raw_literal(history_sql))
    write_if_changed(os.path.join(args.out, "CatalogSchema.cpp"), cpp)
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d families\n" % len(descs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
