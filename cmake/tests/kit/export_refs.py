#!/usr/bin/env python3
# The functions that the installed headers declare, as a program that refers to each of them:
# reads clang's text dump of a translation unit that includes every installed header, takes
# every function declared in a file under INCLUDE_DIR without a body there (what a host calls
# and the kit's libraries must define): functions at namespace scope and the public member
# functions of classes at namespace scope (not constructors, destructors, operators, pure
# virtual, deleted or defaulted ones), and writes a C++ file that includes the headers and takes
# the address of each function with its exact type. Linked against the installed libraries, it
# fails on each declared function that no installed library exports. Prints their number.
#
#   export_refs.py INCLUDE_DIR HEADERS_CC AST_DUMP OUT_CC
import os
import re
import sys

include_dir, headers_cc, dump_file, out_cc = sys.argv[1:5]
include_dir = os.path.normpath(include_dir) + "/"

LOC = re.compile(r"((?:/[^:<>,\s]+)|line|col):(\d+)(?::(\d+))?")
DECL = re.compile(r"^([-| `]*)(\w+) 0x[0-9a-f]+ (?:parent 0x[0-9a-f]+ )?(?:prev 0x[0-9a-f]+ )?<")
NAME = re.compile(r"> (?:\S+ )?(?:(?:implicit|used|referenced|invalid|constexpr) )*(~?\w+) '([^']*)'")
RECORD = re.compile(r"> (?:\S+ )?(?:(?:implicit|referenced|invalid) )*(class|struct|union) (\w+) definition")
ACCESS = re.compile(r"> (?:\S+ )?(public|protected|private)\b")
SCOPES = {"TranslationUnitDecl", "NamespaceDecl", "LinkageSpecDecl"}

current_file = ""
stack = []  # [depth, kind, name, access] of the nodes open above the current one
found = []  # [scope, class, name, type, static, defined, depth]
pending = None  # the last function seen, to learn whether it has a body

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
        if first and first.group(1).startswith("/"):
            file_here = first.group(1)
        for loc in LOC.finditer(line, m.end() - 1):
            if loc.group(1).startswith("/"):
                current_file = loc.group(1)
        while stack and stack[-1][0] >= depth:
            stack.pop()
        if pending is not None:
            if depth <= pending[6]:
                pending = None
            elif kind == "CompoundStmt" and depth == pending[6] + 1:
                pending[5] = True
        name, access = "", ""
        if kind == "NamespaceDecl":
            last = line.rstrip("\n").split(" ")[-1]
            name = last if last and not last.startswith(("col:", "line:", "<", "0x")) else ""
        elif kind == "CXXRecordDecl":
            rec = RECORD.search(line)
            if rec:
                name = rec.group(2)
                access = "private" if rec.group(1) == "class" else "public"
        elif kind == "AccessSpecDecl" and stack and stack[-1][1] == "CXXRecordDecl":
            label = ACCESS.search(line)
            if label:
                stack[-1][3] = label.group(1)
        stack.append([depth, kind, name, access])
        if kind not in ("FunctionDecl", "CXXMethodDecl"):
            continue
        nm = NAME.search(line)
        if not nm or not os.path.normpath(file_here).startswith(include_dir):
            continue
        parents = stack[:-1]
        head = line.split("'")[0]
        tail = line.rsplit("'", 1)[-1]
        if " inline" in tail or "constexpr" in head or re.search(r"\b(delete|default|pure)\b", tail):
            continue
        if kind == "FunctionDecl":
            if any(p[1] not in SCOPES for p in parents):
                continue
            cls = ""
        else:
            # A member of a class that stands at namespace scope, and a public one.
            if not parents or parents[-1][1] != "CXXRecordDecl" or not parents[-1][2]:
                continue
            if parents[-1][3] != "public" or any(p[1] not in SCOPES for p in parents[:-1]):
                continue
            if nm.group(1).startswith("operator") or nm.group(1) == parents[-1][2]:
                continue
            cls = parents[-1][2]
        scope = "::".join(p[2] for p in parents if p[1] == "NamespaceDecl" and p[2])
        static = kind == "CXXMethodDecl" and " static" in tail
        pending = [scope, cls, nm.group(1), nm.group(2), static, False, depth]
        found.append(pending)


def pointer_type(function_type, cls):
    # "int (const char *) const" -> "int (C::*)(const char *) const" (or "(*)" outside a class):
    # the parameter list is the last top-level parenthesis group.
    level = 0
    for i in range(len(function_type) - 1, -1, -1):
        c = function_type[i]
        if c == ")":
            level += 1
        elif c == "(":
            level -= 1
            if level == 0:
                return function_type[:i].rstrip() + (" (%s::*)" % cls if cls else " (*)") + function_type[i:]
    return None


seen = set()
refs = []
for scope, cls, name, ftype, static, defined, _ in found:
    key = (scope, cls, name, ftype)
    if defined or key in seen:
        continue
    seen.add(key)
    ptype = pointer_type(ftype, "" if static else cls)
    if ptype:
        refs.append((scope, (cls + "::" if cls else "") + name, ptype))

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
