#!/usr/bin/env python3
"""Checks the layering of the project's folders.

Every `#include "..."` of the sources and every link of a target (its link libraries and added
dependencies, as the build knows them: --links names the file the build writes) is an edge from one folder
to another; each must be one that the allowed-edges table beside this script permits (see its head for the
format). Prints one line per edge it does not permit, naming the file and line, and exits with status 1
when there is one.

usage: layering.py [SOURCE_DIR] [--table FILE] [--links BUILD_DIR/layering_links.txt]
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIPPED_DIRS = {".git", "build", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Table:
    def __init__(self, path):
        self.path = path
        self.rules = {}  # folder or "dir/*" -> (allowed entries, line)
        self.test_files = []
        self.test_support = []
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                if ":" not in line:
                    raise SystemExit(f"{path}:{number}: expected '<folder>: <folders it may use>'")
                key, values = (part.strip() for part in line.split(":", 1))
                entries = values.split()
                if key == "test-files":
                    self.test_files += entries
                elif key == "test-support":
                    self.test_support += entries
                elif key in self.rules:
                    raise SystemExit(f"{path}:{number}: '{key}' has a line already")
                else:
                    self.rules[key] = (entries, number)

    def rule_for(self, folder):
        """The allowed entries of the folder's line: its own, else the longest "dir/*" above it."""
        if folder in self.rules:
            return self.rules[folder][0]
        best = None
        for key in self.rules:
            if key.endswith("/*") and folder.startswith(key[:-1]):
                if best is None or len(key) > len(best):
                    best = key
        return None if best is None else self.rules[best][0]

    def is_test_file(self, path):
        name = os.path.basename(path)
        return any(fnmatch.fnmatch(path if "/" in p else name, p) for p in self.test_files)


def matches(entry, folder):
    return folder == entry or (entry.endswith("/*") and folder.startswith(entry[:-1]))


class Project:
    def __init__(self, root):
        self.root = root
        self.folders = set()
        self.sources = []
        self.cmake_files = []
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith((".", "build")))
            rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
            if "CMakeLists.txt" in filenames and rel != ".":
                self.folders.add(rel)
                self.cmake_files.append(rel + "/CMakeLists.txt")
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    self.sources.append(name if rel == "." else rel + "/" + name)

    def folder_of(self, path):
        """The nearest folder with a CMakeLists.txt that holds the file (none for the top level)."""
        folder = os.path.dirname(path)
        while folder:
            if folder in self.folders:
                return folder
            folder = os.path.dirname(folder)
        return None


def include_edges(project):
    """(file, line, included path, folder of the file, folder of the included file) of every project include."""
    for path in project.sources:
        source_folder = project.folder_of(path)
        with open(os.path.join(project.root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1)
                candidates = [included, os.path.normpath(os.path.join(os.path.dirname(path), included))]
                for candidate in candidates:
                    candidate = candidate.replace(os.sep, "/")
                    if os.path.isfile(os.path.join(project.root, candidate)):
                        yield path, number, included, source_folder, project.folder_of(candidate)
                        break


def read_links(path):
    """target -> (folder, [dependencies]) from the file velmo_write_link_lists writes."""
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                continue
            target, folder, deps = parts
            names = []
            for dep in deps.split(";") if deps else []:
                only = re.fullmatch(r"\$<LINK_ONLY:([^>]+)>", dep)
                names.append(only.group(1) if only else dep)
            targets[target] = (None if folder == "." else folder, names)
    return targets


def first_line_naming(project, folder, name):
    """The first line of the folder's CMakeLists.txt that names `name` (1 when none does)."""
    path = os.path.join(project.root, folder, "CMakeLists.txt")
    word = re.compile(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])")
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if word.search(line.split("#", 1)[0]):
                return number
    return 1


def link_edges(project, links_file):
    """(CMakeLists.txt, line, target, dependency, folder of the target, folder of the dependency) of every
    link between two targets of the project. A target of the top level (the application's module aggregate)
    is seen through: a link to it is a link to each of its own dependencies."""
    targets = read_links(links_file)

    def resolve(dep, seen):
        if dep not in targets or dep in seen:
            return []  # a library from outside the project
        seen.add(dep)
        folder, deps = targets[dep]
        return [dep] if folder is not None else [final for d in deps for final in resolve(d, seen)]

    for target, (folder, deps) in sorted(targets.items()):
        if folder is None:
            continue
        for dep in dict.fromkeys(deps):
            for final in resolve(dep, set()):
                cmake_file = folder + "/CMakeLists.txt"
                yield cmake_file, first_line_naming(project, folder, dep), target, final, folder, targets[final][0]


def check(root, table, links_file=None):
    project = Project(root)
    problems = []

    def judge(where, what, source, target, is_test):
        if source is None or target is None or source == target:
            return
        allowed = table.rule_for(source)
        if allowed is None:
            problems.append(f"{where}: {source} has no line in {os.path.basename(table.path)} ({what})")
            return
        if any(matches(entry, target) for entry in allowed):
            return
        if is_test and any(matches(entry, target) for entry in table.test_support):
            return
        problems.append(f"{where}: {source} may not use {target} ({what})")

    for path, number, included, source, target in include_edges(project):
        judge(f"{path}:{number}", f'#include "{included}"', source, target, table.is_test_file(path))
    for cmake_file, number, target, dep, source, dep_folder in link_edges(project, links_file) if links_file else []:
        judge(f"{cmake_file}:{number}", f"{target} links {dep}", source, dep_folder, target.endswith("_tests"))
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.dirname(here))
    parser.add_argument("--table", default=os.path.join(here, "allowed_edges.txt"))
    parser.add_argument("--links", help="the targets' link lists, as the build writes them (layering_links.txt)")
    args = parser.parse_args()
    problems = check(os.path.abspath(args.root), Table(args.table), args.links)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} edge(s) the table does not allow; the layers are in {args.table}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
