#!/usr/bin/env python3
"""Finds lambdas that use a structured binding of the scope around them.

C++20 lets a lambda capture a structured binding, but clang 14, which builds the sanitizer and fuzz
checks (docs/CHECKS.md), refuses it: "'x' in capture list does not name a variable", or "reference to
local binding 'x' declared in enclosing function" for an implicit capture. `make test` builds with GCC
only, so this check runs with the format check and names each such lambda. Capture the value under a
name of its own instead: [x = x].

    check-binding-captures.py FILE...
    check-binding-captures.py --self-test FILE...   (reports exactly the lines marked "// refused")

Reads the text only (comments and literals blanked): a binding declared by `auto [..]` (a range-for's
or a declaration's) is in scope up to the end of its statement or block; a lambda in that scope that
names it in its captures or its body is reported. Exits 1 when it reports any.
"""
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
BINDING = re.compile(r"\bauto\s*(?:&&|&)?\s*\[([A-Za-z_][A-Za-z0-9_\s,]*)\]")
OPENERS = {"(": ")", "[": "]", "{": "}"}


def blank_comments_and_literals(text):
    """The text with comments, string and character literals replaced by blanks (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(text, at):
    """The offset just after the bracket that closes the one at `at`; len(text) when none does."""
    depth = 0
    for i in range(at, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def enclosing_block_end(text, at):
    """The end of the innermost block (or parenthesis) open at `at`."""
    depth = 0
    for i in range(at, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
    return len(text)


def binding_scope(text, match):
    """Where the names a binding declares can be used: [start, end)."""
    start = match.end()
    before = text[:match.start()].rstrip()
    # A range-for's binding: the loop's header runs on to its ")", then comes the body.
    header = re.search(r"\bfor\s*\(\s*(?:const\b\s*)?$", before)
    if header:
        close = matching(text, text.index("(", header.start()))
        body = close
        while body < len(text) and text[body].isspace():
            body += 1
        if body < len(text) and text[body] == "{":
            return start, matching(text, body)
        end = text.find(";", body)
        return start, len(text) if end < 0 else end
    return start, enclosing_block_end(text, start)


def lambdas(text, start, end):
    """(captures, parameters, body) spans of the lambdas in [start, end)."""
    i = start
    while i < end:
        at = text.find("[", i, end)
        if at < 0:
            return
        i = at + 1
        previous = text[:at].rstrip()
        # A subscript follows an expression; a lambda starts one.
        if previous and (previous[-1].isalnum() or previous[-1] in "_)]") and not re.search(r"\breturn$", previous):
            continue
        if text.startswith("[[", at):  # an attribute
            i = at + 2
            continue
        captures_end = matching(text, at)
        j = captures_end
        while j < len(text) and text[j].isspace():
            j += 1
        parameters = (j, j)
        if j < len(text) and text[j] == "(":
            parameters = (j, matching(text, j))
            j = parameters[1]
        body = text.find("{", j)
        if body < 0:
            continue
        # Between the parameters and the body only specifiers and a return type may stand.
        if not re.fullmatch(r"[\sA-Za-z0-9_:<>,&*\->]*", text[j:body]):
            continue
        yield (at + 1, captures_end - 1), parameters, (body, matching(text, body))


def split_top_level(text):
    items, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            items.append(text[start:i])
            start = i + 1
    items.append(text[start:])
    return [item.strip() for item in items if item.strip()]


def lambda_uses(text, captures, parameters, body, names):
    """(name, offset) of each bound name a lambda captures or uses: by a simple capture, or in its body where no
    init-capture or parameter of its own shadows them. An init-capture's initialiser is read in the
    enclosing scope, which clang 14 allows."""
    own = set()
    for item in split_top_level(text[captures[0]:captures[1]]):
        init = re.match(r"^&?\s*([A-Za-z_][A-Za-z0-9_]*)\s*(=|\{|\()", item)
        if init and not item.startswith("=="):
            own.add(init.group(1))
            continue
        simple = re.fullmatch(r"&?\s*([A-Za-z_][A-Za-z0-9_]*)(\s*\.\.\.)?", item)
        if simple and simple.group(1) in names:
            yield simple.group(1), captures[0]
    own |= {found.group(0) for found in IDENT.finditer(text, parameters[0], parameters[1])}
    for found in IDENT.finditer(text, body[0], body[1]):
        name = found.group(0)
        if name not in names or name in own:
            continue
        before = text[:found.start()].rstrip()
        if before.endswith(".") or before.endswith("->") or before.endswith("::"):
            continue
        yield name, found.start()


def reports_of(text):
    """(line, name) of each lambda that uses a binding."""
    text = blank_comments_and_literals(text)
    reports = set()
    for match in BINDING.finditer(text):
        names = {name.strip() for name in match.group(1).split(",") if name.strip()}
        start, end = binding_scope(text, match)
        for captures, parameters, body in lambdas(text, start, end):
            for name, at in lambda_uses(text, captures, parameters, body, names):
                reports.add((text.count("\n", 0, at) + 1, name))
    return reports


def check(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        reports = reports_of(f.read())
    for line, name in sorted(reports):
        print(f"{path}:{line}: a lambda uses the structured binding '{name}', which clang 14 cannot capture; "
              f"capture a copy under a name of its own ([{name} = {name}])", file=sys.stderr)
    return bool(reports)


def self_test(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    marked = {number for number, line in enumerate(text.splitlines(), 1) if line.rstrip().endswith("// refused")}
    reported = {line for line, _ in reports_of(text)}
    for line in sorted(marked - reported):
        print(f"{path}:{line}: not reported", file=sys.stderr)
    for line in sorted(reported - marked):
        print(f"{path}:{line}: reported but allowed", file=sys.stderr)
    return marked != reported


def main():
    arguments = sys.argv[1:]
    test = arguments[:1] == ["--self-test"]
    failed = False
    for path in arguments[1:] if test else arguments:
        failed = (self_test(path) if test else check(path)) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
