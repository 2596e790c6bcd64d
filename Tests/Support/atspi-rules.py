#!/usr/bin/python3
# Checks one window of an application on the accessibility bus against the rules a screen-reader and
# keyboard user relies on; prints every breach as a JSON line and exits 1 when there is one. Every wait is
# bounded. Importable: `check` and `focus_after` serve other windows' tests.
import argparse
import json
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CONTROLS = {"push button", "toggle button", "check box", "radio button", "combo box", "menu item"}


def until(deadline, probe, pause=0.05):
    while True:
        result = probe()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(pause)


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def describe(node, depth):
    states = {pyatspi.stateToString(s) for s in node.getState().getStates()}
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(k) for k in range(action.nActions)]
    except NotImplementedError:
        pass
    return {"depth": depth, "role": node.getRoleName(), "name": node.name or "", "states": states,
            "actions": actions, "node": node}


def tree(root):
    """The nodes below `root` in reading order (depth first), each described; read again when a node
    goes while it is read (a page being rebuilt)."""
    for _ in range(20):
        try:
            return read_tree(root)
        except GLib.GError:
            time.sleep(0.1)
    return read_tree(root)


def read_tree(root):
    found = []

    def walk(node, depth):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            found.append(describe(child, depth))
            walk(child, depth + 1)

    walk(root, 1)
    return found


def top_levels(app):
    found = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None:
            found.append(window)
    return found


def top_level(app, title):
    """The window named `title`: the active one where several carry it (the status button's window is
    named "Lumaro" too, and never active), else the one with the most nodes."""
    named = [w for w in top_levels(app) if w.name == title]
    named.sort(key=lambda w: (not w.getState().contains(pyatspi.STATE_ACTIVE), -len(tree(w))))
    return named[0] if named else None


def top_level_breaches(app):
    """Every window of the application is a frame or dialog named by its title."""
    found = []
    for window in top_levels(app):
        if window.getRoleName() not in ("frame", "dialog") or not (window.name or "").strip():
            found.append({"rule": "every window is a frame or dialog named by its title",
                          "role": window.getRoleName(), "name": window.name or ""})
    return found


def shown(n):
    return "showing" in n["states"] or "visible" in n["states"]


def is_stop(n):
    """A node Tab lands on: focusable, usable and on screen."""
    return "focusable" in n["states"] and "enabled" in n["states"] and "showing" in n["states"] \
        and n["role"] not in {"list item", "menu item"}


def breaches(app, title, disabled=()):
    """Every rule the window `title` breaks, read from its tree."""
    found = top_level_breaches(app)
    window = top_level(app, title)
    if window is None:
        return found + [{"rule": "window on the bus", "name": title}]
    nodes = tree(window)
    seen = {}
    for n in nodes:
        # A scroll bar is told by its role and value.
        if ("focusable" in n["states"] or n["actions"]) and not n["name"].strip() and n["role"] != "scroll bar":
            found.append({"rule": "focusable or actionable node is named", "role": n["role"],
                          "depth": n["depth"], "actions": n["actions"]})
        if n["role"] in ("image", "progress bar") and not n["name"].strip():
            found.append({"rule": "a picture or indicator has a name or no node", "role": n["role"],
                          "depth": n["depth"]})
        if n["role"] == "invalid":
            found.append({"rule": "a hidden drawing has no node", "depth": n["depth"]})
        if n["role"] == "frame":
            found.append({"rule": "a divider inside a window is a separator", "depth": n["depth"]})
        if n["name"] in disabled and ("enabled" in n["states"] or n["actions"]):
            found.append({"rule": "disabled entry is reported disabled", "name": n["name"],
                          "actions": n["actions"]})
        if n["role"] in CONTROLS and shown(n) and n["name"]:
            if n["name"] in seen:
                found.append({"rule": "controls have distinct names", "name": n["name"]})
            seen[n["name"]] = n
    for name in disabled:
        if not any(n["name"] == name for n in nodes):
            found.append({"rule": "disabled entry is on the bus", "name": name})
    return found


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=10)


def focused(window):
    return next((n for n in tree(window) if "focused" in n["states"]), None)


def tab_walk(window, stops, deadline):
    """The names Tab lands on, one more round than there are stops; "" where nothing holds the focus."""
    names = []
    for _ in range(len(stops) + 1):
        before = focused(window)
        key("Tab")
        # The focus event reaches the bus a little after the key.
        until(min(deadline, time.monotonic() + 2),
              lambda: (lambda now: now is not None and (before is None or now["node"] != before["node"]))(
                  focused(window)))
        now = focused(window)
        names.append(now["name"] if now else "")
    return names


def tab_breaches(app, title, deadline):
    """Tab visits every stop once a round, in reading order, and never lands on nothing."""
    window = top_level(app, title)
    if window is None:
        return [{"rule": "window on the bus", "name": title}]
    stops = [n["name"] for n in tree(window) if is_stop(n)]
    walked = tab_walk(window, stops, deadline)
    if "" in walked:
        return [{"rule": "Tab always lands on a control", "walked": walked, "stops": stops}]
    start = walked[-1]
    if start not in stops:
        return [{"rule": "Tab lands on the stops in reading order", "walked": walked, "stops": stops}]
    # The walk starts wherever the focus was: compare it with the stops from the first one it reached.
    first = stops.index(walked[0]) if walked[0] in stops else -1
    expected = [stops[(first + k) % len(stops)] for k in range(len(walked))] if first >= 0 else []
    if walked != expected:
        return [{"rule": "Tab lands on the stops in reading order", "walked": walked, "stops": stops}]
    return []


