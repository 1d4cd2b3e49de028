#!/usr/bin/python3
"""Measures a page layout analysis (tvtool analyse --json) against independent readers.

usage: analysis_metrics.py PDF ANALYSIS.json [--measures LIST] [--source TXT] [--expected JSON]
                           [--pages LIST] [--line-tolerance F]
       analysis_metrics.py --reference PDF    pdftotext -bbox-layout's reading as an analysis
       analysis_metrics.py --self-test        checks the measures on small made-up inputs

Prints one JSON object. Over the pages measured (all, or LIST as "1,2,5"), with the figures of
each page under "pages", the measures of --measures (words, lines, paragraphs as "words,lines",
or none; all three unless given):
  wordCoverage, worstPageCoverage  the share of pdftotext -raw's tokens found among the analysis's
                      words and table cells (both NFKC-normalised, so ligatures are expanded);
                      a token not found whole may be found inside the words left over, joined,
                      which covers words hyphenated at a line's end and words split in two
  lineCount, referenceLineCount, linePagesOff
                      lines of the analysis's paragraphs against pdftotext -bbox-layout's lines;
                      linePagesOff lists the pages where they differ by more than the tolerance
                      (a share of pdftotext's count, 0.05 unless given)
  paragraphCount, referenceBlockCount, paragraphDifference
                      paragraphs against the text blocks of mutool draw -F stext, and their
                      difference as a share of mutool's count
With --source (a text of the words in their logical order): kendallTau between the order of the
analysis's words and the source's (words matched by their text and the how-manieth occurrence,
punctuation and case left aside), sourceWords and sourceWordsMatched (the share of the source's
words found). With --expected (the producer's NAME.json): expectedProblems, empty when every
expected word is found once with its bold flag and no other word stands on the page, and every
expected table is found with its rows, columns and cell texts.
Exit status 0 when measured, 1 when a reader failed or a file could not be read, 2 for a bad
command line.
"""
import json
import re
import subprocess
import sys
import unicodedata
from collections import Counter

# Marks that say which way text runs; pdftotext puts them around right-to-left words.
DIRECTION_MARKS = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"))


def normal(text):
    """The text as both sides are compared: NFKC (ﬁ becomes fi) without direction marks."""
    return unicodedata.normalize("NFKC", text).translate(DIRECTION_MARKS)


def tokens(text):
    return normal(text).split()


def order_word(token):
    """A token as the order measure compares it: without punctuation around it, case folded."""
    start, end = 0, len(token)
    while start < end and not token[start].isalnum():
        start += 1
    while end > start and not token[end - 1].isalnum():
        end -= 1
    return token[start:end].casefold()


# ---- The analysis --------------------------------------------------------------------------------

def analysis_pages(analysis):
    """The analysis's pages by number."""
    return {page["page"]: page for page in analysis.get("pages", [])}


def page_words(page):
    """The words of the page's galleys in reading order (galleys as listed, then paragraphs,
    lines and words), each a dict with its text and bold flag."""
    return [word for galley in page.get("galleys", []) for para in galley.get("paragraphs", [])
            for line in para.get("lines", []) for word in line.get("words", [])]


def page_tokens(page):
    """What the analysis read on the page: its words' tokens, then its table cells'."""
    out = [t for word in page_words(page) for t in tokens(word.get("text", ""))]
    for table in page.get("tables", []):
        for row in table.get("rows", []):
            for cell in row.get("cells", []):
                out.extend(tokens(cell.get("text", "")))
    return out


def page_lines(page):
    return sum(len(para.get("lines", [])) for galley in page.get("galleys", []) for para in galley.get("paragraphs", []))


def page_paragraphs(page):
    return sum(len(galley.get("paragraphs", [])) for galley in page.get("galleys", []))


# ---- Measures ------------------------------------------------------------------------------------

