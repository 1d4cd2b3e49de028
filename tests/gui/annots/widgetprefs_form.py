#!/usr/bin/python3
"""Writes the form the properties-sheet tests edit: a text field "city", a check box "agree", a
radio group "size" (s, m), a list box "fruit" and a combo box "colour", on one 400 x 400 page.

usage: widgetprefs_form.py OUT.pdf
"""
import sys

from reportlab.pdfgen import canvas


def main(argv):
    c = canvas.Canvas(argv[1], pagesize=(400, 400))
    f = c.acroForm
    f.textfield(name="city", x=20, y=340, width=150, height=22, value="Oslo")
    f.checkbox(name="agree", x=20, y=300, size=18)
    f.radio(name="size", value="s", x=20, y=260, size=16, selected=True)
    f.radio(name="size", value="m", x=50, y=260, size=16)
    f.listbox(name="fruit", x=20, y=180, width=120, height=60, options=["Apple", "Pear", "Plum"], value="Pear")
    f.choice(name="colour", x=200, y=340, width=120, height=22, options=["Red", "Blue"], value="Red")
    c.showPage()
    c.save()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
