"""What a screen reader finds in a program's window: run inside a private
D-Bus session (dbus-run-session), it starts the accessibility bus, then the
program, waits for the program's window titled TITLE, and writes every object
of that window to OUT, one a line: role, name, description and the names of
the objects that label it, tab-separated. It then waits for the program to end
(the test closes it with real keys) and exits with the program's status.

Usage: accessible_tree.py OUT TITLE PROGRAM [ARGUMENT...]
"""
import os
import subprocess
import sys
import time

import pyatspi


def find_window(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None:
            continue
        for window in application:
            if window is not None and window.name == title:
                return window
    return None


def labels_of(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return ",".join(names)


def walk(accessible, lines):
    lines.append("\t".join([accessible.getRoleName(), accessible.name or "", accessible.description or "",
                            labels_of(accessible)]))
    for child in accessible:
        if child is not None:
            walk(child, lines)


def main():
    out, title, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    time.sleep(0.5)
    environment = dict(os.environ)
    environment.pop("NO_AT_BRIDGE", None)
    program = subprocess.Popen(command, env=environment)
    window = None
    deadline = time.time() + 60
    while window is None and time.time() < deadline and program.poll() is None:
        time.sleep(0.3)
        window = find_window(title)
    if window is not None:
        # The window's contents come with its first drawing.
        time.sleep(1.0)
        lines = []
        walk(window, lines)
        with open(out + ".part", "w") as file:
            file.write("\n".join(lines) + "\nend\n")
        os.rename(out + ".part", out)
    status = program.wait()
    bus.terminate()
    bus.wait()
    sys.exit(status)


main()