def coverage(reference, ours):
    """How many of the reference's tokens the list ours covers (a count, each of ours used once):
    first whole tokens, then what is left of the reference inside what is left of ours joined
    together (a hyphen at a token's end left aside)."""
    left = Counter(ours)
    covered = 0
    missed = []
    for token in reference:
        if left[token] > 0:
            left[token] -= 1
            covered += 1
        else:
            missed.append(token)
    if not missed:
        return covered
    used = Counter(ours) - left
    rest = []
    for token in ours:
        if used[token] > 0:
            used[token] -= 1
        else:
            rest.append(token)
    joined = "".join(rest)
    for token in missed:
        key = token.rstrip("-\u2010\u00ad") or token
        at = joined.find(key)
        if at >= 0:
            covered += 1
            joined = joined[:at] + "\0" + joined[at + len(key):]
    return covered


def inversions(values):
    """Pairs out of order in the list (by merge sort)."""
    if len(values) < 2:
        return 0, list(values)
    mid = len(values) // 2
    a_count, a = inversions(values[:mid])
    b_count, b = inversions(values[mid:])
    count = a_count + b_count
    merged = []
    i = j = 0
    while i < len(a) and j < len(b):
        if a[i] <= b[j]:
            merged.append(a[i])
            i += 1
        else:
            merged.append(b[j])
            count += len(a) - i
            j += 1
    merged.extend(a[i:])
    merged.extend(b[j:])
    return count, merged


def kendall_tau(ours, source):
    """Kendall's tau between the order of the words of ours and of source (lists of words as
    order_word gives them). A word is matched to the source's word of the same text and the same
    occurrence count; unmatched words on either side are left out. Returns (tau or None when fewer
    than two words match, words of source matched)."""
    where = {}
    seen = Counter()
    for i, word in enumerate(source):
        seen[word] += 1
        where[(word, seen[word])] = i
    seen = Counter()
    positions = []
    for word in ours:
        seen[word] += 1
        if (word, seen[word]) in where:
            positions.append(where[(word, seen[word])])
    n = len(positions)
    if n < 2:
        return None, n
    count, _ = inversions(positions)
    return 1 - 4 * count / (n * (n - 1)), n


def count_by_page(xml, page_tag, item):
    """The number of item tags on each page of an XML text whose pages start with page_tag."""
    parts = re.split(r"<%s[\s>]" % page_tag, xml)[1:]
    return [len(re.findall(r"<%s[\s>]" % item, part)) for part in parts]


def row_count(boxes):
    """The number of rows of text that line boxes [x0, y0, x1, y1] make: a line that shares its
    height band with a near neighbour on the same row is one row with it. pdftotext makes a line of
    its own of a section number before its heading and of a footnote mark before its note, where
    a reader (and the analysis) sees one line; both sides are counted this way."""
    boxes = [list(b) for b in boxes]
    # On a turned page the rows run up or down the page.
    if sum(1 if b[3] - b[1] > b[2] - b[0] else -1 for b in boxes) > 0:
        boxes = [[b[1], b[0], b[3], b[2]] for b in boxes]
    boxes.sort()
    rows = []
    for x0, y0, x1, y1 in boxes:
        for row in rows:
            overlap = min(y1, row[3]) - max(y0, row[1])
            smaller = min(y1 - y0, row[3] - row[1])
            gap = max(x0 - row[2], row[0] - x1)
            if smaller > 0 and overlap >= 0.5 * smaller and gap <= 3 * max(y1 - y0, row[3] - row[1]):
                row[:] = [min(x0, row[0]), min(y0, row[1]), max(x1, row[2]), max(y1, row[3])]
                break
        else:
            rows.append([x0, y0, x1, y1])
    return len(rows)


def row_lines_by_page(xml):
    """pdftotext -bbox-layout's lines on each page, counted as rows (row_count)."""
    number = lambda attrs, key: float(re.search(r'%s="([-0-9.e]+)"' % key, attrs).group(1))  # noqa: E731
    return [row_count([number(a, "xMin"), number(a, "yMin"), number(a, "xMax"), number(a, "yMax")]
                      for a in re.findall(r"<line\b([^>]*)>", part))
            for part in re.split(r"<page[\s>]", xml)[1:]]


