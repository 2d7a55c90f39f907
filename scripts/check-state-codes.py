#!/usr/bin/env python3
"""Finds stored state codes and the unknown-answer result code written as bare numbers.

A goods row's UploadStatus (100, 200, 300, 301), a picture row's ImgStatus (1, 2, 3) and a video row's
VideoStatus are set and compared through their enumerations (EUploadStatus and EImgStatus in
database/StateCodes.h, EVideoStatus in database/GoodsRecords.h), and the result code "1001" of an
answer that cannot be read through its one name (ZopJsonConverter::kUnknownCode,
Network/ZopJsonConverter.cpp). A bare number there says nothing to
the reader and drifts from the stored meaning unseen.

    check-state-codes.py ROOT                 (the program's sources below ROOT)
    check-state-codes.py --self-test FILE...  (reports exactly the lines marked "// refused")

Reads the text with comments blanked. A state is reported where a status field is assigned or compared
with a number, in code or in an SQL text (`UploadStatus = 200`, `ImgStatus == 3`, `3 == x.ImgStatus`), and
"1001" wherever it stands as a text of its own outside the constant's definition. Left out: tests/,
bench/ and sandbox/ (their numbers are data, and "1001" is an id there as often as a code), and the SQL
texts of database/DatabaseCfgTable.inc, which are the built-in content of Database.ini, a file the
seller's installation may override text by text, and the records' declared defaults;
tests/database/StateCodes_test.cpp holds both to the enumerations. Exits 1 when it reports any.
"""
import os
import re
import sys

FIELD = r"\b(?:UploadStatus|ImgStatus|VideoStatus)\b"
STATE = re.compile(FIELD + r"\s*(?:==|!=|=)\s*-?\d|\b\d+\s*(?:==|!=)\s*[\w.>\-]*" + FIELD)
UNKNOWN_CODE = re.compile(r'"1001"')
# A record's field declared with its default (database/GoodsRecords.h: 0, no state yet, or the state of a
# new row) is no use of a state: tests/database/StateCodes_test.cpp holds the defaults to the enumerations.
FIELD_DEFAULT = re.compile(r"\bint32_t\s+" + FIELD + r"\s*=\s*-?\d+\s*;")
ENDINGS = (".cpp", ".h", ".inc")
SKIPPED_FOLDERS = {"tests", "bench", "sandbox", "build", ".git"}
SKIPPED_FILES = {"database/DatabaseCfgTable.inc"}
CODE_DEFINITION = "Network/ZopJsonConverter.cpp"


# A comment, or a string literal (kept, so that "//" inside one starts no comment).
COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def blank_comments(text):
    """The text with its comments blanked, line breaks kept."""
    return COMMENT_OR_STRING.sub(
        lambda m: m.group(0) if m.group(0).startswith('"') else re.sub(r"[^\n]", " ", m.group(0)), text)


def findings(text, code_allowed):
    """(line number, what) of every bare state or unknown-answer code in the text."""
    found = []
    for number, line in enumerate(blank_comments(text).split("\n"), 1):
        if STATE.search(FIELD_DEFAULT.sub("", line)):
            found.append((number, "a state code written as a number: use its enumeration"))
        if not code_allowed and UNKNOWN_CODE.search(line):
            found.append((number, '"1001" written out: use ZopJsonConverter::kUnknownCode'))
    return found


def program_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith("build")]
        for name in sorted(files):
            if name.endswith(ENDINGS):
                path = os.path.normpath(os.path.join(relative, name))
                if path not in SKIPPED_FILES:
                    yield path


def check_tree(root):
    reported = 0
    count = 0
    for path in program_files(root):
        count += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, what in findings(text, path == CODE_DEFINITION):
            print(f"{path}:{number}: {what}")
            reported += 1
    if count == 0:
        print(f"no source files under {root}")
        return 1
    if reported:
        return 1
    print(f"State codes named: {count} files, no bare UploadStatus, ImgStatus or VideoStatus, no bare \"1001\"")
    return 0


def self_test(paths):
    wrong = 0
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        expected = {n for n, line in enumerate(text.split("\n"), 1) if line.rstrip().endswith("// refused")}
        got = {n for n, _ in findings(text, False)}
        for n in sorted(expected - got):
            print(f"{path}:{n}: must be reported, was not")
            wrong += 1
        for n in sorted(got - expected):
            print(f"{path}:{n}: reported, must not be")
            wrong += 1
        if not expected:
            print(f"{path}: marks no line refused")
            wrong += 1
    if wrong:
        return 1
    print("The state-code check judged its fixtures right")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "--self-test":
        return self_test(argv[1:])
    if len(argv) == 1:
        return check_tree(argv[0])
    print(__doc__.strip().split("\n\n")[2], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
