#!/usr/bin/python3
"""A word typed into a paragraph of real files in the window, with Backspace and Enter, saved and judged.

  bench/edit_window_real.py [FILE:PAGE[:N]]... [--dir DIR] [--program TAVELOPDF] [--judge EDIT_JUDGE]
                            [--keep DIR]

For each FILE (by default three files of different makers, from the folder of users' files beside
the checkout) TaveloPDF opens a copy under an Xvfb display of its own in the Text edit tool, turns
to PAGE through the page-number box, and xdotool clicks into the N-th paragraph of the page (the
first when N is left out) after its first line's first word, where `edit_corpus.py --mode mid`
types. There it types " Zqxy", presses Backspace twice and Enter, saves with Ctrl+S (answering the
author's name the first save asks for) and quits with Ctrl+Q. The saved copy is judged against
FILE by edit_judge.py in edit_corpus.py's region: the paragraph's box grown down by two lines, which
holds the line Enter adds. Enter stays, so a page whose text below the paragraph moves down fails.
Prints one line per file: the judge's verdict, or the step at which the window stopped.
--keep keeps each saved copy and the window's log and state in DIR.
"""
import argparse, json, os, shutil, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import edit_corpus  # noqa: E402  (the paragraph, the caret's point and the judge's region)

# A Word file, a TeX paper and an OpenOffice Writer book, at paragraphs whose split leaves the text
# after them in place: the first paragraph of the page, and the others' second, where the first's
# split pushes down the rest of its column.
DEFAULTS = ['pr12564.pdf:1', 'highlights.pdf:2:2', 'pdkids.pdf:2:2']
TEXT_EDIT_TOOL = '3166'  # the command that chooses the Text edit tool; its mouse mode is 10
TYPED = ' Zqxy'  # less the two characters Backspace takes back: the " Zq" the judge looks for


def beside(*parts):
    """The first of the paths made of parts under the checkout's folder and the one above it (worktrees)."""
    return next((p for p in (os.path.join(ROOT, up, *parts) for up in ('..', os.path.join('..', '..')))
                 if os.path.exists(p)), '')


class Failed(Exception):
    pass


