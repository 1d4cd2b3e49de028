#!/usr/bin/env bash
# Installs the Debian packages TaveloPDF needs to build, run and test; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git lld
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  # libraries of the engine
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libtiff-dev liblcms2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev libicu-dev libhunspell-dev libtidy-dev
  libmagickwand-6.q16-dev libpcre3-dev libpcre2-dev libagg-dev libssl-dev libcurl4-openssl-dev
  libcjson-dev rapidjson-dev libminizip-dev libjbig2dec0-dev
  # the spelling dictionaries: the preferences default to British English
  hunspell-en-us hunspell-en-gb
  # the window; the desktop entry's judge and the desktop's default programs (xdg-mime)
  libwxgtk3.2-dev desktop-file-utils xdg-utils
  # fonts that stand in for the fonts documents name
  fonts-liberation2 fonts-urw-base35 fonts-noto-cjk
  # independent readers and writers the tests compare with
  qpdf poppler-utils mupdf-tools ghostscript img2pdf time python3
  # The run context's release test runs a cycle under valgrind's leak check in the normal build.
  valgrind
  # judges and makers of picture files: tiffinfo, tiffcp and fax2tiff; pngcheck; identify and convert
  libtiff-tools pngcheck imagemagick
  # makes the certificates the trust store tests import
  openssl
  # signing with PKCS#11 tokens: libp11 (its header to build, its library loaded at run time);
  # the signing tests' token (softhsm2, filled by opensc's pkcs11-tool) and pdfsig's certificate
  # database (certutil, pk12util); p11-kit's proxy module offers the tokens of every module the
  # system registers (smart-card drivers, softhsm2)
  libp11-dev libp11-3 softhsm2 opensc libnss3-tools p11-kit-modules
  # a writer of document information that stands apart from the engine
  libimage-exiftool-perl
  # the loader of the ICC profile a PDF/A file carries as its output intent
  liblcms2-utils
  # JPEG 2000 pictures whose data marks an opacity channel, for the PDF/A image tests
  libopenjp2-tools
  # checkers of the HTML that copying text and the export write
  libxml2-utils tidy
  # readers of the RTF and SYLK files the export writes
  unrtf gnumeric
  # producers of test pages: reportlab, cairo (rsvg-convert and the Python binding), pdflatex
  python3-reportlab python3-cairo python3-pil librsvg2-bin texlive-latex-base
  # text: the fonts and CMaps the engine reads, the data its tables are generated from, and the
  # fonts and office suite the text tests make pages with
  poppler-data python3-fonttools fonts-dejavu-core libreoffice-writer-nogui
  # font programs: more faces to read, the Type 1 disassembler and FreeType's bench the font
  # readers are checked and timed against
  fonts-texgyre fonts-unifont t1utils freetype2-demos
  # complex scripts: Noto faces for Arabic, Hebrew and Devanagari, and the shaping and bidi
  # command-line tools the tests compare the engine's runs and visual order with
  fonts-noto-core libharfbuzz-bin libfribidi-bin
  # a locale with a decimal comma, so tests can show that numbers ignore the locale
  locales-all
  # text recognition and scanning: the OCR engine library of ours is built over Tesseract and
  # Leptonica and drives scanners through SANE; tests judge with tesseract's own reading and scan
  # from SANE's test backend (scanimage -L lists what it offers)
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng libsane-dev sane-utils
  # a display for window tests
  xvfb xauth
  # the pointer and keys the window tests drive the real program with
  xdotool
  # a keyboard layout with the letters the form tests type (setxkbmap)
  x11-xkb-utils
  # another program's clipboard (a picture offered as image/png) for the paste tests
  xclip
  # the desktop icon theme the tool bars draw their icons from
  adwaita-icon-theme librsvg2-common
  # a session bus for the window benchmarks, as a desktop session has
  dbus-daemon
  # judges of the e-books and archives the export writes: Info-ZIP's unzip and zipinfo, the EPUB
  # checker (on a headless Java runtime) and the PalmDoc converter that reads them back
  unzip epubcheck default-jre-headless txt2pdbdoc
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
