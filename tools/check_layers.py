#!/usr/bin/env python3
"""Fails when an #include reaches up a layer outside the list of LAYERS.md.

usage: tools/check_layers.py [ROOT]

LAYERS.md lists the folders from the bottom as a numbered list ("1. `platform` ...") and the upward
includes the design needs as "- `FROM` -> `HEADER`: why", where FROM is a folder or a file and
HEADER a header path. A file may include headers of its own folder and of every folder listed
before it; anything else must be in that list.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cc', '.cpp')


def read_layers(path):
    order, allowed = [], []
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\s*\d+\.\s+`([^`]+)`', line)
            if m:
                order.append(m.group(1).strip('/'))
                continue
            m = re.match(r'\s*[-*]\s+`([^`]+)`\s*(?:->|→)\s*`([^`]+)`', line)
            if m:
                allowed.append((m.group(1).strip('/'), m.group(2)))
    return order, allowed


def layer_of(path, order):
    # The longest listed folder that holds the path (gui/view before gui).
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def is_allowed(source, header, allowed):
    for origin, target in allowed:
        if (source == origin or source.startswith(origin + '/')) and header == target:
            return True
    return False


def main():
    layers_file = os.path.join(ROOT, 'LAYERS.md')
    if not os.path.isfile(layers_file):
        print(f'check_layers: {layers_file} is missing', file=sys.stderr)
        return 2
    order, allowed = read_layers(layers_file)
    if not order:
        print('check_layers: LAYERS.md lists no layers', file=sys.stderr)
        return 2
    rank = {folder: i for i, folder in enumerate(order)}
    problems = []
    for folder in order:
        top = os.path.join(ROOT, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(dirpath, name)
                source = os.path.relpath(full, ROOT).replace(os.sep, '/')
                own = layer_of(source, order)
                if own != folder:
                    continue  # a sub-folder that is a layer of its own is checked as that layer
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        if not m:
                            continue
                        header = m.group(1)
                        target = layer_of(header, order)
                        if target is None or rank[target] <= rank[own]:
                            continue
                        if not is_allowed(source, header, allowed):
                            problems.append(f'{source}:{number}: {own} includes {header} of the higher layer {target}')
    for p in problems:
        print(p)
    if problems:
        print(f'check_layers: {len(problems)} upward include(s) not listed in LAYERS.md', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
