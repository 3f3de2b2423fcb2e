#!/usr/bin/python3
"""Prints the applications menu as a freedesktop menu parser reads it for the
user of the environment: one line per entry, "FOLDER<TAB>NAME<TAB>EXEC<TAB>PATH".
Only the user's own folders count (XDG_DATA_DIRS and XDG_CONFIG_DIRS are set
to nothing by the caller); the root menu is the plain default one."""
import os
import sys
import tempfile

import xdg.Menu

ROOT = """<!DOCTYPE Menu>
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <DefaultMergeDirs/>
</Menu>
"""


def walk(menu, folder):
    for entry in menu.getEntries():
        if isinstance(entry, xdg.Menu.Menu):
            walk(entry, folder + [entry.getName()])
        elif isinstance(entry, xdg.Menu.MenuEntry):
            desktop = entry.DesktopEntry
            print("\t".join(["/".join(folder), desktop.getName(), desktop.getExec(), desktop.getPath()]))


def main():
    with tempfile.TemporaryDirectory() as folder:
        root = os.path.join(folder, "applications.menu")
        with open(root, "w", encoding="utf-8") as out:
            out.write(ROOT)
        menu = xdg.Menu.parse(root)
        for sub in menu.getEntries():
            if isinstance(sub, xdg.Menu.Menu):
                print("folder\t" + sub.getName() + "\t" + (sub.Directory.DesktopEntry.getName() if sub.Directory else ""))
        walk(menu, [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
