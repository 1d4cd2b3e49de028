#!/usr/bin/env python3
"""Fails when an #include reaches up a layer in a way LAYERS.md does not list.

usage: tools/check_layers.py [--cycles] [ROOT]
  --cycles  prints the groups of layers that include one another, and checks nothing

LAYERS.md lists the folders from the bottom as a numbered list ("1. `platform` ...") and the upward
includes the design needs as allowances, one a line:

    - `FROM` -> `HEADER`: `FILE`, `FILE` ...

FROM is a folder or a file, HEADER a header path, and the FILEs are every file that brings HEADER
into FROM: the files of FROM that include it, and the headers that pass it on to files of FROM (a
file gets every header its headers include). A file may include headers of its own folder and of
every folder listed before it; anything else must be an allowance, and an allowance must list
exactly the files that use it, so the list says what is true:
- an upward include, direct or passed on through a header, that no allowance covers fails;
- an allowance that no file uses fails;
- an allowance used by a file it does not list, or listing a file that does not use it, fails;
- an allowance for engine code to include the window (`gui/`, `platform/gui/`) fails;
- an allowance for a sealed layer (SEALED_LAYERS: the object layer `pdf`) fails: it includes nothing
  above it, and what it needs of a higher layer comes through hooks of the records it owns;
- a group of folders that include one another (the groups --cycles prints) fails unless the list
  under "## Cycles that remain" of LAYERS.md names it ("- `A`, `B`: why"), and a named group that
  the includes no longer make fails too.

The window's state belongs to its application, frame and view objects: the check prints every
mutable file-level variable it finds in `gui/` and fails on each one outside the test driver's
module (its state lives as long as the process it drives). A mutable static inside a function of
`gui/` is state of the whole process: each must be listed, with why no object owns it, under the
heading "## Process-wide state of the window" of LAYERS.md, one a line:

    - `FILE`: `NAME` why

and the check fails on such a static that is not listed and on a listed one that is gone.
"""
import os
import re
import sys

ARGS = [a for a in sys.argv[1:] if a != '--cycles']
ROOT = os.path.abspath(ARGS[0] if ARGS else os.path.join(os.path.dirname(__file__), '..'))
SOURCE_ENDINGS = ('.h', '.hpp', '.c', '.cc', '.cpp')
GUI_FOLDER = 'gui'
WINDOW_LAYERS = ('platform/gui', 'gui')  # the window and its veneer: no allowance lets the engine in
TEST_DRIVER = 'gui/shell/orvalounek_teststate'  # the module (.h, .cpp) that may keep file-level state
SEALED_LAYERS = ('pdf',)  # layers that include nothing above them: no allowance may name them as FROM

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
ALLOWANCE = re.compile(r'\s*[-*]\s+`([^`]+)`\s*(?:->|→)\s*`([^`]+)`(.*)$')


PROCESS_STATE_HEADING = '## Process-wide state of the window'
CYCLES_HEADING = '## Cycles that remain'
CYCLE_ITEM = re.compile(r'[-*]\s+((?:`[^`]+`,?\s*)+):')


def read_named_cycles(path):
    """The groups of layers LAYERS.md names, with why, under its cycles heading: [(set, line)]."""
    named, inside = [], False
    with open(path, encoding='utf-8') as f:
        lines = list(enumerate(f, 1))
    for i, (number, line) in enumerate(lines):
        if line.startswith('#'):
            inside = line.strip() == CYCLES_HEADING
            continue
        if not inside or not re.match(r'[-*]\s+`', line):
            continue
        # A list item's folders may run over to the next line before its colon.
        text = line.rstrip('\n')
        j = i + 1
        while ':' not in text.split('`')[-1] and j < len(lines):
            text += ' ' + lines[j][1].strip()
            j += 1
        m = CYCLE_ITEM.match(text)
        if m:
            named.append((set(re.findall(r'`([^`]+)`', m.group(1))), number))
    return named


def check_cycles(order, files, named):
    """Every cycle of includes is named in LAYERS.md with its reason, and every named one exists."""
    problems, found = [], cycles(order, files)
    for group in found:
        if not any(folders == set(group) for folders, _ in named):
            problems.append('a cycle of includes that LAYERS.md does not name under "' + CYCLES_HEADING[3:] +
                            '": ' + ', '.join(group))
    for folders, number in named:
        if not any(folders == set(group) for group in found):
            problems.append(f'LAYERS.md:{number}: names a cycle of ' + ', '.join(sorted(folders)) +
                            ' that the includes do not make')
    return problems
PROCESS_STATE = re.compile(r'\s*[-*]\s+`([^`]+)`:\s*`([^`]+)`')


