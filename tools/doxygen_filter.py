#!/usr/bin/env python3
"""Doxygen's input filter for the public headers: their comments become documentation as they stand.

Usage (by Doxygen, as INPUT_FILTER): doxygen_filter.py HEADER   writes the filtered header to standard output.

The headers document each declaration with a plain // comment above it (or beside a member), which Doxygen reads
only as ///. The filter rewrites, at namespace and class level, a comment line to ///, a comment after a member or
enumerator to ///<, and the comment that opens the file to the file's own text (@file). Comments inside function bodies and
initialisers stay plain, so they never reach the reference. Lines keep their numbers, so Doxygen's line numbers and
warnings point at the header itself.
"""
import re
import sys

SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b|^\s*extern\s+\"C\"")


def split_comment(line):
    """The line's code and its // comment (None without one), strings and character literals respected."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < len(line) and line[i + 1].isalnum():
                pass
            else:
                quote = c
        elif line.startswith("//", i):
            return line[:i], line[i + 2:]
        i += 1
    return line, None


def escape(comment):
    """The comment with Doxygen's command characters outside `code spans` escaped: in a plain comment a backslash
    or @ is text (a pattern's \\d, an address), never a command."""
    parts = comment.split("`")
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r"([\\@])", r"\\\1", parts[i])
    return "`".join(parts)


def code_only(code):
    """The code with its string and character literals emptied, for counting braces."""
    return re.sub(r"\"(\\.|[^\"\\])*\"|'(\\.|[^'\\])'", '""', code)


def filter_lines(lines):
    out = []
    scopes = []  # for each open brace: True when it opens a namespace, class or enum, False for a body
    statement = ""  # the code since the last ; { or } at this level
    at_top = True
    for line in lines:
        text = line.rstrip("\n")
        code, comment = split_comment(text)
        stripped = code.strip()
        in_body = not all(scopes)
        if at_top:
            if comment is not None and not stripped:
                # @file ends the first line: on a line of its own it would cost the header a line number.
                out.append("///" + escape(comment) + (" @file" if not out else "") + "\n")
                continue
            at_top = False
        if comment is not None and not in_body and not stripped.startswith("#"):
            if not stripped:
                text = code + "///" + escape(comment)
            elif stripped.endswith((";", ",")) or re.fullmatch(r"\w+(\s*=\s*[^{};]+)?", stripped):
                text = code + "///<" + escape(comment)
        out.append(text + "\n")
        if stripped.startswith("#"):
            continue
        for c in code_only(code):
            if c == "{":
                scopes.append(not in_body and bool(SCOPE.search(statement)) and "=" not in statement.split("{")[0]
                              and "(" not in statement)
                in_body = not all(scopes)
                statement = ""
            elif c == "}":
                if scopes:
                    scopes.pop()
                in_body = not all(scopes)
                statement = ""
            elif c == ";":
                statement = ""
            else:
                statement += c
        statement += " "
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write("".join(filter_lines(f.readlines())))


if __name__ == "__main__":
    main()
