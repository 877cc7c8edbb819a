#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Prints the widget tree of a running program as an assistive client reads it.

    read_widgets.py APP_NAME

One line per accessible object of the application whose name contains APP_NAME: its role,
its name and its text (for objects that have one), separated by tabs. Exits 1 when no such
application is on the accessibility bus.
"""
import sys

import pyatspi


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except (NotImplementedError, AttributeError, Exception):
        return ""


def walk(node, depth, out):
    if depth > 40 or node is None:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
    except Exception:
        return
    out.append(f"{role}\t{name}\t{text_of(node)}".replace("\n", "\\n"))
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 2000)):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:
            pass


def main():
    want = sys.argv[1].lower()
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and want in (app.name or "").lower():
            out = []
            walk(app, 0, out)
            print("\n".join(out))
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
