#!/usr/bin/env bash
# Runs scripts/check-includes on small made-up source trees and on this checkout's src/.
#   check_includes_test.sh CHECK_INCLUDES SRC_DIR
set -uo pipefail
check_includes=$1
repository_src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME STATUS EXPECTED_OUTPUT, then the tree on stdin: one "file included-path" a line
# (a file without an include is written as "file -").
check() {
    local name=$1 want_status=$2 want_output=$3 tree="$work/$1" file included output status
    mkdir -p "$tree"
    while read -r file included; do
        mkdir -p "$(dirname "$tree/$file")"
        [[ $included == - ]] && { : >>"$tree/$file"; continue; }
        printf '#include "%s"\n' "$included" >>"$tree/$file"
    done
    output=$("$check_includes" "$tree" 2>&1)
    status=$?
    if [[ $status != "$want_status" || $output != "$want_output" ]]; then
        printf 'FAIL %s: status %s (want %s)\n--- output\n%s\n--- wanted\n%s\n' \
            "$name" "$status" "$want_status" "$output" "$want_output"
        failures=$((failures + 1))
    fi
}

check layered 0 "" <<'TREE'
net/http.h core/paths.h
account/context.h net/http.h
account/context.cpp account/context.h
servers/catalogue.cpp account/context.h
servers/ui/card.cpp servers/catalogue.h
servers/ui/card.cpp ui/widget_kit.h
ui/widget_kit.cpp core/imaging.h
app/launcher.cpp servers/ui/card.h
app/launcher.cpp ui/widget_kit.h
provision/pack/sync.cpp provision/sink.h
launch/doctor/doctor.cpp core/text.h
launch/exit_report.cpp launch/doctor/doctor.h
TREE

# Generated headers, the stand-in and unknown folders are not nodes.
check outside_folders_ignored 0 "" <<'TREE'
core/constants.h build_defaults.h
core/paths.cpp devserver/dev_server.h
net/http.cpp vendor/thing.h
TREE

check two_folder_cycle 1 "include cycle: account -> servers -> account
  account -> servers: account/context.h:1 (servers/catalogue.h)
  servers -> account: servers/catalogue.cpp:2 (account/context.h)" <<'TREE'
account/context.h servers/catalogue.h
servers/catalogue.cpp servers/catalogue.h
servers/catalogue.cpp account/context.h
TREE

check longer_cycle 1 "include cycle: net -> provision -> launch -> net
  net -> provision: net/a.cpp:1 (provision/b.h)
  provision -> launch: provision/b.cpp:1 (launch/c.h)
  launch -> net: launch/c.cpp:1 (net/a.h)" <<'TREE'
net/a.cpp provision/b.h
provision/b.cpp launch/c.h
launch/c.cpp net/a.h
core/d.cpp -
TREE

# Any sub-folder is a node: a folder and its sub-folder may not need each other.
check sub_folder_cycle 1 "include cycle: provision -> provision/pack -> provision
  provision -> provision/pack: provision/launcher_files.cpp:1 (provision/pack/record.h)
  provision/pack -> provision: provision/pack/sync.cpp:1 (provision/sink.h)" <<'TREE'
provision/launcher_files.cpp provision/pack/record.h
provision/pack/sync.cpp provision/sink.h
TREE

# Logic that includes its own screens closes a cycle through the ui/ node.
check logic_includes_its_ui 1 "include cycle: servers -> servers/ui -> servers
  servers -> servers/ui: servers/catalogue.cpp:1 (servers/ui/card.h)
  servers/ui -> servers: servers/ui/card.cpp:1 (servers/catalogue.h)" <<'TREE'
servers/catalogue.cpp servers/ui/card.h
servers/ui/card.cpp servers/catalogue.h
TREE

check app_included_from_outside 1 "outside app/, nothing may include app/:
  servers/ui/card.cpp:1 includes app/widget_kit.h
  ui/kit.h:2 includes app/theme.h" <<'TREE'
servers/ui/card.cpp app/widget_kit.h
ui/kit.h core/text.h
ui/kit.h app/theme.h
app/launcher.cpp app/theme.h
TREE

output=$("$check_includes" "$repository_src" 2>&1)
if [[ $? != 0 ]]; then
    printf 'FAIL this checkout:\n%s\n' "$output"
    failures=$((failures + 1))
fi

[[ $failures -eq 0 ]] || exit 1
echo "check-includes: all cases pass"
