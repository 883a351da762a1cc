#!/usr/bin/env python3
"""Writes the third-party notices of one build of the launcher, from what its link used.

    make_notices.py --map LINK.map --build BUILD_DIR --licences DIR [--licences DIR...]
                    --format text|debian --out FILE

LINK.map is the linker's map of the program (-Wl,-Map): the static libraries and the members it
took from each, and the shared libraries it loaded. BUILD_DIR is the program's ninja build
folder, whose record of headers shows the header-only libraries. Each --licences DIR holds one
folder per Debian source package the build compiled (scripts/lib/debian-sources.sh's
keep_licence_texts: copyright, package, licence files; Qt also its attributions/).
A library the program links that no entry below knows fails the run: the notices can't be
silently incomplete.
"""
import argparse
import json
import os
import re
import subprocess
import sys

# Where each library's notices come from: a folder of --licences, or an installed Debian
# package's copyright file (the toolchain's runtime and zlib come from Debian's binary packages).
COMPONENTS = [
    {"name": "Qt", "archives": r"/libQt6\w+\.a$|/plugins/\w+/libq\w+\.a$", "objects": r"/objects-Release/.*\.obj$",
     "licences": "qt6-base", "licence": "LGPL-3.0-only",
     "why": "Qt Core, Gui and Widgets with the Windows platform plug-in, its style and image readers, "
            "linked statically."},
    {"name": "libcurl", "archives": r"/libcurl(-d)?\.a$", "licences": "curl", "licence": "curl",
     "why": "HTTP(S) transfers, built from Debian's source package with HTTP only, linked statically."},
    {"name": "libarchive", "archives": r"/libarchive\.a$", "licences": "libarchive", "licence": "BSD-2-Clause",
     "why": "ZIP and tar.gz reading, built from Debian's source package, linked statically."},
    {"name": "OpenSSL (libcrypto)", "archives": r"/libcrypto\.a$", "licences": "openssl", "licence": "Apache-2.0",
     "why": "SHA-1, SHA-256, secure random and Base64, linked statically."},
    {"name": "zlib", "archives": r"^/usr/x86_64-w64-mingw32/lib/libz\.a$", "package": "libz-mingw-w64-dev", "licence": "Zlib",
     "why": "Deflate for libcurl and libarchive, linked statically."},
    # Its start-up code, C helpers, POSIX threads, and the import libraries of Windows' DLLs.
    {"name": "MinGW-w64 runtime", "archives": r"^/usr/x86_64-w64-mingw32/lib/(?!libz\.a$)[^/]+\.a$",
     "objects": r"^/usr/x86_64-w64-mingw32/lib/crt\w*\.o$",
     "package": "mingw-w64-x86-64-dev", "licence": "ZPL-2.1 and MIT and others (see below)",
     "why": "The start-up code, C99 helpers and POSIX threads of MinGW-w64, linked statically."},
    {"name": "GCC runtime (libstdc++, libgcc)", "archives": r"/gcc/x86_64-w64-mingw32/[^/]+/lib(stdc\+\+|gcc|gcc_eh|supc\+\+)\.a$",
     "objects": r"/gcc/x86_64-w64-mingw32/[^/]+/crt(begin|end)\.o$",
     "package": "g++-mingw-w64-x86-64-posix", "licence": "GPL-3.0-or-later WITH GCC-exception-3.1",
     "why": "C++ standard library and compiler support, linked statically; the GCC Runtime Library "
            "Exception lets a program so compiled be shipped under its own terms."},
    # The Linux build's own start-up code and compiler support, from the system's toolchain.
    {"name": "GCC runtime (libgcc, libstdc++)", "archives": r"^/usr/lib/gcc/x86_64-linux-gnu/\d+/lib(gcc|gcc_eh|stdc\+\+|stdc\+\+_nonshared|supc\+\+)\.a$",
     "objects": r"^/usr/lib/gcc/x86_64-linux-gnu/\d+/crt\w*\.o$", "package": "libgcc-12-dev",
     "licence": "GPL-3.0-or-later WITH GCC-exception-3.1",
     "why": "Compiler support and start-up code, linked statically; the GCC Runtime Library Exception "
            "lets a program so compiled be shipped under its own terms."},
    {"name": "GNU C Library start-up code", "archives": r"^/usr/lib/x86_64-linux-gnu/lib\w+_nonshared\.a$",
     "objects": r"^/usr/lib/x86_64-linux-gnu/(S?crt1|crti|crtn)\.o$", "package": "libc6-dev",
     "licence": "LGPL-2.1-or-later",
     "why": "The C library's start-up files and the parts of it every program links statically."},
    {"name": "JSON for Modern C++", "header": "nlohmann/json.hpp", "package": "nlohmann-json3-dev",
     "licence": "MIT", "why": "Header-only JSON library, compiled into the program."},
]
def linked_archives(map_path):
    """{archive basename: {member names}}, [object paths] and [shared library paths] from a GNU
    ld map."""
    archives, objects, shared = {}, [], []
    member = re.compile(r"^(\S+\.a)\((.+?)\)")
    loaded = re.compile(r"^LOAD (\S+)")
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            found = member.match(line)
            if found:
                archives.setdefault(os.path.normpath(found.group(1)), set()).add(found.group(2))
                continue
            found = loaded.match(line)
            if found:
                path = found.group(1)
                if ".so" in os.path.basename(path):
                    shared.append(path)
                elif path.endswith((".o", ".obj")):
                    objects.append(os.path.normpath(path))
    return archives, objects, shared


