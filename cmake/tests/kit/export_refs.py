#!/usr/bin/env python3
# The functions that the installed headers declare, as a program that refers to each of them:
# reads clang's text dump of a translation unit that includes every installed header, takes
# every function declared at namespace scope in a file under INCLUDE_DIR without a body there
# (what a host calls and the kit's libraries must define), and writes a C++ file that includes
# the headers and takes the address of each function with its exact type. Linked against the
# installed libraries, it fails on each declared function that no installed library exports.
#
#   export_refs.py INCLUDE_DIR HEADERS_CC AST_DUMP OUT_CC
import os
import re
import sys

include_dir, headers_cc, dump_file, out_cc = sys.argv[1:5]
include_dir = os.path.normpath(include_dir) + "/"

LOC = re.compile(r"(<?)((?:/[^:<>,]+)|line|col):(\d+)(?::(\d+))?")
DECL = re.compile(r"^([-| `]*)(\w+) 0x[0-9a-f]+ (?:parent 0x[0-9a-f]+ )?(?:prev 0x[0-9a-f]+ )?<")
NAME = re.compile(r"> (?:\S+ )?(?:(?:implicit|used|referenced|invalid|constexpr) )*(~?\w+) '([^']*)'")
SCOPES = {"TranslationUnitDecl", "NamespaceDecl", "LinkageSpecDecl"}

current_file = ""
stack = []  # (depth, kind, name)
found = []  # [qualified name, type, defined]
pending = None  # index in found of the last function seen, to learn whether it has a body

with open(dump_file, encoding="utf-8", errors="replace") as dump:
    for line in dump:
        m = DECL.match(line)
        if not m:
            continue
        depth = len(m.group(1)) // 2
        kind = m.group(2)
        # The file of this node is the one in force before its own locations are read.
        file_here = current_file
        first = LOC.search(line, m.end() - 1)
        if first and first.group(2).startswith("/"):
            file_here = first.group(2)
        for loc in LOC.finditer(line):
            if loc.group(2).startswith("/"):
                current_file = loc.group(2)
        while stack and stack[-1][0] >= depth:
            stack.pop()
        if pending is not None and kind == "CompoundStmt" and depth == found[pending][3] + 1:
            found[pending][2] = True
        name = ""
        nm = NAME.search(line)
        if kind == "NamespaceDecl":
            parts = line.rstrip("\n").split(" ")
            name = parts[-1] if parts[-1] and not parts[-1].startswith(("col:", "line:")) else ""
        stack.append((depth, kind, name))
        if kind != "FunctionDecl" or not nm:
            continue
        pending = None
        parents = stack[:-1]
        if not os.path.normpath(file_here).startswith(include_dir) or any(k not in SCOPES for _, k, _ in parents):
            continue
        if " inline" in line or "constexpr" in line.split("'")[0]:
            continue
        scope = "::".join(n for _, k, n in parents if k == "NamespaceDecl" and n)
        qualified = (scope + "::" if scope else "") + nm.group(1)
        found.append([qualified, nm.group(2), False, depth])
        pending = len(found) - 1


def pointer_type(function_type):
    # "int (const char *)" -> "int (*)(const char *)": the parameter list is the last top-level
    # parenthesis group before any trailing qualifiers.
    level = 0
    for i in range(len(function_type) - 1, -1, -1):
        c = function_type[i]
        if c == ")":
            level += 1
        elif c == "(":
            level -= 1
            if level == 0:
                return function_type[:i].rstrip() + " (*)" + function_type[i:]
    return None


seen = set()
refs = []
for qualified, ftype, defined, _ in found:
    if defined or (qualified, ftype) in seen:
        continue
    seen.add((qualified, ftype))
    ptype = pointer_type(ftype)
    if ptype:
        scope, _, name = qualified.rpartition("::")
        refs.append((scope, name, ptype))

with open(headers_cc, encoding="utf-8") as h, open(out_cc, "w", encoding="utf-8") as out:
    out.write(h.read())
    out.write("\n// Every function the installed headers declare, by its address, taken in its own\n")
    out.write("// namespace so that its type reads as the header writes it.\n")
    for n, (scope, name, ptype) in enumerate(refs):
        body = "inline bool ov_kit_ref_%d() { using F = %s; F volatile f = &%s; return f != nullptr; }" % (
            n, ptype, name)
        out.write("namespace %s { %s }\n" % (scope, body) if scope else body + "\n")
    out.write("int main() {\n    int count = 0;\n")
    for n, (scope, name, ptype) in enumerate(refs):
        out.write("    count += ::%sov_kit_ref_%d();\n" % (scope + "::" if scope else "", n))
    out.write("    return count == %d ? 0 : 1;\n}\n" % len(refs))
print(len(refs))
