#!/usr/bin/env python3
"""Checks that every C++ file of the tree is named in the CMakeLists.txt of its folder or of a
folder above it: the source lists are explicit, and a file left out of them would silently not
be built (a test program without its new test, say)."""
import os
import re
import subprocess
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
os.chdir(root)
try:
    files = subprocess.check_output(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "*.cpp", "*.h"],
        text=True, stderr=subprocess.DEVNULL).split()
except (OSError, subprocess.CalledProcessError):
    files = [os.path.relpath(os.path.join(d, f)) for d, _, fs in os.walk(".") for f in fs
             if f.endswith((".cpp", ".h")) and not d.startswith("./build")]

lists = {}
missing = []
for path in files:
    if path.startswith("tests/fuzz/corpus/") or not os.path.isfile(path):
        continue
    folder = os.path.dirname(path)
    while True:
        cmake = os.path.join(folder, "CMakeLists.txt")
        if os.path.isfile(cmake):
            text = lists.setdefault(cmake, open(cmake, encoding="utf-8").read())
            name = os.path.relpath(path, folder or ".")
            stem = os.path.splitext(name)[0]
            # A file is named with its extension, or by its stem in a list of test programs.
            if not re.search(r"(?<![\w/.])(%s|%s)(?![\w.])" % (re.escape(name), re.escape(stem)), text):
                missing.append("%s (not in %s)" % (path, cmake))
            break
        if not folder:
            missing.append("%s (no CMakeLists.txt above it)" % path)
            break
        folder = os.path.dirname(folder)

for line in missing:
    print("sources-check: " + line)
sys.exit(1 if missing else 0)
