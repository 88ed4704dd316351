#!/usr/bin/python3
"""What a screen reader sees of the running game, read through AT-SPI.

  a11y.py tree TITLE          prints the tree of the game's window named TITLE
  a11y.py check TITLE TABLE   compares that tree with the table in the file
                              TABLE; prints the differences and exits 1
  a11y.py events SECONDS      prints "ready", then for SECONDS a line for
                              each event a screen reader follows:
                              "checked NAME 1" or "checked NAME 0" for each
                              change of the checked state of a button of the
                              board, "focus ROLE | NAME" for each object that
                              gains the focus ("| not in the tree" added when
                              its parent does not list it; "focus gone" for
                              one gone before it could be read)

A table has one line per object in the order of the tree, two spaces of
indent per level below the window:
    ROLE | NAME [| DESCRIPTION [| STATES]]
Fields are compared without the blanks around them; DESCRIPTION "*" (or
none) matches any; STATES is a comma list of states the object
has, "-state" for one it must not have. A line "absent NAME" says that no
object of the game's whole tree has that name. Roles are named as
at-spi2-core 2.46 names them (newer ones say "button" for "push button").
"""
import sys
import time

import pyatspi
from gi.repository import GLib

GAME = "Quorvel"
# Role names that at-spi2-core changed, by their older name.
ROLES = {"button": "push button"}


def game():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == GAME:
                return app
        time.sleep(0.1)
    sys.exit("no application %r on the accessibility bus" % GAME)


def window(title):
    app = game()
    for _ in range(100):
        for w in app:
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        time.sleep(0.1)
    names = [w.name for w in app if w is not None]
    sys.exit("no window %r of the game; its windows: %r" % (title, names))


def role(obj):
    name = obj.getRoleName()
    return ROLES.get(name, name)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def walk(obj, depth=0):
    yield depth, obj
    for child in obj:
        if child is not None:
            yield from walk(child, depth + 1)


def line(depth, obj):
    return "%s%s | %s | %s" % ("  " * depth, role(obj), obj.name, obj.description)


def check(title, table):
    root = window(title)
    seen = list(walk(root))
    wanted = []
    absent = []
    for raw in open(table, encoding="utf-8"):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        if raw.startswith("absent "):
            absent.append(raw[len("absent "):].strip())
            continue
        depth = (len(raw) - len(raw.lstrip(" "))) // 2
        fields = [f.strip() for f in raw.strip().split("|")]
        wanted.append((depth, fields))
    problems = []
    for i in range(max(len(seen), len(wanted))):
        if i >= len(seen):
            problems.append("missing: " + "  " * wanted[i][0] + " | ".join(wanted[i][1]))
            continue
        depth, obj = seen[i]
        if i >= len(wanted):
            problems.append("more: %s" % line(depth, obj))
            continue
        want_depth, fields = wanted[i]
        want_role, name = fields[0], fields[1] if len(fields) > 1 else ""
        desc = fields[2] if len(fields) > 2 else "*"
        must = [s for s in (fields[3].split(",") if len(fields) > 3 else []) if s]
        have = states(obj)
        # Fields are compared without the blanks around them.
        bad = (depth != want_depth or role(obj) != want_role or obj.name.strip() != name
               or (desc != "*" and obj.description.strip() != desc)
               or any((s[1:] in have) if s.startswith("-") else (s not in have) for s in must))
        if bad:
            problems.append("line %d: want %s%s, have %s [%s]" % (
                i + 1, "  " * want_depth, " | ".join(fields), line(depth, obj).strip(), ",".join(sorted(have))))
    everything = [o.name for w in game() if w is not None for _, o in walk(w)]
    for name in absent:
        if name in everything:
            problems.append("%r is shown to assistive tools" % name)
    if problems:
        print("the tree of %r differs from %s:" % (title, table))
        print("\n".join(problems))
        print("whole tree:")
        print("\n".join(line(d, o) for d, o in seen))
        sys.exit(1)


def events(seconds):
    def changed(event):
        source = event.source
        try:
            if role(source) != "push button" or role(source.parent) != "frame":
                return
            print("checked %s %d" % (source.name, event.detail1), flush=True)
        except Exception:  # an object gone meanwhile
            pass

    def focused(event):
        if not event.detail1:
            return
        source = event.source
        try:
            where = "" if source.getIndexInParent() >= 0 else " | not in the tree"
            print("focus %s | %s%s" % (role(source), source.name, where), flush=True)
        except Exception:  # a menu's item, gone with the menu
            print("focus gone", flush=True)

    pyatspi.Registry.registerEventListener(changed, "object:state-changed:checked")
    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    # The listener is known to the registry, and so to the game, once a call
    # to the registry has come back after it.
    game()
    print("ready", flush=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "tree" and len(sys.argv) == 3:
        for depth, obj in walk(window(sys.argv[2])):
            print("%s [%s]" % (line(depth, obj), ",".join(sorted(states(obj)))))
    elif command == "check" and len(sys.argv) == 4:
        check(sys.argv[2], sys.argv[3])
    elif command == "events" and len(sys.argv) == 3:
        events(float(sys.argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
