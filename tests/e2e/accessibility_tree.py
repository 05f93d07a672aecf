#!/usr/bin/env python3
"""Reads the running vaultrine's accessibility tree with pyatspi and checks it.

accessibility_tree.py STATE SECRET
STATE is what the program shows: "dialog" (the master-password dialog),
"main" (the main window), "copied" (the main window, where this script presses
Ctrl+C and listens for the status line's change) or "edit" (the edit panel).
SECRET is the shown entry's password, which must never be told while masked.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# (role, name) of the controls each state must show, among the showing
# objects of its window.
EXPECTED = {
    "dialog": ("dialog", "Password", [
        ("password text", "Master password"),
        ("label", "Master Password:"),
        ("push button", "Start"),
    ]),
    "main": ("frame", "Vaultrine", [
        ("tree", "Entries"),
        ("label", "Mail"),
        ("label", "bob@example.org"),
        ("label", "Password"),
        ("push button", "Copy the user name"),
        ("push button", "Copy the password"),
        ("check box", "Show the password"),
        ("push button", "Copy the address"),
        ("push button", "Edit"),
        ("push button", "Delete"),
        ("push button", "Add"),
        ("push button", "Close"),
        ("push button", "Change Encryption Password"),
        ("text", "Find"),
        ("status bar", "Status"),
    ]),
    "edit": ("frame", "Vaultrine", [
        ("text", "Site"),
        ("text", "User name"),
        ("password text", "Password"),
        ("text", "Address"),
        ("push button", "Save"),
        ("push button", "Cancel"),
    ]),
}
EXPECTED["copied"] = EXPECTED["main"]

# A caption and the box it labels, by their names.
LABELS = {
    "dialog": [("Master Password:", "Master password")],
    "main": [("Site:", "Mail"), ("Password:", "Password")],
    "edit": [("Site:", "Site"), ("Username:", "User name"), ("Password:", "Password"),
             ("URL:", "Address")],
}


def fail(message, seen=()):
    print("FAIL: " + message, file=sys.stderr)
    for line in seen:
        print("  " + line, file=sys.stderr)
    sys.exit(1)


def application():
    for _ in range(200):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "vaultrine":
                return app
        time.sleep(0.1)
    fail("vaultrine is not on the accessibility bus")


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def descendants(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None or not showing(child):
            continue
        yield child
        yield from descendants(child)


def window(app, role, name):
    for _ in range(50):
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getRoleName() == role and w.name == name and showing(w):
                return w
        time.sleep(0.1)
    fail(f"no showing {role} named {name!r}",
         [f"{w.getRoleName()} {w.name!r}" for w in (app.getChildAtIndex(i) for i in range(app.childCount)) if w])


def label_targets(obj):
    targets = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def status_change_heard():
    """Presses Ctrl+C and returns the status line's descriptions heard meanwhile."""
    heard = []

    def on_change(event):
        if event.source is not None and event.source.getRoleName() == "status bar":
            heard.append(event.source.description)
            pyatspi.Registry.stop()

    def press():
        subprocess.run(["xdotool", "key", "ctrl+c"], check=True)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
    # The program learns of the listener through the registry: a moment first.
    GLib.timeout_add(1000, press)
    GLib.timeout_add(10000, give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_change, "object:property-change:accessible-description")
    return heard


def main():
    state, secret = sys.argv[1], sys.argv[2]
    role, name, expected = EXPECTED[state]
    top = window(application(), role, name)
    if state == "copied":
        heard = status_change_heard()
        if not any(h.startswith("Password copied") for h in heard):
            fail(f"no change of the status line was heard after Ctrl+C: {heard}")
    objects = list(descendants(top))
    seen = [f"{o.getRoleName()} {o.name!r} {o.description!r}" for o in objects]

    for want in expected:
        if not any((o.getRoleName(), o.name) == want for o in objects):
            fail(f"{state}: no showing {want[0]} named {want[1]!r}", seen)

    # Every control that takes the focus has a name, its own, and never its
    # frame's title.
    names = []
    for o in objects:
        if o.getState().contains(pyatspi.STATE_FOCUSABLE):
            if not o.name or o.name in ("Password Information", "Password Edit"):
                fail(f"{state}: a {o.getRoleName()} without a name of its own", seen)
            names.append(o.name)
    if len(names) != len(set(names)):
        fail(f"{state}: two controls share a name: {sorted(names)}", seen)

    for caption, box in LABELS.get(state, []):
        labels = [o for o in objects if o.getRoleName() == "label" and o.name == caption]
        if not any(t is not None and t.name == box for l in labels for t in label_targets(l)):
            fail(f"{state}: {caption!r} does not label {box!r}", seen)

    # The password is masked everywhere: no name or description tells it.
    for o in [top] + objects:
        if secret in o.name or secret in o.description:
            fail(f"{state}: a {o.getRoleName()} tells the masked password")

    if state == "copied":
        status = next(o for o in objects if o.getRoleName() == "status bar")
        if not status.description.startswith("Password copied"):
            fail(f"the status line says {status.description!r} after Ctrl+C")
    print(f"{state}: {len(objects)} objects checked")


if __name__ == "__main__":
    main()