def line_band(line):
    """A line's box with the height band most of its words share: one tall glyph (a bullet whose
    box is its font's) does not stretch the line over its neighbours."""
    boxes = [w["box"] for w in line.get("words", []) if w.get("box")] or ([line["box"]] if line.get("box") else [])
    if not boxes:
        return None
    middle = lambda values: sorted(values)[len(values) // 2]  # noqa: E731
    return [min(b[0] for b in boxes), middle([b[1] for b in boxes]), max(b[2] for b in boxes),
            middle([b[3] for b in boxes])]


def page_rows(page):
    """The analysis's lines on a page, counted as rows (row_count)."""
    bands = (line_band(line) for galley in page.get("galleys", []) for para in galley.get("paragraphs", [])
             for line in para.get("lines", []))
    return row_count(b for b in bands if b)


def table_problems(expected, page):
    """Why none of the page's tables is the expected one (empty when one is)."""
    want = [[" ".join(tokens(text)) for text in row] for row in expected["cells"]]
    closest = "no table on page %d" % expected["page"]
    for n, table in enumerate(page.get("tables", []) if page else []):
        rows = table.get("rows", [])
        cols = [sum(max(1, cell.get("colSpan", 1)) for cell in row.get("cells", [])) for row in rows]
        got = [[" ".join(tokens(cell.get("text", ""))) for cell in row.get("cells", [])] for row in rows]
        if len(rows) != expected["rows"] or any(c != expected["cols"] for c in cols):
            closest = "table %d of page %d has %d rows of %s columns, not %d x %d" % (
                n, expected["page"], len(rows), sorted(set(cols)), expected["rows"], expected["cols"])
            continue
        if got != want:
            bad = [(r, c) for r in range(len(want)) for c in range(len(want[r])) if got[r][c:c + 1] != [want[r][c]]]
            r, c = bad[0]
            return ["table of page %d: cell (%d,%d) reads %r, not %r (%d cells differ)" % (
                expected["page"], r + 1, c + 1, (got[r][c:c + 1] or [None])[0], want[r][c], len(bad))]
        return []
    return [closest]


def word_problems(expected, pages):
    """Expected words not found as often as expected with their bold flags, and words of those
    pages that were not expected. A text may be expected more than once (bold in a heading and
    plain in a line): its words must come as often, with the same bold flags."""
    problems = []
    by_page = {}
    for w in expected:
        by_page.setdefault(w["page"], []).append(w)
    for number, wanted in sorted(by_page.items()):
        got = page_words(pages.get(number, {}))
        texts = [" ".join(tokens(w.get("text", ""))) for w in got]
        for text in sorted({w["text"] for w in wanted}):
            want = sorted(w["bold"] for w in wanted if w["text"] == text)
            hits = [g for g, t in zip(got, texts) if t == text]
            if len(hits) != len(want):
                problems.append("page %d: %r found %d times, not %d" % (number, text, len(hits), len(want)))
            elif sorted(bool(h.get("bold", False)) for h in hits) != want:
                problems.append("page %d: %r has bold flags %s, not %s" %
                                (number, text, sorted(bool(h.get("bold", False)) for h in hits), want))
        known = {w["text"] for w in wanted}
        problems.extend("page %d: %r was not expected" % (number, t) for t in texts if t not in known)
    return problems


# ---- Outside readers -----------------------------------------------------------------------------

def reader(args):
    out = subprocess.run(args, capture_output=True, timeout=600)
    if out.returncode != 0:
        raise RuntimeError("%s failed (status %d): %s" % (args[0], out.returncode, out.stderr.decode(errors="replace")[:300]))
    return out.stdout.decode("utf-8", errors="replace")


def raw_tokens_by_page(pdf):
    text = reader(["pdftotext", "-q", "-raw", "-enc", "UTF-8", pdf, "-"])
    return [tokens(page) for page in text.split("\f")[:-1]]


def bbox_layout(pdf):
    return reader(["pdftotext", "-q", "-bbox-layout", "-enc", "UTF-8", pdf, "-"])


def stext_blocks_by_page(pdf):
    return count_by_page(reader(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf]), "page", "block")


