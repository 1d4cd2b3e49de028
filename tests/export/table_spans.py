#!/usr/bin/python3
"""Makes a PDF of one ruled table with spans (reportlab): 4 rows of 3 columns, where the first
column's cell of rows 2 and 3 is one cell (a row span) and the last row's second and third columns
are one cell (a column span).

usage: table_spans.py OUT.pdf
Exit status 0 when written, 77 when reportlab is missing.
"""
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        from reportlab.lib.pagesizes import A4
        from reportlab.platypus import SimpleDocTemplate, Table, TableStyle
    except ImportError:
        print("python3-reportlab is not installed", file=sys.stderr)
        return 77
    data = [["Region", "Harvest", "Price"],
            ["North coast", "410 tonnes", "12.50"],
            ["", "380 tonnes", "11.75"],
            ["Valley", "95 tonnes", ""]]
    table = Table(data, colWidths=[120, 110, 90], rowHeights=24)
    table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.8, (0, 0, 0)),
                               ("SPAN", (0, 1), (0, 2)),
                               ("SPAN", (1, 3), (2, 3)),
                               ("FONT", (0, 0), (-1, -1), "Helvetica", 11)]))
    SimpleDocTemplate(sys.argv[1], pagesize=A4).build([table])
    return 0


if __name__ == "__main__":
    sys.exit(main())
