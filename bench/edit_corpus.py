#!/usr/bin/python3
"""Edits typed into every paragraph of every page of a folder of PDF files, each judged.

  bench/edit_corpus.py DIR [--judge EDIT_JUDGE] [--tool TVTOOL] [--mode end|mid|enter|shift]...
                       [--per-page N] [--jobs N] [--list] [--only FILE[:PAGE]]... [--keep DIR]

A paragraph is a block of `pdftotext -bbox-layout` of at least three lines and twelve words; a word
is something drawn: a word of blanks and control codes alone (the space glyph of a blank line in a
font that gives no Unicode) is left out, since a click there finds no text line.
  end   types " Zq" after the last word of its last line
  mid   types " Zq" after the first word of its first line
  enter at the same place as mid: " Zqx", Backspace, Enter, Backspace (tvtool type --keys)
  shift the same with Shift+Enter
Enter and Shift+Enter are taken back by the last Backspace, so the page should end as in mid mode:
a paragraph split for good moves what follows it, which the judge's region does not allow.
The judge (a script taking ORIGINAL EDITED PAGE X0,Y0,X1,Y1 --typed TEXT, exit 0 when the edit
changed only its region) is given the paragraph's box grown down by two line heights and right to
the page's edge (lines set flush right with a ragged left: also left to the page's other edge).
Prints one line per failed edit (with --list also the good ones) and per mode 'MODE: K/N ok (P %)'.
Turned pages are skipped: pdftotext's boxes are not in the page's own space.
--only tries the files whose name holds FILE (on PAGE alone when given); --keep keeps each edited
file in DIR, named FILE-pPAGE-MODE-N.pdf, with the line of the command that made it.
"""
import argparse, html, os, re, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BLOCK = re.compile(r'<block xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</block>', re.S)
LINE = re.compile(r'<line xMin="[-\d.]+" yMin="[-\d.]+" xMax="[-\d.]+" yMax="[-\d.]+">(.*?)</line>', re.S)
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', re.S)
KEYS = {'end': None, 'mid': None, 'enter': 'text: Zqx,Backspace,Enter,Backspace',
        'shift': 'text: Zqx,Backspace,Shift+Enter,Backspace'}


def drawn(word):
    """Whether pdftotext's word holds anything but blanks and control codes."""
    return any(ord(c) > 32 and ord(c) != 127 and not c.isspace() for c in word[4])


def run(cmd, timeout=180):
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        return 'timeout', '', ''


def paragraphs(path, per_page):
    """(page, page width, box, line height, words by line) of each paragraph, per_page at most."""
    _, out, _ = run(['pdftotext', '-bbox-layout', path, '-'])
    _, info, _ = run(['pdfinfo', '-box', '-f', '1', '-l', '100000', path])
    rotations = dict((int(n), int(r)) for n, r in re.findall(r'Page\s+(\d+) rot:\s+(\d+)', info))
    # pdftotext's boxes are measured from the media box's top-left corner, not the crop box's.
    media = dict((int(m[0]), tuple(map(float, m[1:]))) for m in
                 re.findall(r'Page\s+(\d+) MediaBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)', info))
    found = []
    for number, page in enumerate(PAGE.finditer(out), 1):
        if rotations.get(number, 0) % 360: continue
        width, height = float(page.group(1)), float(page.group(2))
        taken = 0
        for block in BLOCK.finditer(page.group(3)):
            every = [[(float(a), float(b), float(c), float(d), html.unescape(t)) for a, b, c, d, t in WORD.findall(l)]
                     for l in LINE.findall(block.group(5))]
            if any(not l for l in every): continue
            # A line of blanks alone still takes its height in the block.
            lines = [l for l in ([w for w in l if drawn(w)] for l in every) if l]
            if len(lines) < 3 or sum(map(len, lines)) < 12: continue
            box = tuple(float(block.group(i)) for i in range(1, 5))
            lh = (box[3] - box[1]) / len(every)
            # pdftotext sizes a line by its font's Ascent and Descent; a descriptor that gives them in text
            # space units (Ascent 9.464 where 946 is meant) leaves each line its baseline alone, and the glyphs
            # of the first line stand above the box. Such a line reaches a line pitch above its bottom.
            tops = [max(w[3] for w in l) for l in every]
            pitch = (tops[-1] - tops[0]) / (len(tops) - 1)
            if pitch > 0 and max(max(w[3] for w in l) - min(w[1] for w in l) for l in every) < pitch / 4:
                box = (box[0], min(box[1], tops[0] - pitch), box[2], box[3])
            # Lines set flush right and ragged on the left grow to the left as a left-aligned line grows to
            # the right: the region of such a paragraph reaches the page's left edge, as the other's its right.
            # (A last line may end a little past the others, where they end in a blank pdftotext leaves out.)
            rights, lefts = [max(w[2] for w in l) for l in lines], [min(w[0] for w in l) for l in lines]
            flush = (max(rights[:-1]) - min(rights[:-1]) <= 1 and rights[-1] >= max(rights[:-1]) - 1 and
                     rights[-1] - min(rights) <= 4 and max(lefts[1:]) - min(lefts[1:]) > 2)
            corner = media.get(number, (0, 0, width, height))
            found.append((number, width, corner, box, lh, lines, flush))
            taken += 1
            if taken >= per_page: break
    return found