ENTITIES = {"&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'", "&amp;": "&"}


def unescape(text):
    return re.sub(r"&(lt|gt|quot|apos|amp);", lambda m: ENTITIES[m.group(0)], text)


def reference_analysis(pdf, name):
    """pdftotext -bbox-layout's reading in the shape of the analysis: flows as galleys, blocks as
    paragraphs, and their lines and words."""
    xml = bbox_layout(pdf)
    number = lambda m, key: float(re.search(r'%s="([-0-9.e]+)"' % key, m).group(1))  # noqa: E731
    box = lambda m: [number(m, k) for k in ("xMin", "yMin", "xMax", "yMax")]  # noqa: E731
    pages = []
    for tag in re.finditer(r"<(page|flow|block|line|word)\b([^>]*)>(?:([^<]*)</word>)?", xml):
        kind, attrs, text = tag.groups()
        if kind == "page":
            pages.append({"page": len(pages) + 1, "width": number(attrs, "width"), "height": number(attrs, "height"),
                          "galleys": [], "tables": [], "stories": []})
        elif kind == "flow":
            galleys = pages[-1]["galleys"]
            galleys.append({"box": None, "entity": "Text", "chain": len(galleys), "paragraphs": []})
        elif kind == "block":
            pages[-1]["galleys"][-1]["paragraphs"].append({"box": box(attrs), "lines": []})
        elif kind == "line":
            pages[-1]["galleys"][-1]["paragraphs"][-1]["lines"].append({"box": box(attrs), "words": []})
        else:
            pages[-1]["galleys"][-1]["paragraphs"][-1]["lines"][-1]["words"].append(
                {"text": unescape(text or ""), "box": box(attrs), "bold": False})
    for page in pages:
        for galley in page["galleys"]:
            boxes = [p["box"] for p in galley["paragraphs"]]
            galley["box"] = [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                             max(b[3] for b in boxes)] if boxes else [0, 0, 0, 0]
        page["stories"] = [{"galleys": list(range(len(page["galleys"])))}] if page["galleys"] else []
    return {"file": pdf, "pages": pages}


# ---- Measuring -----------------------------------------------------------------------------------

MEASURES = ("words", "lines", "paragraphs")


def measure(pdf, analysis, source=None, expected=None, only=None, line_tolerance=0.05, which=MEASURES):
    """The measures named in which (each runs its reader over the whole file), then the order
    against source and the problems against expected when given."""
    pages = analysis_pages(analysis)
    raw = raw_tokens_by_page(pdf) if "words" in which else None
    lines = row_lines_by_page(bbox_layout(pdf)) if "lines" in which else None
    blocks = stext_blocks_by_page(pdf) if "paragraphs" in which else None
    count = len(next((r for r in (raw, lines, blocks) if r is not None), pages))
    numbers = only or list(range(1, count + 1))
    out = {"pages": []}
    covered_total = tokens_total = 0
    worst = 1.0
    ours_lines = ref_lines = ours_paras = ref_blocks = 0
    off = []
    for n in numbers:
        if not 1 <= n <= count:
            raise RuntimeError("page %d is not in %s" % (n, pdf))
        page = pages.get(n, {})
        figures = {"page": n}
        if raw is not None:
            covered = coverage(raw[n - 1], page_tokens(page))
            share = covered / len(raw[n - 1]) if raw[n - 1] else 1.0
            worst = min(worst, share)
            covered_total += covered
            tokens_total += len(raw[n - 1])
            figures.update({"tokens": len(raw[n - 1]), "covered": covered, "coverage": round(share, 4)})
        if lines is not None:
            ours, ref = page_rows(page), lines[n - 1]
            if abs(ours - ref) > line_tolerance * ref:
                off.append(n)
            ours_lines += ours
            ref_lines += ref
            figures.update({"lines": ours, "referenceLines": ref})
        if blocks is not None:
            ours, ref = page_paragraphs(page), blocks[n - 1]
            ours_paras += ours
            ref_blocks += ref
            figures.update({"paragraphs": ours, "referenceBlocks": ref})
        out["pages"].append(figures)
    if raw is not None:
        out.update({"wordCoverage": round(covered_total / tokens_total, 4) if tokens_total else 1.0,
                    "worstPageCoverage": round(worst, 4)})
    if lines is not None:
        out.update({"lineCount": ours_lines, "referenceLineCount": ref_lines, "linePagesOff": off})
    if blocks is not None:
        out.update({"paragraphCount": ours_paras, "referenceBlockCount": ref_blocks,
                    "paragraphDifference": round(abs(ours_paras - ref_blocks) / ref_blocks, 4) if ref_blocks else
                    (0.0 if ours_paras == 0 else 1.0)})
    if source is not None:
        ours = [order_word(t) for n in sorted(pages) for w in page_words(pages[n]) for t in tokens(w.get("text", ""))]
        want = [order_word(t) for t in tokens(source)]
        ours = [w for w in ours if w]
        want = [w for w in want if w]
        tau, matched = kendall_tau(ours, want)
        out.update({"kendallTau": None if tau is None else round(tau, 4), "sourceWords": len(want),
                    "sourceWordsMatched": round(matched / len(want), 4) if want else 1.0})
    if expected is not None:
        problems = word_problems(expected.get("words", []), pages)
        for table in expected.get("tables", []):
            problems.extend(table_problems(table, pages.get(table["page"])))
        out["expectedProblems"] = problems
    return out


