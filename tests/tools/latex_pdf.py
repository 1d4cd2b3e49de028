"""Runs pdflatex on a document for the test producers.

make(tex, name, out_dir, runs=2): writes tex as NAME.tex in a scratch folder, runs pdflatex runs
times there (hyperref's outline and links are written from the first run's auxiliary file) and
copies NAME.pdf into out_dir. Gives the producers' exit status: 0 written, 77 when pdflatex is not
installed, 1 when it failed.
"""
import os
import shutil
import subprocess
import tempfile


def make(tex, name, out_dir, runs=2):
    if not shutil.which("pdflatex"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, name + ".tex"), "w") as f:
            f.write(tex)
        for _ in range(runs):
            r = subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", name + ".tex"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            if r.returncode != 0:
                return 1
        shutil.copyfile(os.path.join(work, name + ".pdf"), os.path.join(out_dir, name + ".pdf"))
    return 0