def headers_used(build):
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                             text=True).stdout
    return {line.strip() for line in listing.splitlines() if line.startswith(" ")}


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${source:Package} ${Version}", package], check=True,
                          capture_output=True, text=True).stdout.strip()


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def find_licences(dirs, name):
    for folder in dirs:
        if os.path.isdir(os.path.join(folder, name)):
            return os.path.join(folder, name)
    sys.exit(f"make_notices: no licence texts of {name} in {', '.join(dirs)}")


def qt_attributions(folder, archives, objects):
    """The attributions of Qt's third-party code whose objects the program linked."""
    table = os.path.join(folder, "attributions", "objects.tsv")
    members = set().union(*(m for a, m in archives.items() if re.search(COMPONENTS[0]["archives"], a)))
    members |= {os.path.basename(o) for o in objects if "/objects-Release/" in o}
    ids = set()
    with open(table, encoding="utf-8") as f:
        for line in f:
            member, ident = line.rstrip("\n").split("\t")
            if member in members:
                ids.add(ident)
    found = []
    for ident in sorted(ids):
        base = os.path.join(folder, "attributions", ident)
        with open(os.path.join(base, "attribution.json"), encoding="utf-8") as f:
            entry = json.load(f)
        entry["texts"] = [read(os.path.join(base, name)) for name in entry.get("LicenseFiles", [])]
        found.append(entry)
    return found


def gather(args):
    archives, objects, shared = linked_archives(args.map)
    headers = headers_used(args.build)
    known, used = set(), []
    for component in COMPONENTS:
        if "header" in component:
            if not any(h.endswith("/" + component["header"]) for h in headers):
                continue
        else:
            names = [a for a in archives if re.search(component["archives"], a)]
            names += [o for o in objects if "objects" in component and re.search(component["objects"], o)]
            if not names:
                continue
            known.update(names)
        entry = dict(component)
        if "licences" in component:
            folder = find_licences(args.licences, component["licences"])
            source, version = read(os.path.join(folder, "package")).split()
            entry["version"] = f"{source} {version}"
            entry["copyright"] = read(os.path.join(folder, "copyright"))
            entry["texts"] = [(name, read(os.path.join(folder, name))) for name in sorted(os.listdir(folder))
                              if name not in ("copyright", "package") and os.path.isfile(os.path.join(folder, name))]
            if component["licences"] == "qt6-base":
                entry["attributions"] = qt_attributions(folder, archives, objects)
        else:
            entry["version"] = package_version(component["package"])
            entry["copyright"] = read(f"/usr/share/doc/{component['package']}/copyright")
            entry["texts"] = []
        used.append(entry)
    # Whatever the link took from outside the build (paths relative to it are the program's own)
    # and no entry names fails the run.
    unknown = sorted(p for p in list(archives) + objects if p not in known and os.path.isabs(p))
    if unknown:
        sys.exit("make_notices: linked without a notices entry: " + ", ".join(unknown))
    return used, shared


def system_packages(shared):
    packages = set()
    for path in shared:
        owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True).stdout
        if owner:
            packages.add(owner.split(":")[0])
    return sorted(packages)


RELINK = """Qt is used under the GNU Lesser General Public License version 3. It is linked statically
into quillmar-launcher.exe. To run the launcher with a modified Qt you may relink it: on request
Quillmar provides the launcher's object files (or its sources) with the build scripts that link
them against Qt (scripts/build-windows and scripts/windows-qt, which builds Qt from Debian's
qt6-base source package), for at least three years from this release. Qt's own sources are
those of Debian's source package named below."""


