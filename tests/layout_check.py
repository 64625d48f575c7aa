"""HACKING.md's layout table against the tree: a newcomer finds each folder there.

  layout_check.py SOURCE_DIR

Every top-level folder and every folder that holds C++ needs a row of its
own (a top-level folder is also covered by a row for a folder inside it), and
every row must name a folder that is there.
"""
import os
import re
import subprocess
import sys

SOURCES = (".cpp", ".h", ".c")
SKIPPED = ("build", ".", "node_modules")


def tracked_files(root):
    """The files git tracks, or in a tree without git (a source tarball) every file but build trees'."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True).stdout
        if out:
            return out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(SKIPPED)]
        files += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return files


def table_folders(hacking):
    """The folders the layout table's rows name, without their trailing slash."""
    with open(hacking, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## The layout", 1)[1].split("\n## ", 1)[0]
    return {m.group(1).rstrip("/") for m in re.finditer(r"^\| `([^`]+)` \|", section, re.MULTILINE)}


def problems(root):
    files = [f for f in tracked_files(root) if not f.startswith(("page/node_modules/", "build"))]
    folders = {os.path.dirname(f) for f in files if os.path.dirname(f)}
    every_folder = set()
    for folder in folders:
        parts = folder.split("/")
        every_folder.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    rows = table_folders(os.path.join(root, "HACKING.md"))
    out = []
    for folder in sorted({os.path.dirname(f) for f in files if f.endswith(SOURCES) and os.path.dirname(f)}):
        if folder not in rows:
            out.append(f"{folder}/ holds C++ but HACKING.md's layout table has no row for it")
    for top in sorted({f.split("/")[0] for f in folders if not f.startswith(".")}):
        if not any(row == top or row.startswith(top + "/") for row in rows):
            out.append(f"{top}/ has no row in HACKING.md's layout table")
    for row in sorted(rows):
        if row not in every_folder:
            out.append(f"HACKING.md's layout table names {row}/, which is not in the tree")
    return out


if __name__ == "__main__":
    found = problems(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for line in found:
        print(line)
    sys.exit(1 if found else 0)