class Window:
    """TaveloPDF on a file under an Xvfb of its own, driven by xdotool and read through its test state."""

    def __init__(self, program, work, pdf, page):
        self.work = work
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                                     pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise Failed('Xvfb did not start')
        self.env = dict(os.environ, DISPLAY=':' + number)
        self.env.pop('XAUTHORITY', None)
        for d in ('home', 'state', 'run'):
            os.makedirs(os.path.join(work, d), mode=0o700)
        env = dict(self.env, HOME=os.path.join(work, 'home'), XDG_RUNTIME_DIR=os.path.join(work, 'run'),
                   TAVELO_TEST_STATE=os.path.join(work, 'state'), TAVELO_TEST_VIEW_COMMANDS=TEXT_EDIT_TOOL,
                   TAVELO_TEST_KEYS='Box=%d' % page, TAVELO_TEST_ANSWERS='form=Ada Lovelace')
        for name in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'TAVELO_TEST_COMMANDS'):
            env.pop(name, None)
        self.log = open(os.path.join(work, 'window.log'), 'w')
        self.program = subprocess.Popen([program, pdf], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.state_path = os.path.join(work, 'state', 'state.json')

    def state(self):
        try:
            with open(self.state_path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait(self, test, seconds, step):
        """The state once test(state) holds; Failed naming step when it does not in time or the window ends."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            s = self.state()
            try:
                if s and test(s):
                    return s
            except (KeyError, IndexError, TypeError):
                pass
            if self.program.poll() is not None:
                raise Failed('%s: the window ended (status %s)' % (step, self.program.returncode))
            time.sleep(0.1)
        raise Failed('%s: not seen in %d s' % (step, seconds))

    def xdo(self, *args):
        if subprocess.run(['xdotool'] + [str(a) for a in args], env=self.env, timeout=120).returncode:
            raise Failed('xdotool %s failed' % ' '.join(map(str, args)))

    def close(self):
        for p in (self.program, self.xvfb):
            if p.poll() is None:
                p.kill()
                p.wait()
        self.log.close()


def crop_box(path, number):
    """The page's crop box (x0, y0, x1, y1) in its own space, from pdfinfo."""
    _, info, _ = edit_corpus.run(['pdfinfo', '-box', '-f', str(number), '-l', str(number), path])
    for line in info.splitlines():
        if line.startswith('Page') and 'CropBox:' in line:
            return tuple(map(float, line.split('CropBox:')[1].split()))
    raise Failed('pdfinfo gives no crop box of page %d' % number)


def edit_in_window(a, work, pdf, number, para):
    """Drives the window through the edit of para in pdf (saved in place); returns a note on the caret."""
    word, (px, py) = edit_corpus.caret_point(para, 'mid')
    x0, y0, x1, y1 = crop_box(pdf, number)
    fx, fy = (px - x0) / (x1 - x0), (y1 - py) / (y1 - y0)
    w = Window(a.program, work, pdf, number)
    try:
        shown = lambda s: (s['view']['fullyDrawn'] and s['driver'] == 'keys done' and s['view']['mouseMode'] == 10 and
                           s['view']['currentPage'] == number - 1 and number - 1 in s['view']['visiblePages'])
        s = w.wait(shown, 120, 'page %d in the Text edit tool' % number)
        r = s['view']['pageRects'][s['view']['visiblePages'].index(number - 1)]
        c = s['view']['canvasRect']
        vx, vy = r[0] + (r[2] - r[0]) * fx, r[1] + (r[3] - r[1]) * fy
        if not (c[0] <= vx < c[2] and c[1] <= vy < c[3]):
            raise Failed('the click point %.0f,%.0f is outside the view %s' % (vx, vy, c))
        at = (int(s['frame']['x'] + vx), int(s['frame']['y'] + vy))
        w.xdo('mousemove', *at, 'sleep', 0.3, 'click', 1)
        s = w.wait(lambda s: s['textEditor']['editing'] and s['textEditor']['caretPage'] == number - 1, 30,
                   'a caret after "%s"' % word[4])
        caret = s['textEditor']
        note = '' if caret['caretLine'][:caret['caretIndex']].endswith(word[4]) else \
            ' (the caret went to %d in the line "%s")' % (caret['caretIndex'], caret['caretLine'][:60])
        # Without a window manager the keys go to the window under the pointer: it stays on the page.
        w.xdo('mousemove', *at, 'sleep', 0.2, 'type', '--delay', 80, TYPED)
        w.wait(lambda s: TYPED.strip() in s['textEditor']['block'], 30, 'the typed word')
        w.xdo('mousemove', *at, 'sleep', 0.2, 'key', '--delay', 150, 'BackSpace', 'BackSpace')
        kept = TYPED[:-2]
        w.wait(lambda s: kept in s['textEditor']['block'] and TYPED[:-1] not in s['textEditor']['block'], 30,
               'two characters taken back')
        w.xdo('mousemove', *at, 'sleep', 0.2, 'key', 'Return')
        w.wait(lambda s: kept + '\n' in s['textEditor']['block'], 30, 'the line ended by Enter')
        w.wait(lambda s: s['document']['modified'], 60, 'the document changed')
        w.xdo('mousemove', *at, 'sleep', 0.3, 'key', 'ctrl+s')
        s = w.wait(lambda s: not s['document']['modified'], 120, 'the save')
        if s['messages']:
            note += ' (messages: %s)' % json.dumps(s['messages'])[:200]
        w.xdo('mousemove', *at, 'sleep', 0.2, 'key', 'ctrl+q')
        try:
            w.program.wait(30)
        except subprocess.TimeoutExpired:
            note += ' (Ctrl+Q did not end the window)'
        return note
    finally:
        w.close()


def try_file(a, item):
    parts = item.split(':')
    name, number, nth = parts[0], int(parts[1]) if len(parts) > 1 else 1, int(parts[2]) if len(parts) > 2 else 1
    original = name if os.path.exists(name) else os.path.join(a.dir, name)
    label = '%s p%d paragraph %d' % (os.path.basename(original), number, nth)
    if not os.path.exists(original):
        return False, '%s: no such file' % label
    paras = [p for p in edit_corpus.paragraphs(original, 1000) if p[0] == number]
    if len(paras) < nth:
        return False, '%s: the page has %d paragraphs' % (label, len(paras))
    para = paras[nth - 1]
    label += ' "%s"' % edit_corpus.caret_point(para, 'mid')[0][4]
    work = tempfile.mkdtemp(prefix='edit_window_real.')
    pdf = os.path.join(work, os.path.basename(original))
    shutil.copyfile(original, pdf)
    try:
        try:
            note = edit_in_window(a, os.path.join(work, 'window'), pdf, number, para)
        except Failed as e:
            return False, '%s: window: %s' % (label, e)
        region = edit_corpus.judged_region(para)
        ok, verdict = edit_corpus.judge(a.judge, original, pdf, number, region)
        if a.keep:
            stem = '%s-p%d-%d' % (os.path.splitext(os.path.basename(original))[0], number, nth)
            shutil.copyfile(pdf, os.path.join(a.keep, stem + '.pdf'))
            for f in ('window.log', os.path.join('state', 'state.json')):
                if os.path.exists(os.path.join(work, 'window', f)):
                    shutil.copyfile(os.path.join(work, 'window', f), os.path.join(a.keep, stem + '-' + os.path.basename(f)))
            label += ' [%s.pdf, judged in %s]' % (stem, region)
        return ok, '%s: %s%s' % (label, verdict, note)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('files', nargs='*', metavar='FILE:PAGE[:N]')
    ap.add_argument('--dir', default=beside('shared', 'corpus', 'real'), help='where FILE is looked for')
    ap.add_argument('--program', default=next((p for p in (os.path.join(ROOT, d, 'bin', 'TaveloPDF') for d in ('build', 'build-release'))
                                               if os.path.exists(p)), None))
    ap.add_argument('--judge', default=beside('shared', 'tools', 'edit_judge.py'))
    ap.add_argument('--keep', help='a folder to keep the saved files, window logs and states in')
    a = ap.parse_args()
    if not a.program or not os.path.exists(a.judge):
        sys.exit('no TaveloPDF or no judge (--program, --judge)')
    for tool in ('Xvfb', 'xdotool', 'pdftotext', 'pdfinfo'):
        if not shutil.which(tool):
            sys.exit('%s is not installed' % tool)
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    results = [try_file(a, item) for item in a.files or DEFAULTS]
    for ok, line in results:
        print(line)
    print('window: %d/%d ok' % (sum(ok for ok, _ in results), len(results)))
    sys.exit(0 if all(ok for ok, _ in results) else 1)


if __name__ == '__main__':
    main()