# ---- Checks of the measures themselves -----------------------------------------------------------

def analysis_of(pages):
    """A made-up analysis: pages is a list of pages, each a list of galleys, each a list of
    paragraphs, each a list of lines, each a string of words (a word ending in * is bold)."""
    return {"file": "made-up", "pages": [{"page": n + 1, "width": 612, "height": 792, "tables": [], "stories": [],
                                          "galleys": [{"box": [0, 0, 1, 1], "entity": "Text", "chain": 0, "paragraphs": [
                                              {"box": [0, 0, 1, 1], "lines": [
                                                  {"box": [0, 0, 1, 1], "words": [
                                                      {"text": w.rstrip("*"), "box": [0, 0, 1, 1], "bold": w.endswith("*")}
                                                      for w in line.split()]} for line in para]} for para in galley]}
                                                      for galley in page]} for n, page in enumerate(pages)]}


def self_test():
    import itertools
    import random
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: %r, not %r" % (what, got, want))

    # Normalising: ligatures expanded, direction marks gone, white space splits.
    check("ligatures", tokens("\ufb01rst o\ufb03ce \ufb00 \ufb02ow"), ["first", "office", "ff", "flow"])
    check("direction marks", tokens("\u202b\u05e9\u05dc\u202c PDF"), ["\u05e9\u05dc", "PDF"])
    check("order word", [order_word(t) for t in ["(The", "end.", "--", "'tis", "2,5"]], ["the", "end", "", "tis", "2,5"])

    # Coverage: each token of ours counts once; a line-end hyphen and a split word are covered.
    for reference, ours, want in [
        (["a", "b", "c"], ["c", "b", "a"], 3),
        (["the", "cat", "the", "dog"], ["the", "cat", "dog"], 3),
        (["exam-", "ple", "text"], ["example", "text"], 3),
        (["well-known", "fact"], ["well-", "known", "fact"], 2),
        (["lost", "words", "here"], ["words"], 1),
        (["abc"], ["ab"], 0),
        ([], ["x"], 0),
        (["same", "same"], ["same"], 1),
    ]:
        check("coverage %r in %r" % (reference, ours), coverage(reference, ours), want)

    # Kendall's tau: the fast count against every pair, on sequences with repeated words.
    def slow_tau(ours, source):
        where, seen, pos = {}, Counter(), []
        for i, w in enumerate(source):
            seen[w] += 1
            where[(w, seen[w])] = i
        seen = Counter()
        for w in ours:
            seen[w] += 1
            if (w, seen[w]) in where:
                pos.append(where[(w, seen[w])])
        pairs = list(itertools.combinations(pos, 2))
        return sum(1 if a < b else -1 for a, b in pairs) / len(pairs)

    rng = random.Random(7)
    for _ in range(50):
        source = [rng.choice("abcdefgh") for _ in range(rng.randint(2, 40))]
        ours = source[:]
        for _ in range(rng.randint(0, 5)):
            i, j = rng.randrange(len(ours)), rng.randrange(len(ours))
            ours[i], ours[j] = ours[j], ours[i]
        if rng.random() < 0.5:
            ours.insert(rng.randrange(len(ours)), "extra")
        tau, _ = kendall_tau(ours, source)
        if tau is not None and abs(tau - slow_tau(ours, source)) > 1e-12:
            failures.append("tau of %r against %r: %r" % (ours, source, tau))
    check("tau same", kendall_tau(list("abcd"), list("abcd")), (1.0, 4))
    check("tau reversed", kendall_tau(list("abcd"), list("dcba")), (-1.0, 4))
    check("tau one swap", kendall_tau(list("bacd"), list("abcd")), (1 - 4 / 12, 4))
    check("tau columns swapped", kendall_tau("d e f a b c".split(), "a b c d e f".split()), (1 - 4 * 9 / 30, 6))
    check("tau repeated words", kendall_tau("the cat the dog".split(), "the cat the dog".split()), (1.0, 4))
    check("tau lost and extra words", kendall_tau("x a c y".split(), "a b c".split()), (1.0, 2))
    check("tau nothing matched", kendall_tau(["q"], ["a"]), (None, 0))

    # The analysis's words in reading order across galleys and pages, tables' cells as tokens.
    made = analysis_of([[[["one two", "three"]]], [[["four"]], [["five six"]]]])
    check("words in order", [w["text"] for n in sorted(analysis_pages(made)) for w in page_words(analysis_pages(made)[n])],
          ["one", "two", "three", "four", "five", "six"])
    made["pages"][0]["tables"] = [{"box": [0, 0, 1, 1], "rows": [{"cells": [{"text": "cell one", "rowSpan": 1, "colSpan": 1}]}]}]
    check("table cells as tokens", page_tokens(made["pages"][0]), ["one", "two", "three", "cell", "one"])
    check("lines and paragraphs", (page_lines(made["pages"][0]), page_paragraphs(made["pages"][0]),
                                   page_lines(made["pages"][1]), page_paragraphs(made["pages"][1])), (2, 1, 2, 2))

    # Counting the readers' lines and blocks page by page.
    check("bbox-layout lines", count_by_page('<doc><page width="1"><flow><block><line><word>a</word></line><line>'
                                             '</line></block></flow></page><page width="1"></page><page><line>'
                                             '</line></page></doc>', "page", "line"), [2, 0, 1])
    check("bbox-layout rows", row_lines_by_page(
        '<doc><page width="1"><line xMin="10" yMin="100" xMax="14" yMax="110"></line>'
        '<line xMin="20" yMin="99" xMax="200" yMax="111"></line><line xMin="10" yMin="112" xMax="200" yMax="122">'
        '</line><line xMin="400" yMin="100" xMax="500" yMax="110"></line></page><page></page><page>'
        '<line xMin="100" yMin="10" xMax="110" yMax="14"></line><line xMin="99" yMin="20" xMax="111" yMax="200">'
        '</line><line xMin="112" yMin="10" xMax="122" yMax="200"></line></page></doc>'), [3, 0, 2])
    check("stext blocks", count_by_page('<document><page id="p1"><block bbox="0"><line/></block><block bbox="1">'
                                        '</block><image/></page><page id="p2"><blockquote/></page></document>',
                                        "page", "block"), [2, 0])

    # Tables: found with their shape and texts, or the reason why not.
    def table(rows):
        return {"box": [0, 0, 1, 1], "rows": [{"cells": [{"text": t, "rowSpan": 1, "colSpan": s} for t, s in row]}
                                             for row in rows]}
    want = {"page": 1, "rows": 2, "cols": 2, "cells": [["A", "B  b"], ["C", "D"]]}
    check("table found", table_problems(want, {"tables": [table([[("x", 2)]]), table([[("A", 1), ("B b", 1)],
                                                                                        [("C", 1), ("D", 1)]])]}), [])
    check("table with a span", table_problems(want, {"tables": [table([[("A", 1), ("B b", 1)], [("CD", 2)]])]}),
          ["table of page 1: cell (2,1) reads 'CD', not 'C' (2 cells differ)"])
    check("table of other shape", table_problems(want, {"tables": [table([[("A", 1), ("B", 1), ("x", 1)]])]}),
          ["table 0 of page 1 has 1 rows of [3] columns, not 2 x 2"])
    check("no table", table_problems(want, None), ["no table on page 1"])

    # Expected words: once each, with the right bold flag, and nothing else.
    expected = [{"page": 1, "text": "heavy", "bold": True}, {"page": 1, "text": "plain", "bold": False}]
    check("words as expected", word_problems(expected, analysis_pages(analysis_of([[[["heavy* plain"]]]]))), [])
    check("word tripled", word_problems(expected, analysis_pages(analysis_of([[[["heavyheavyheavy* plain"]]]]))),
          ["page 1: 'heavy' found 0 times, not 1", "page 1: 'heavyheavyheavy' was not expected"])
    check("word three times", word_problems(expected, analysis_pages(analysis_of([[[["heavy heavy* heavy plain"]]]]))),
          ["page 1: 'heavy' found 3 times, not 1"])
    check("bold flags", word_problems(expected, analysis_pages(analysis_of([[[["heavy plain*"]]]]))),
          ["page 1: 'heavy' has bold flags [False], not [True]", "page 1: 'plain' has bold flags [True], not [False]"])
    # A text expected twice, bold in a heading and plain in a line.
    twice = expected + [{"page": 1, "text": "heavy", "bold": False}]
    check("a text bold once and plain once", word_problems(twice, analysis_pages(analysis_of([[[["heavy* plain heavy"]]]]))), [])
    check("a text bold twice", word_problems(twice, analysis_pages(analysis_of([[[["heavy* plain heavy*"]]]]))),
          ["page 1: 'heavy' has bold flags [True, True], not [False, True]"])

    for f in failures:
        print("FAILED " + f)
    print("self-test: %d failures" % len(failures))
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    options = dict(zip(argv[2::2], argv[3::2]))
    reference = len(argv) == 2 and argv[0] == "--reference"
    try:
        if not reference and (len(argv) < 2 or len(argv) % 2 or argv[0].startswith("--") or argv[1].startswith("--") or
                              set(options) - {"--source", "--expected", "--pages", "--line-tolerance", "--measures"}):
            raise ValueError("bad command line")
        only = [int(n) for n in options["--pages"].split(",") if n] if "--pages" in options else None
        tolerance = float(options.get("--line-tolerance", "0.05"))
        which = [m for m in options.get("--measures", ",".join(MEASURES)).split(",") if m and m != "none"]
        if set(which) - set(MEASURES):
            raise ValueError("--measures takes words, lines, paragraphs or none")
    except ValueError as e:
        sys.stderr.write("analysis_metrics: %s\n%s" % (e, __doc__))
        return 2
    try:
        if reference:
            print(json.dumps(reference_analysis(argv[1], argv[1]), ensure_ascii=False))
            return 0
        with open(argv[1], encoding="utf-8") as f:
            analysis = json.load(f)
        source = expected = None
        if "--source" in options:
            with open(options["--source"], encoding="utf-8") as f:
                source = f.read()
        if "--expected" in options:
            with open(options["--expected"], encoding="utf-8") as f:
                expected = json.load(f)
        print(json.dumps(measure(argv[0], analysis, source, expected, only, tolerance, which), ensure_ascii=False))
    except (OSError, ValueError, RuntimeError, subprocess.SubprocessError, KeyError, TypeError, AttributeError) as e:
        # A JSON that is not the analysis's shape is a failure too (ValueError covers bad JSON).
        sys.stderr.write("analysis_metrics: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
