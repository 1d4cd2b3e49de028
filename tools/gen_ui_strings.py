#!/usr/bin/env python3
"""Makes the built-in English string table from its fragments.

usage: tools/gen_ui_strings.py OUTPUT FRAGMENT...

Each fragment (data/lang/ui-eng/*.txt) holds lines "ID<TAB>text": a decimal id, one tab, and the
text in UTF-8 with the escapes \\n \\t \\\\ \\". Blank lines and lines starting with '#' are comments.
OUTPUT is a C++ fragment defining kBuiltInStrings, sorted by id. A malformed line or an id that two
lines give fails with the file and line of each.
"""
import os
import sys

ESCAPES = {'n': '\n', 't': '\t', '\\': '\\', '"': '"'}


def fail(message):
    print(f'gen_ui_strings: {message}', file=sys.stderr)
    sys.exit(1)


def parse_text(raw, where):
    out, i = [], 0
    while i < len(raw):
        c = raw[i]
        if c == '\\':
            if i + 1 >= len(raw) or raw[i + 1] not in ESCAPES:
                fail(f'{where}: unknown escape in the text (use \\n \\t \\\\ \\")')
            out.append(ESCAPES[raw[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_fragment(path, strings, origin):
    try:
        with open(path, 'rb') as f:
            data = f.read()
        lines = data.decode('utf-8').split('\n')
    except UnicodeDecodeError as e:
        fail(f'{path}: not UTF-8 ({e})')
    for number, line in enumerate(lines, 1):
        line = line.rstrip('\r')
        if not line or line.startswith('#'):
            continue
        where = f'{path}:{number}'
        ident, tab, raw = line.partition('\t')
        if not tab or not ident.isdigit() or not ident.isascii() or len(ident) > 10 or int(ident) > 0xFFFFFFFF:
            fail(f'{where}: expected "ID<TAB>text" with a decimal id')
        ident = int(ident)
        if ident in origin:
            fail(f'duplicate string id {ident}: {origin[ident]} and {where}')
        origin[ident] = where
        strings[ident] = parse_text(raw, where)


def c_literal(text):
    out = []
    for byte in text.encode('utf-8'):
        ch = chr(byte)
        if ch == '\\' or ch == '"':
            out.append('\\' + ch)
        elif 32 <= byte < 127 and ch != '?':
            out.append(ch)
        else:
            out.append(f'\\{byte:03o}')  # octal: never swallows a following digit or letter
    return '"' + ''.join(out) + '"'


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    output, fragments = sys.argv[1], sorted(sys.argv[2:])
    strings, origin = {}, {}
    for path in fragments:
        read_fragment(path, strings, origin)
    lines = ['// Made by tools/gen_ui_strings.py from data/lang/ui-eng/*.txt; do not edit.',
             f'static constexpr std::array<BuiltInString, {len(strings)}> kBuiltInStrings{{{{']
    lines += [f'    {{{ident}u, {c_literal(strings[ident])}}},' for ident in sorted(strings)]
    lines.append('}};')
    text = '\n'.join(lines) + '\n'
    try:
        with open(output, encoding='utf-8') as f:
            if f.read() == text:
                return 0  # unchanged: nothing to recompile
    except OSError:
        pass
    tmp = output + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, output)
    return 0


if __name__ == '__main__':
    sys.exit(main())
