# Shared by the benchmark scripts: sourced after ROOT, TVTOOL and PAGES are set.

require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is not installed" >&2; exit 2; }
  done
  [ -x "$TVTOOL" ] || { echo "$(basename "$0"): $TVTOOL not found (build first)" >&2; exit 2; }
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
elapsed() { calc "$2 - $1"; }

# A text-heavy document from PostScript: PAGES pages of 60 lines each, written to $1.
make_text_pdf() {
  local ps="$WORK/text.ps"
  cat > "$ps" <<PS
/Times-Roman findfont 9 scalefont setfont
1 1 $PAGES {
  /p exch def
  1 1 60 {
    /l exch def
    40 800 l 12 mul sub moveto
    (Page ) show p 10 string cvs show ( line ) show l 10 string cvs show
    (: the quick brown fox jumps over the lazy dog 0123456789) show
  } for
  newpath 30 30 moveto 565 30 lineto 565 812 lineto 30 812 lineto closepath stroke
  showpage
} for
PS
  gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$1" "$ps"
}