def read_process_state(path):
    """The function-local statics LAYERS.md lets the window keep: {(file, name): line}."""
    listed, inside = {}, False
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if line.startswith('#'):
                inside = line.strip() == PROCESS_STATE_HEADING
                continue
            m = PROCESS_STATE.match(line) if inside else None
            if m:
                listed[(m.group(1), m.group(2))] = number
    return listed


def read_layers(path):
    order, allowed = [], []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            m = re.match(r'\s*\d+\.\s+`([^`]+)`', line)
            if m:
                order.append(m.group(1).strip('/'))
                continue
            m = ALLOWANCE.match(line)
            if m:
                files = set(re.findall(r'`([^`]+)`', m.group(3)))
                allowed.append({'origin': m.group(1).strip('/'), 'header': m.group(2), 'files': files,
                                'line': number, 'used': set()})
    return order, allowed


def layer_of(path, order):
    # The longest listed folder that holds the path (gui/view before gui).
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def covers(origin, source):
    return source == origin or source.startswith(origin + '/')


def in_window(path):
    return any(covers(w, path) for w in WINDOW_LAYERS)


def source_files(order):
    """Every source file of a layer, with its layer and its quoted includes (line number, header)."""
    files = {}
    for folder in order:
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, folder)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(dirpath, name)
                source = os.path.relpath(full, ROOT).replace(os.sep, '/')
                if layer_of(source, order) != folder:
                    continue  # a sub-folder that is a layer of its own is checked as that layer
                includes = []
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            includes.append((number, m.group(1)))
                files[source] = (folder, includes)
    return files


def passed_on(source, files):
    """The headers a source gets through its headers: {header: {header that includes it}}."""
    got, seen = {}, set()
    stack = [h for _, h in files[source][1] if h in files]
    while stack:
        carrier = stack.pop()
        if carrier in seen:
            continue
        seen.add(carrier)
        for _, header in files[carrier][1]:
            got.setdefault(header, set()).add(carrier)
            if header in files:
                stack.append(header)
    return got


def sealed_hint(layer):
    if layer not in SEALED_LAYERS:
        return ''
    return (f' ({layer} includes nothing above it: move the code to the layer that owns it, or call up'
            ' through a hook that the higher layer installs)')


def check_includes(order, allowed, files):
    rank = {folder: i for i, folder in enumerate(order)}
    problems = []

    def above(header, own):
        target = layer_of(header, order)
        return target if target is not None and rank[target] > rank[own] else None

    def allowances(source, header):
        return [a for a in allowed if a['header'] == header and covers(a['origin'], source)]

    for source, (own, includes) in files.items():
        direct = set()
        for number, header in includes:
            direct.add(header)
            target = above(header, own)
            if not target:
                continue
            found = allowances(source, header)
            if not found:
                problems.append(f'{source}:{number}: {own} includes {header} of the higher layer {target}'
                                + sealed_hint(own))
            for a in found:
                a['used'].add(source)
        for header, carriers in sorted(passed_on(source, files).items()):
            target = above(header, own)
            if not target or header in direct:
                continue
            found = allowances(source, header)
            if not found:
                problems.append(f'{source}: {own} gets {header} of the higher layer {target} passed on by '
                                + ', '.join(sorted(carriers)) + sealed_hint(own))
            for a in found:
                a['used'].update(carriers)
    for a in allowed:
        name = f"LAYERS.md:{a['line']}: `{a['origin']}` -> `{a['header']}`"
        if in_window(a['header']) and not in_window(a['origin']):
            problems.append(f'{name} lets the engine include the window')
        sealed = layer_of(a['origin'], order)
        if sealed in SEALED_LAYERS:
            problems.append(f'{name} lets {sealed} include a higher layer, which no allowance may'
                            + sealed_hint(sealed))
        if not a['used']:
            problems.append(f'{name} is used by no file')
            continue
        for f in sorted(a['used'] - a['files']):
            problems.append(f'{name} covers {f}, which it does not list')
        for f in sorted(a['files'] - a['used']):
            problems.append(f'{name} lists {f}, which does not use it')
    return problems


# A definition at file level (column 0) of a variable: a type, a name, then an initialiser, another
# declarator or the end; a '(' right after the name makes it a function and is left out.
VARIABLE = re.compile(r'(?:(?:static|thread_local|inline)\s+)*(?:[\w:]+(?:<[^;()]*>)?[\s*&]+)+'
                      r'([A-Za-z_][\w:]*)\s*(?:\[[^\]]*\]\s*)?(?:=|\{|,|;)')
NOT_VARIABLE = re.compile(r'(?:static\s+|inline\s+)*(?:constexpr|extern|using|typedef|return|class|struct|'
                          r'enum|union|friend|namespace|template|case|goto|delete|else|public|private|'
                          r'protected)\b')


