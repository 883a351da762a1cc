#!/usr/bin/env python3
"""Records which third-party code of a Qt build each object file holds.

    qt_attributions.py QTBASE_SOURCE BUILD_DIR OUT_DIR

Reads the qt_attribution.json files of the source tree and `ninja -t deps` of the finished
build (every file each object was compiled from, headers and #included sources too), and
writes to OUT_DIR:
  objects.tsv              member name of an object (as the static libraries hold it) and the
                           id of an attribution whose files went into it, one pair a line
  <id>/attribution.json    the attribution's fields
  <id>/<licence file>...   its licence texts
A notices file then names only the attributions whose objects a program actually linked.
"""
import json
import os
import shutil
import subprocess
import sys


def read_attributions(source):
    found = []
    for folder, dirs, files in os.walk(os.path.join(source, "src")):
        dirs[:] = [d for d in dirs if d not in ("tests", "examples")]
        if "qt_attribution.json" not in files:
            continue
        with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
            # Qt writes line breaks inside strings, which strict JSON refuses.
            data = json.loads(f.read(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            found.append((folder, entry))
    return found


def covered_paths(folder, entry):
    """The files or folders (absolute) an attribution speaks for."""
    if entry.get("Files"):
        return [os.path.normpath(os.path.join(folder, name)) for name in entry["Files"].split()]
    if entry.get("Path"):
        return [os.path.normpath(os.path.join(folder, entry["Path"]))]
    return [os.path.normpath(folder)]


def object_sources(build):
    """{member name: [files]} from ninja's record of each object's inputs."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                             text=True).stdout
    sources, current = {}, None
    for line in listing.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target = line.split(":")[0]
            current = sources.setdefault(os.path.basename(target), []) if target.endswith(".obj") else None
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return sources


def main():
    source, build, out = (os.path.abspath(argument) for argument in sys.argv[1:4])
    attributions = read_attributions(source)
    os.makedirs(out, exist_ok=True)
    covering = []
    for folder, entry in attributions:
        ident = entry["Id"]
        target = os.path.join(out, ident)
        os.makedirs(target, exist_ok=True)
        licence_files = []
        names = entry.get("LicenseFiles") or entry.get("LicenseFile", "")
        for name in names.split() if isinstance(names, str) else names:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                shutil.copyfile(path, os.path.join(target, os.path.basename(name)))
                licence_files.append(os.path.basename(name))
        kept = {key: entry[key] for key in ("Id", "Name", "Version", "License", "LicenseId", "Copyright",
                                            "Homepage", "QtUsage") if key in entry}
        kept["LicenseFiles"] = licence_files
        with open(os.path.join(target, "attribution.json"), "w", encoding="utf-8") as f:
            json.dump(kept, f, ensure_ascii=False, indent=2)
        for path in covered_paths(folder, entry):
            covering.append((path, ident))
    pairs = set()
    for member, files in object_sources(build).items():
        for file in files:
            for path, ident in covering:
                if file == path or file.startswith(path + os.sep):
                    pairs.add((member, ident))
    with open(os.path.join(out, "objects.tsv"), "w", encoding="utf-8") as f:
        for member, ident in sorted(pairs):
            f.write(f"{member}\t{ident}\n")


if __name__ == "__main__":
    main()