def caret_point(para, mode):
    """The word a mode types after and the point in it, in the page's own space, that puts the caret there."""
    number, width, corner, box, lh, lines, flush = para
    word = lines[-1][-1] if mode == 'end' else lines[0][0]
    x, y = word[2] - 0.5, (word[1] + word[3]) / 2
    return word, (corner[0] + x, corner[3] - y)  # pdftotext's y runs down from the media box's top


def judged_region(para):
    """The judge's region of an edit of the paragraph, 'X0,Y0,X1,Y1' in pdftotext's space."""
    number, width, corner, box, lh, lines, flush = para
    return '%.1f,%.1f,%.1f,%.1f' % (0 if flush else box[0] - 2, box[1] - 2, width, box[3] + 2 * lh)


def judge(judge_path, original, edited, number, region):
    """Whether the judge finds that typing " Zq" changed only the region, and its faults in a line ('ok')."""
    rc, so, _ = run([judge_path, original, edited, str(number), region, '--typed', 'Zq', '--max-pixels', '20'])
    said = [l for l in so.strip().splitlines() if not l.endswith(('0 moved or gone', '0 outside the region', 'present', 'ok', 'none'))]
    return rc == 0, ' | '.join(said)[:400] if rc else 'ok'


def attempt(a, work, path, mode, para, index):
    number = para[0]
    word, (px, py) = caret_point(para, mode)
    out = os.path.join(work, '%d.pdf' % index)
    cmd = [a.tool, 'type', path, out, str(number), '--at', '%.2f,%.2f' % (px, py)]
    cmd += ['--keys', KEYS[mode]] if KEYS[mode] else ['--text', ' Zq']
    name = '%s p%d %s "%s"' % (os.path.basename(path), number, mode, word[4])
    rc, _, err = run(cmd)
    if rc != 0 or not os.path.exists(out):
        return False, '%s: type failed rc=%s %s' % (name, rc, (err.strip().splitlines() or [''])[-1][:120])
    region = judged_region(para)
    ok, verdict = judge(a.judge, path, out, number, region)
    if a.keep:
        kept = os.path.join(a.keep, '%s-p%d-%s-%d.pdf' % (os.path.splitext(os.path.basename(path))[0], number, mode, index))
        os.replace(out, kept)
        name += ' [%s, judged in %s]' % (os.path.basename(kept), region)
    else:
        os.remove(out)
    return ok, '%s: %s' % (name, verdict)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('dir')
    # The shared folder stands beside the main checkout, and beside the folder of worktrees.
    ap.add_argument('--judge', default=next((p for p in (os.path.join(ROOT, up, 'shared', 'tools', 'edit_judge.py')
                                                          for up in ('..', os.path.join('..', '..'))) if os.path.exists(p)), ''))
    ap.add_argument('--tool', default=next((p for p in (os.path.join(ROOT, d, 'bin', 'tvtool') for d in ('build-release', 'build'))
                                            if os.path.exists(p)), None))
    ap.add_argument('--mode', action='append', choices=sorted(KEYS))
    ap.add_argument('--per-page', type=int, default=3)
    ap.add_argument('--jobs', type=int, default=os.cpu_count())
    ap.add_argument('--list', action='store_true')
    ap.add_argument('--only', action='append', help='FILE[:PAGE]: the files whose name holds FILE')
    ap.add_argument('--keep', help='a folder to keep the edited files in')
    a = ap.parse_args()
    if not a.tool or not os.path.exists(a.judge):
        sys.exit('no tvtool or no judge (--tool, --judge)')
    work = tempfile.mkdtemp()
    files = sorted(os.path.join(a.dir, f) for f in os.listdir(a.dir) if f.lower().endswith('.pdf'))
    only = [o.rsplit(':', 1) if re.search(r':\d+$', o) else (o, None) for o in a.only or []]
    if only: files = [f for f in files if any(o in os.path.basename(f) for o, _ in only)]
    if a.keep: os.makedirs(a.keep, exist_ok=True)
    with ThreadPoolExecutor(a.jobs) as pool:
        paras = dict(zip(files, pool.map(lambda f: paragraphs(f, a.per_page), files)))
        wanted = lambda f, p: not only or any(o in os.path.basename(f) and n in (None, str(p[0])) for o, n in only)
        jobs = [(f, m, p) for m in (a.mode or ['end', 'mid']) for f in files for p in paras[f] if wanted(f, p)]
        results = list(pool.map(lambda j: attempt(a, work, j[0], j[1], j[2], j[3]), [j + (i,) for i, j in enumerate(jobs)]))
    for (ok, said) in results:
        if a.list or not ok: print(said)
    for mode in a.mode or ['end', 'mid']:
        mine = [ok for (f, m, p), (ok, _) in zip(jobs, results) if m == mode]
        print('%s: %d/%d ok (%.0f %%)' % (mode, sum(mine), len(mine), 100.0 * sum(mine) / max(1, len(mine))))


if __name__ == '__main__':
    main()
