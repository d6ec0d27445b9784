#!/usr/bin/env python3
"""junit-read.py FILE: reads a JUnit XML file with Python's own XML parser, as a CI's JUnit reader would,
and prints each element in document order for the tests to compare: its tag, then each attribute as
NAME=VALUE, tab-separated; the text of <system-out> follows as lines of its own, each after a "|".
Ends with 1 and the parser's message when the file is not well-formed XML."""
import sys
import xml.etree.ElementTree as ElementTree

try:
    root = ElementTree.parse(sys.argv[1]).getroot()
except (ElementTree.ParseError, OSError) as error:
    print(f"junit-read: {error}", file=sys.stderr)
    sys.exit(1)

out = sys.stdout.buffer
for element in root.iter():
    fields = [element.tag] + [f"{name}={value}" for name, value in element.attrib.items()]
    out.write(("\t".join(fields) + "\n").encode("utf-8"))
    if element.tag == "system-out":
        # Only LF ends a line: the log's lines may hold other separators Python would split at.
        lines = (element.text or "").split("\n")
        if lines[-1] == "":
            lines.pop()
        for line in lines:
            out.write(("|" + line + "\n").encode("utf-8"))
