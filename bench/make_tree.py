#!/usr/bin/env python3
"""Builds a seeded test tree for the walk benchmark.

The tree mixes what a real disk holds: short 8.3 names, lower- and mixed-case
names, long names with spaces and several dots, dot folders (as version
control and tools leave them), and a few folders of several thousand entries.
Folder names stay short, so that a directory record for every folder fits in
the list area.  The same seed and sizes give the same tree.

With --extra-folders K, K more folders are added once the files are placed,
empty and drawn as the others are: the same seed and sizes then give the same
tree with K empty folders more (the pass-1 benchmark compares a tree against
the list collected from its smaller twin this way).

usage: make_tree.py DIR --files N --folders M [--big 6000,4000] [--seed S]
                    [--extra-folders K]
"""

import argparse
import os
import random
import string
import sys

UPPER = string.ascii_uppercase + string.digits
EXTENSIONS = ["TXT", "DOC", "C", "H", "EXE", "BAK", "DAT", "INI", "LOG", "PAS"]
LONG_WORDS = ["report", "Final", "draft", "notes", "Budget", "photo", "copy", "of",
              "meeting", "summary", "v2", "backup", "Old", "new", "2023", "scan"]
LONG_EXTENSIONS = [".docx", ".jpeg", ".tar.gz", ".html", ".markdown", ".xlsx", ""]
DOT_FOLDERS = [".git", ".cache", ".config", ".svn", ".idea", ".local"]


def short_name(rng, size):
    return "".join(rng.choice(UPPER) for _ in range(size))


def file_name(rng):
    """One host file name: 8.3 upper case, lower or mixed case, or long."""
    kind = rng.random()
    if kind < 0.5:
        return short_name(rng, rng.randint(1, 8)) + "." + rng.choice(EXTENSIONS)
    if kind < 0.75:
        base = short_name(rng, rng.randint(1, 8)).lower()
        if rng.random() < 0.5:
            base = base.capitalize()
        ext = rng.choice(EXTENSIONS).lower()
        return base if rng.random() < 0.15 else base + "." + ext
    words = rng.sample(LONG_WORDS, rng.randint(2, 4))
    return " ".join(words) + rng.choice(LONG_EXTENSIONS)


def folder_name(rng):
    """A short folder name; now and then a mixed-case or long one."""
    kind = rng.random()
    if kind < 0.85:
        return short_name(rng, rng.randint(1, 3))
    if kind < 0.95:
        return short_name(rng, rng.randint(2, 5)).capitalize()
    return rng.choice(LONG_WORDS).capitalize() + " " + rng.choice(LONG_WORDS)


def unique(rng, make, taken):
    """A name from `make` that no entry of the folder has, in any case."""
    while True:
        name = make(rng)
        if name.lower() not in taken:
            taken.add(name.lower())
            return name


def add_folders(rng, root, tree, taken, folders):
    """Folders until the tree holds `folders`: each one under a random
    earlier folder no deeper than 3."""
    while len(tree) < folders:
        parent, depth = rng.choice(tree)
        if depth >= 3:
            continue
        if rng.random() < 0.02:
            name = unique(rng, lambda r: r.choice(DOT_FOLDERS), taken[parent])
        else:
            name = unique(rng, folder_name, taken[parent])
        path = os.path.join(parent, name)
        os.mkdir(os.path.join(root, path))
        tree.append((path, depth + 1))
        taken[path] = set()


def build(root, files, folders, big, seed, extra_folders=0):
    rng = random.Random(seed)
    os.makedirs(root)
    tree = [("", 0)]            # (relative path, depth)
    taken = {"": set()}         # lower-case names used in each folder
    add_folders(rng, root, tree, taken, folders)
    # Files: the big folders first, the rest spread at random.
    placed = 0
    for size, (path, _) in zip(big, rng.sample(tree[1:], len(big))):
        for _ in range(size):
            make_file(root, path, unique(rng, file_name, taken[path]))
        placed += size
    for _ in range(files - placed):
        path, _ = rng.choice(tree)
        make_file(root, path, unique(rng, file_name, taken[path]))
    # Extra folders come last, so that everything above is the same tree
    # as without them.
    add_folders(rng, root, tree, taken, folders + extra_folders)


def make_file(root, folder, name):
    with open(os.path.join(root, folder, name), "wb"):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--folders", type=int, required=True)
    parser.add_argument("--big", default="", help="sizes of the big folders, comma-separated")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--extra-folders", type=int, default=0,
                        help="empty folders added after the files")
    args = parser.parse_args()
    big = [int(n) for n in args.big.split(",") if n]
    if sum(big) > args.files or len(big) >= args.folders:
        sys.exit("make_tree.py: the big folders do not fit the sizes given")
    if os.path.exists(args.dir):
        sys.exit("make_tree.py: %s exists already" % args.dir)
    if args.extra_folders < 0:
        sys.exit("make_tree.py: --extra-folders must not be negative")
    build(args.dir, args.files, args.folders, big, args.seed, args.extra_folders)


if __name__ == "__main__":
    main()
