#!/usr/bin/env python3
"""Prints the accessibility tree of one application as a screen reader reads it over AT-SPI:
role, name and description, indented by depth. Waits for the application to appear.
Exit status 1 when it never does, 2 when an element one can act on has no name."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ACTING = {"push button", "toggle button", "check box", "radio button", "slider", "text",
          "password text", "combo box", "spin button", "link", "entry"}


def find_app(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and name in (app.get_name() or ""):
                return app
        time.sleep(0.5)
    return None


def walk(node, depth, nameless):
    role = node.get_role_name()
    name = node.get_name() or ""
    description = node.get_description() or ""
    states = node.get_state_set()
    flags = [s for s, st in (("фокус", Atspi.StateType.FOCUSED), ("вкл", Atspi.StateType.CHECKED))
             if states.contains(st)]
    line = "  " * depth + f"[{role}] {name!r}"
    if description:
        line += f" — {description}"
    if flags:
        line += " (" + ", ".join(flags) + ")"
    print(line)
    if role in ACTING and not name.strip() and states.contains(Atspi.StateType.SHOWING):
        nameless.append(line.strip())
    for i in range(min(node.get_child_count(), 200)):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, nameless)


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "quillmar"
    app = find_app(name, 30)
    if app is None:
        print(f"no application named like {name!r} on the accessibility bus", file=sys.stderr)
        return 1
    time.sleep(2)  # the first screen settles
    nameless = []
    walk(app, 0, nameless)
    if nameless:
        print("\nwithout a name:\n  " + "\n  ".join(nameless), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