def mutable_globals(files):
    found = []
    for source in sorted(files):
        if not source.startswith(GUI_FOLDER + '/'):
            continue
        with open(os.path.join(ROOT, source), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                if not line[:1].isalpha() or NOT_VARIABLE.match(line):
                    continue
                text = line.split('//')[0]
                constant = re.match(r'(?:static\s+|inline\s+)*const\b', text)
                if constant and not re.search(r'\*(?!\s*const\b)[^=]*(?:=|;|\{)', text):
                    continue  # a constant, not a pointer to constants
                m = VARIABLE.match(text)
                if m and not m.group(1).endswith('operator'):
                    found += [(source, number, name) for name in declared_names(text, m.start(1))]
    return found


def declared_names(text, start):
    # Every declarator of "int a = 1, b[2], c;": the first word of each part between top-level commas.
    parts, depth, part = [], 0, ''
    for ch in text[start:].split(';')[0]:
        if ch in '([{<':
            depth += 1
        elif ch in ')]}>':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(part)
            part = ''
        else:
            part += ch
    names = []
    for part in parts + [part]:
        m = re.match(r'\s*[*&]*\s*([A-Za-z_][\w:]*)', part)
        if m:
            names.append(m.group(1))
    return names


def check_globals(files):
    problems, listing = [], []
    for source, number, name in mutable_globals(files):
        listing.append(f'{source}:{number}: {name}')
        if os.path.splitext(source)[0] != TEST_DRIVER:
            problems.append(f'{source}:{number}: mutable file-level variable {name} of the window: '
                            'move it into the application, frame or view object that owns it')
    return problems, listing


# A mutable static defined inside a function (indented): not a constant, and not a static member
# function, whose name a '(' follows.
FUNCTION_STATIC = re.compile(r'\s+static\s+(?:thread_local\s+)?(?!const\b|constexpr\b)'
                             r'(?:[\w:]+(?:<[^;()]*>)?[\s*&]+)+([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:=|\{|;|\[)')


def function_statics(files):
    found = []
    for source in sorted(files):
        if not source.startswith(GUI_FOLDER + '/') or os.path.splitext(source)[0] == TEST_DRIVER:
            continue
        with open(os.path.join(ROOT, source), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = FUNCTION_STATIC.match(line.split('//')[0])
                if m:
                    found.append((source, number, m.group(1)))
    return found


def check_process_state(files, listed):
    problems, seen = [], set()
    for source, number, name in function_statics(files):
        seen.add((source, name))
        if (source, name) not in listed:
            problems.append(f'{source}:{number}: function-local static {name} keeps state of the whole '
                            f'process: move it into the object that owns it, or list it with why under '
                            f'"{PROCESS_STATE_HEADING}" in LAYERS.md')
    for (source, name), number in sorted(listed.items(), key=lambda item: item[1]):
        if (source, name) not in seen:
            problems.append(f'LAYERS.md:{number}: lists {name} in {source}, which has no such static')
    return problems


def cycles(order, files):
    """The groups of two or more layers that reach one another through includes, in layer order."""
    edges = {folder: set() for folder in order}
    for source, (own, includes) in files.items():
        for _, header in includes:
            target = layer_of(header, order)
            if target and target != own:
                edges[own].add(target)

    def reach(start):
        seen, stack = {start}, [start]
        while stack:
            for nxt in edges[stack.pop()] - seen:
                seen.add(nxt)
                stack.append(nxt)
        return seen

    reached = {folder: reach(folder) for folder in order}
    groups, placed = [], set()
    for folder in order:
        group = [f for f in order if f in reached[folder] and folder in reached[f]]
        if len(group) > 1 and folder not in placed:
            groups.append(group)
            placed.update(group)
    return groups


def main():
    layers_file = os.path.join(ROOT, 'LAYERS.md')
    if not os.path.isfile(layers_file):
        print(f'check_layers: {layers_file} is missing', file=sys.stderr)
        return 2
    order, allowed = read_layers(layers_file)
    if not order:
        print('check_layers: LAYERS.md lists no layers', file=sys.stderr)
        return 2
    files = source_files(order)
    if '--cycles' in sys.argv[1:]:
        for group in cycles(order, files):
            print(', '.join(group))
        return 0
    problems = check_includes(order, allowed, files)
    global_problems, listing = check_globals(files)
    if listing:
        print(f'check_layers: {len(listing)} mutable file-level variable(s) in {GUI_FOLDER}/:')
        for entry in listing:
            print(f'  {entry}')
    problems += global_problems
    problems += check_process_state(files, read_process_state(layers_file))
    problems += check_cycles(order, files, read_named_cycles(layers_file))
    for p in problems:
        print(p)
    if problems:
        print(f'check_layers: {len(problems)} problem(s) with the layers of LAYERS.md', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
