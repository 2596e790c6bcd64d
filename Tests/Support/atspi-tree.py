#!/usr/bin/python3
# Reads one application's tree from the accessibility bus as a screen reader does, optionally after
# pressing a control through its action; prints the nodes as JSON. Every wait is bounded.
import argparse
import json
import sys
import time

import pyatspi


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def nodes(root):
    found = []

    def walk(node, depth):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            states = sorted(pyatspi.stateToString(s) for s in child.getState().getStates())
            actions = []
            try:
                action = child.queryAction()
                actions = [action.getName(k) for k in range(action.nActions)]
            except NotImplementedError:
                pass
            found.append({"depth": depth, "role": child.getRoleName(), "name": child.name,
                          "states": states, "actions": actions, "node": child})
            walk(child, depth + 1)

    walk(root, 0)
    return found


def until(deadline, probe):
    while True:
        result = probe()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--press", help="name of the control to press first")
    parser.add_argument("--wait", help="name of a node to wait for after pressing")
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()
    deadline = time.monotonic() + args.timeout

    app = until(deadline, lambda: find_app(args.app))
    if app is None:
        print(f"no application {args.app!r} on the bus", file=sys.stderr)
        return 1
    if args.press:
        # A window may carry the name of the button it holds.
        target = until(deadline, lambda: next(
            (n for n in nodes(app) if n["name"] == args.press and "Press" in n["actions"]), None))
        if target is None:
            print(f"no control {args.press!r} that offers Press", file=sys.stderr)
            return 1
        target["node"].queryAction().doAction(target["actions"].index("Press"))
    if args.wait and not until(deadline, lambda: any(n["name"] == args.wait for n in nodes(app))):
        print(f"no node {args.wait!r} appeared", file=sys.stderr)
        return 1
    for n in nodes(app):
        del n["node"]
        print(json.dumps(n, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
