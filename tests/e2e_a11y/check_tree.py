#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads the accessibility tree of a running program as a screen reader does and finds what a
screen reader would read wrongly: a control without a name, and a thing in the tree that is not
on show (a closed window, a hidden control, a closed dock).

    check_tree.py APP_NAME TREE_FILE

Writes the tree, one line an object (indented, role, name, V when visible and S when showing),
to TREE_FILE and prints one line a fault. Exits 0 when there is none, 1 when there are faults,
2 when no such application is on the bus.

Two kinds of hidden objects are how every toolkit does it and are not faults: the items of a
closed menu, and the items of a list or table scrolled out of view. Hidden scroll bars of a
scroll area are Qt's own and are passed over as well.
"""
import sys

import pyatspi

# The roles a person acts on or reads: each needs a name.
CONTROLS = {
    "push button", "toggle button", "check box", "radio button", "combo box", "spin button", "text",
    "entry", "password text", "list", "list item", "table", "table cell", "tree", "tree item",
    "tree table", "slider", "page tab", "page tab list", "progress bar", "menu item", "check menu item",
    "radio menu item", "label", "status bar", "menu bar", "tool bar", "link", "dial", "unknown",
    "dialog", "frame", "window",
}
# Parents whose children may be hidden by the nature of the control.
HIDES_CHILDREN = {"menu item", "menu", "popup menu", "list", "table", "tree", "tree table"}


def states(node):
    state = node.getState()
    return state.contains(pyatspi.STATE_VISIBLE), state.contains(pyatspi.STATE_SHOWING)


def only_scroll_bars(node):
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        return bool(children) and all(c is not None and c.getRoleName() == "scroll bar" for c in children)
    except Exception:
        return False


def walk(node, parent, path, depth, tree, faults):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = (node.name or "").strip()
        visible, showing = states(node)
    except Exception as error:  # an object that went away while it was read
        tree.append("  " * depth + f"(gone: {error})")
        return
    tree.append("  " * depth + f"{role}\t{name}\t{'V' if visible else ''}{'S' if showing else ''}")
    here = f"{path} > {role} '{name}'" if path else f"{role} '{name}'"
    parent_role, parent_shown = parent
    hidden_by_nature = parent_role in HIDES_CHILDREN or role == "scroll bar" or (role == "filler" and only_scroll_bars(node))
    if parent_shown and not visible and not hidden_by_nature:
        faults.append(f"not on show, yet in the tree: {here}")
        return
    if role in CONTROLS and not name and role != "scroll bar":
        faults.append(f"no name: {here}")
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 3000)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, (role, parent_shown and visible), here, depth + 1, tree, faults)


def main():
    want, tree_file = sys.argv[1].lower(), sys.argv[2]
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or want not in (app.name or "").lower():
            continue
        tree, faults = [], []
        walk(app, ("application", True), "", 0, tree, faults)
        with open(tree_file, "w", encoding="utf-8") as out:
            out.write("\n".join(tree) + "\n")
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
