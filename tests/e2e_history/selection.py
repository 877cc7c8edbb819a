#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Prints, for every text object of a running program that has a selection, the window it is
in, the selected text and the whole line it is on, separated by tabs.

    selection.py APP_NAME
"""
import sys

import pyatspi


def walk(node, window, depth, out):
    if depth > 40 or node is None:
        return
    try:
        if node.getRoleName() in ("frame", "dialog", "window"):
            window = node.name or ""
        text = node.queryText()
        if text.getNSelections() > 0:
            start, end = text.getSelection(0)
            if end > start:
                line = text.getTextAtOffset(start, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
                out.append(f"{window}\t{text.getText(start, end)}\t{line.rstrip()}")
    except Exception:
        pass
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 2000)):
        try:
            walk(node.getChildAtIndex(i), window, depth + 1, out)
        except Exception:
            pass


def main():
    want = sys.argv[1].lower()
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and want in (app.name or "").lower():
            out = []
            walk(app, "", 0, out)
            print("\n".join(out))
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
