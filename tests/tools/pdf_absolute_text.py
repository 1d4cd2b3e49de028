#!/usr/bin/python3
"""Writes a PDF again with every text position of its pages' content streams given absolutely.

usage: pdf_absolute_text.py IN OUT

Each relative move of the text line matrix (Td, TD, T*, and the moves of ' and ") becomes the
equivalent absolute matrix (Tm), its numbers summed in double precision and written with six
decimals; nothing else changes. A reader that sums relative moves in floating point places a line
a few 1e-14 pt away from where the absolute form puts it, and pdftotext can order text differently
on such a tie: the absolute form is the reference for a writer that writes positions absolutely.
Needs qpdf and fix-qdf. Exit status 0, or 2 when the file cannot be read or written.
"""
import re
import subprocess
import sys
import tempfile

DELIMS = b'()<>[]{}/%'
WHITE = b' \t\r\n\f\x00'


def tokens(data):
    """(kind, bytes) of a content stream: 'op', 'num', or 'other' (names, strings, arrays...)."""
    i, n = 0, len(data)
    while i < n:
        c = data[i:i + 1]
        if c in (b' ', b'\t', b'\r', b'\n', b'\f', b'\x00'):
            i += 1
            continue
        start = i
        if c == b'%':
            while i < n and data[i:i + 1] not in (b'\r', b'\n'):
                i += 1
            yield 'other', data[start:i]
            continue
        if c == b'(':
            depth = 0
            while i < n:
                ch = data[i:i + 1]
                if ch == b'\\':
                    i += 2
                    continue
                if ch == b'(':
                    depth += 1
                elif ch == b')':
                    depth -= 1
                    if depth == 0:
                        i += 1
                        break
                i += 1
            yield 'other', data[start:i]
            continue
        if c == b'<':
            if data[i + 1:i + 2] == b'<':
                yield 'other', b'<<'
                i += 2
                continue
            end = data.find(b'>', i)
            i = n if end < 0 else end + 1
            yield 'other', data[start:i]
            continue
        if c == b'>' and data[i + 1:i + 2] == b'>':
            yield 'other', b'>>'
            i += 2
            continue
        if c in (b'[', b']', b'{', b'}', b'>'):
            yield 'other', c
            i += 1
            continue
        if c == b'/':
            i += 1
        while i < n and data[i] not in WHITE and data[i] not in DELIMS:
            i += 1
        word = data[start:i]
        if word[:1] == b'/':
            yield 'other', word
        elif re.fullmatch(rb'[+-]?(\d+\.?\d*|\.\d+)', word):
            yield 'num', word
        else:
            yield 'op', word
            if word == b'ID':
                # Inline image data runs to an EI that stands alone.
                m = re.compile(rb'[\x00\t\n\f\r ]EI(?=[\x00\t\n\f\r ]|$)').search(data, i + 1)
                end = n if not m else m.start()
                yield 'other', data[i:end]
                i = end


def fmt(x):
    text = ('%.6f' % x).rstrip('0').rstrip('.')
    return b'0' if text in ('', '-0') else text.encode()


def rewrite(data):
    out, operands = [], []
    tm = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    leading, saved = 0.0, []

    def move(tx, ty):
        a, b, c, d, e, f = tm
        tm[4], tm[5] = e + tx * a + ty * c, f + tx * b + ty * d
        out.append(b' '.join(fmt(v) for v in tm) + b' Tm')

    for kind, word in tokens(data):
        if kind != 'op':
            operands.append(word)
            continue
        nums = []
        for o in operands:
            try:
                nums.append(float(o))
            except ValueError:
                nums.append(None)
        if word == b'BT':
            tm[:] = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
        elif word == b'q':
            saved.append(leading)
        elif word == b'Q' and saved:
            leading = saved.pop()
        elif word == b'TL' and nums and nums[-1] is not None:
            leading = nums[-1]
        elif word == b'Tm' and len(nums) >= 6 and None not in nums[-6:]:
            tm[:] = nums[-6:]
        elif word in (b'Td', b'TD') and len(nums) >= 2 and None not in nums[-2:]:
            if word == b'TD':
                leading = -nums[-1]
                out.append(fmt(leading) + b' TL')
            out.extend(operands[:-2])
            operands = []
            move(nums[-2], nums[-1])
            continue
        elif word == b'T*':
            out.extend(operands)
            operands = []
            move(0.0, -leading)
            continue
        elif word == b"'" and operands:
            out.extend(operands[:-1])
            move(0.0, -leading)
            out.append(operands[-1] + b' Tj')
            operands = []
            continue
        elif word == b'"' and len(operands) >= 3:
            out.extend(operands[:-3])
            out.append(operands[-3] + b' Tw ' + operands[-2] + b' Tc')
            move(0.0, -leading)
            out.append(operands[-1] + b' Tj')
            operands = []
            continue
        out.extend(operands)
        out.append(word)
        operands = []
    out.extend(operands)
    return b'\n'.join(out) + b'\n'


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        qdf = folder + '/in.qdf'
        try:
            subprocess.run(['qpdf', '--qdf', '--object-streams=disable', argv[1], qdf], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        except subprocess.CalledProcessError as e:
            if e.returncode != 3:  # 3: written with warnings
                return 2
        with open(qdf, 'rb') as f:
            data = f.read()
        parts, pos = [], 0
        for mark in re.finditer(rb'%% Contents for page \d+\n', data):
            start = data.find(b'stream\n', mark.end())
            end = data.find(b'endstream', start)
            if start < 0 or end < 0:
                continue
            start += len(b'stream\n')
            parts += [data[pos:start], rewrite(data[start:end])]
            pos = end
        parts.append(data[pos:])
        fixed = subprocess.run(['fix-qdf'], input=b''.join(parts), capture_output=True, timeout=600)
        if fixed.returncode != 0:
            return 2
        with open(argv[2], 'wb') as f:
            f.write(fixed.stdout)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