def text_notices(used, shared):
    out = ["Quillmar Launcher: third-party notices", "",
           "The launcher contains the libraries below. Each is listed with the version it was built",
           "from, why it is in the program, its licence and the licence texts and copyright notices",
           "of its Debian package.", ""]
    for entry in used:
        out.append(f"  {entry['name']}: {entry['version']}, {entry['licence']}")
    if shared:
        out += ["", "Linked from the system (their own packages carry their notices): " +
                ", ".join(system_packages(shared))]
    for entry in used:
        out += ["", "=" * 78, f"{entry['name']} ({entry['version']})", f"Licence: {entry['licence']}",
                entry["why"], "=" * 78]
        if entry["name"] == "Qt":
            out += ["", RELINK]
            for attribution in entry.get("attributions", []):
                out += ["", "-" * 78, f"Qt's third-party code: {attribution['Name']}"
                        + (f" {attribution['Version']}" if attribution.get("Version") else ""),
                        f"Licence: {attribution.get('License', '')}",
                        f"Copyright: {attribution.get('Copyright', '')}", ""]
                out += attribution["texts"]
        for name, text in entry["texts"]:
            out += ["", f"--- {name}", text]
        out += ["", "--- The Debian copyright file of the package", entry["copyright"]]
    return "\n".join(out).rstrip() + "\n"


def dep5_stanzas(text):
    """The paragraphs of a machine-readable copyright file, as {field: value} (continuations kept)."""
    stanzas = []
    for block in re.split(r"\n\s*\n", text):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line[1:]
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            stanzas.append(fields)
    return stanzas


def debian_copyright(used):
    """The package's machine-readable copyright file: the launcher, then what it embeds, each
    under the folder of the source package it was built from."""
    def field(text):
        lines = text.strip("\n").splitlines() or [""]
        return "\n".join(" " + (line.rstrip() if line.strip() else ".") for line in lines)

    out = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
           "Upstream-Name: Quillmar Launcher",
           "Upstream-Contact: Quillmar <launcher@quillmar.net>",
           "Comment: The program embeds static builds of the libraries below, made from Debian's",
           " source packages at the versions named; Qt, OpenSSL and zlib are linked from the system's",
           " packages instead. libcurl and libarchive are embedded rather than Debian's shared",
           " libraries because those bring Kerberos, LDAP, SSH, RTMP, GnuTLS and xml2 into every",
           " start of the launcher, which uses only HTTP(S), ZIP and tar.gz.",
           "",
           "Files: *",
           "Copyright: Quillmar",
           "License: LicenseRef-Quillmar"]
    licences = {"LicenseRef-Quillmar": "The launcher's own code and pictures. Copyright Quillmar."}
    for entry in used:
        stanzas = dep5_stanzas(entry["copyright"])
        main_files = next((s for s in stanzas if s.get("Files", "").split()[:1] == ["*"]), {})
        ident = main_files.get("License", entry["licence"]).split("\n")[0].strip()
        source, version = entry["version"].split()
        upstream = re.sub(r"^\d+:", "", version).split("-")[0].split("+")[0]
        out += ["", f"Files: {source}-{upstream}/*",
                "Copyright:" + field(main_files.get("Copyright", "see Debian's " + source)),
                f"License: {ident}",
                "Comment:" + field(f"{entry['name']} {version}: {entry['why']}")]
        if ident in licences:
            continue
        texts = [text for _, text in entry["texts"]]
        if not texts:
            paragraph = next((s for s in stanzas if "License" in s and "Files" not in s
                              and s["License"].split("\n")[0].strip() == ident), None)
            inline = main_files.get("License", "").split("\n", 1)
            texts = [paragraph["License"].split("\n", 1)[1] if paragraph and "\n" in paragraph["License"]
                     else inline[1] if len(inline) > 1 else entry["copyright"]]
        licences[ident] = "\n".join(texts)
    for ident, text in licences.items():
        out += ["", f"License: {ident}", field(text)]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--licences", action="append", default=[])
    parser.add_argument("--format", choices=("text", "debian"), default="text")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    used, shared = gather(args)
    text = text_notices(used, shared) if args.format == "text" else debian_copyright(used)
    with open(args.out, "w", encoding="utf-8", newline="\r\n" if args.format == "text" and not shared else "\n") as f:
        f.write(text)
    for entry in used:
        print(f"{entry['name']}: {entry['version']} ({entry['licence']})")


if __name__ == "__main__":
    main()