def focus_on(window, name, deadline):
    """Tabs until the control `name` holds the focus."""
    for _ in range(40):
        now = focused(window)
        if now is not None and now["name"] == name:
            return True
        if time.monotonic() > deadline:
            return False
        key("Tab")
        time.sleep(0.15)
    return False


def focus_after(app, title, start, keys, expect, deadline):
    """Tabs to `start`, types `keys`, then the focus must come to `expect` and stay on a named control."""
    window = top_level(app, title)
    if window is None or not focus_on(window, start, deadline):
        return [{"rule": "Tab reaches the control", "name": start}]
    for k in keys:
        key(k)
        time.sleep(0.2)
    landed = until(deadline, lambda: (lambda now: now is not None and now["name"] == expect and now)(
        focused(window)), 0.1)
    if not landed:
        now = focused(window)
        return [{"rule": "the focus stays on the control or its replacement", "after": keys,
                 "expected": expect, "focused": now["name"] if now else None}]
    return []


def popup_breaches(app, title, popup, inside, deadline):
    """The popup `popup` is in the window's tree while it shows, holds the focus, and every text of
    `inside` is read in a node within it."""
    def subtree():
        window = top_level(app, title)
        nodes = tree(window) if window is not None else []
        at = next((k for k, n in enumerate(nodes) if n["name"] == popup and shown(n)), None)
        if at is None:
            return None
        below = [nodes[at]]
        for n in nodes[at + 1:]:
            if n["depth"] <= nodes[at]["depth"]:
                break
            below.append(n)
        return below

    def focused_subtree():
        below = subtree()
        return below if below and any("focused" in n["states"] for n in below) else None

    # The focus reaches the bus a little after the popup shows.
    below = until(min(deadline, time.monotonic() + 5), focused_subtree) or subtree()
    if below is None:
        return [{"rule": "an open popup is in the tree, named", "name": popup}]
    found = []
    if not any("focused" in n["states"] for n in below):
        found.append({"rule": "an open popup takes the focus", "name": popup})
    for text in inside:
        if not any(text in n["name"] for n in below[1:]):
            found.append({"rule": "the popup's rows are read", "name": popup, "text": text})
    return found


def press(app, name, deadline):
    """Presses the first node named `name` anywhere in the application through its action."""
    def target():
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is None:
                continue
            for n in [describe(window, 0)] + tree(window):
                if n["name"] == name and n["actions"]:
                    return n
        return None

    n = until(deadline, target)
    if n is None:
        return False
    action = n["node"].queryAction()
    names = [action.getName(k) for k in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--window", required=True, help="the title of the window to check")
    parser.add_argument("--press", action="append", default=[], help="a control to press first")
    parser.add_argument("--disabled", action="append", default=[], help="a node that must be disabled")
    parser.add_argument("--open", action="append", default=[], help="a control whose popup to open")
    parser.add_argument("--popup", help="a popup that must be open, in the tree and focused after --open")
    parser.add_argument("--inside", action="append", default=[], help="a text read within the popup")
    parser.add_argument("--tab", action="store_true", help="walk the Tab order with the keyboard")
    parser.add_argument("--focus", nargs=3, metavar=("START", "KEY[+KEY...]", "EXPECTED"),
                        help="the control that must hold the focus after typing the keys on START")
    parser.add_argument("--dump", action="store_true", help="print the window's nodes too")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    deadline = time.monotonic() + args.timeout

    app = until(deadline, lambda: find_app(args.app))
    if app is None:
        print(json.dumps({"rule": "application on the bus", "name": args.app}))
        return 1
    for name in args.press:
        if not press(app, name, deadline):
            print(json.dumps({"rule": "control to press", "name": name}))
            return 1
    def window_active():
        window = top_level(app, args.window)
        return window is not None and window.getState().contains(pyatspi.STATE_ACTIVE)

    # The window to check takes the focus when it shows; another of its name (the status button's) never.
    until(min(deadline, time.monotonic() + 10), window_active)
    if top_level(app, args.window) is None:
        print(json.dumps({"rule": "window on the bus", "name": args.window}))
        return 1
    # The window's first layout and its focus settle before they are read.
    time.sleep(0.5)
    found = []
    if args.tab:
        found += tab_breaches(app, args.window, deadline)
    for name in args.open:
        if not press(app, name, deadline):
            found.append({"rule": "popup opens", "name": name})
        time.sleep(0.5)
    if args.popup:
        found += popup_breaches(app, args.window, args.popup, args.inside, deadline)
    found += breaches(app, args.window, args.disabled)
    if args.focus:
        start, keys, expect = args.focus
        found += focus_after(app, args.window, start, keys.split("+"), expect, deadline)
    if args.dump:
        window = top_level(app, args.window)
        for n in tree(window) if window is not None else []:
            print(json.dumps({"node": [n["depth"], n["role"], n["name"], sorted(n["states"]), n["actions"]]},
                             ensure_ascii=False))
    for breach in found:
        print(json.dumps(breach, ensure_ascii=False))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
