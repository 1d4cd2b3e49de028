// tvtool: the engine's test driver. Prints facts, exits 0 on success, 1 with "error N: MESSAGE"
// when the engine fails and 2 on a usage error (which names the argument that is wrong).
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "security/zpsecurity.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "runtime/version.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/range.h"
#include "runtime/zpcrypto.h"
#include "runtime/zpmatrix.h"

#include "pdf/setup/zpsetup.h"
#include "tools/tvtool/tvtool.h"

#ifndef TAVELO_BUILD_TYPE
// A build that does not define TAVELO_BUILD_TYPE still compiles and reports its kind as unknown,
// both in the two lines of the version command and in the one line of --version. The test for an
// earlier definition lets a value given on the compiler's command line or by a header included
// above win over this one.
#define TAVELO_BUILD_TYPE "unknown"
#endif

namespace {


// Shared by printList, which prints it with the command list, and printHelp, which adds it for a
// command whose synopsis holds the word RANGE. Both pass it to printf as a "%s" argument, so the
// text may hold a percent sign without being read as a format. It ends its own last line, because
// neither caller adds a line break after it.
const char kRangeHelp[] =
    "RANGE is page-range text: page numbers from 1, runs joined by '-' and parts by ',', '#' for\n"
    "the last page (1-3,5 or 4-#).\n";

// The commands, in the order the usage text lists them.
std::vector<TvCommand>& registeredCommands() {
  // A static inside a function is built on the first call, whichever source file makes that call.
  // TvCommandRegistration objects at file scope in other files are constructed in an order the
  // language does not fix between files, so a plain global vector here might still be unbuilt when
  // the first of them pushes its command into it.
  static std::vector<TvCommand> list;
  return list;
}

// Two statics are set up in order on the first call: the table from the list below, then joined,
// whose initialiser moves the registered commands to the table's end. After that the vector no
// longer changes, which is what lets findCommand hand out pointers into it. A command registered
// after the first call would stay in registeredCommands and not be found, so registration has to
// happen before main looks up a command.
const std::vector<TvCommand>& commands() {
  // An entry gives, in order, the name, synopsis, summary, details, names of the positional
  // arguments, their least and greatest number, the options, whether the command reads files and
  // so takes --password, and the function to run. A greatest number of -1 means no upper limit.
  // For insert-blank the numbers are 3 and 5, so parseArgs also lets 4 arguments through and the
  // pairing of WIDTH with HEIGHT is not checked there. The null functions of version and help are
  // handled in commandVersion and commandHelp.
  static std::vector<TvCommand> table = {
      {"version", "", "print the engine version and the kind of build", "", {}, 0, 0, {}, false, nullptr},
      {"help", "[COMMAND]", "explain one command (or list them all)", "", {"COMMAND"}, 0, 1, {}, false, nullptr},
      {"info", "FILE [--password PW]", "print the page count, PDF version, encryption and whether the file was repaired",
       "", {"FILE"}, 1, 1, {}, true, tvtoolInfo},
      {"load-all", "FILE [--password PW]", "read every object and page; print counts of failures",
       "Used by the benchmarks: every stream is read to its end and every page's content parsed.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolLoadAll},
      {"save", "IN OUT [--xref-stream] [--optimise] [--encrypt-aes256 USERPW OWNERPW] [--pdfa 1b|2b|2u] [--password PW]",
       "write the document to a new file",
       "OUT may be IN: the new file replaces it only when it is complete.\n"
       "  --xref-stream       write a cross-reference stream (else a classic table)\n"
       "  --optimise          leave out objects nothing uses (also --optimize)\n"
       "  --encrypt-aes256 USERPW OWNERPW\n"
       "                      encrypt with AES-256 and these passwords\n"
       "  --pdfa 1b|2b|2u     convert to PDF/A of that part and conformance; a document that\n"
       "                      cannot keep a rule fails with the rule named\n",
       {"IN", "OUT"}, 2, 2,
       {{"xref-stream", 0, nullptr}, {"optimise", 0, nullptr}, {"optimize", 0, nullptr},
        {"encrypt-aes256", 2, nullptr}, {"pdfa", 1, nullptr}},
       true, tvtoolSave},
      {"subset-fonts", "IN OUT [--password PW]", "write the document with its fonts subset",
       "Every embedded TrueType and CID TrueType font keeps only the glyphs the pages show (with\n"
       "the parts of composite glyphs) and gets a subset-tagged name. Type 1 and CFF programs are\n"
       "left whole. Prints the number of fonts subset.\n",
       {"IN", "OUT"}, 2, 2, {}, true, tvtoolSubsetFonts},
      {"delete", "IN OUT RANGE [--undo] [--password PW]", "delete the pages of RANGE, as one undo step",
       "A PDF needs a page: a RANGE that names every page is refused.\n"
       "  --undo              then undo the deletion: OUT has the pages of IN back\n",
       {"IN", "OUT", "RANGE"}, 3, 3, {{"undo", 0, nullptr}}, true, tvtoolDelete},
      {"insert-blank", "IN OUT AT [WIDTH HEIGHT] [--password PW]", "insert a blank page before page AT",
       "AT one past the last page appends. Without a size the page takes the size of page AT (or of\n"
       "the last page); WIDTH and HEIGHT are in points.\n",
       {"IN", "OUT", "AT", "WIDTH", "HEIGHT"}, 3, 5, {}, true, tvtoolInsertBlank},
      {"insert-image-page", "IN OUT AT PICTURE [--password PW]", "insert a page showing PICTURE before page AT",
       "PICTURE is a JPEG, PNG, TIFF, BMP or GIF file; the page has its size at one point a pixel\n"
       "(scaled down to at most 14400 points a side). AT one past the last page appends.\n",
       {"IN", "OUT", "AT", "PICTURE"}, 4, 4, {}, true, tvtoolInsertImagePage},
      {"move", "IN OUT RANGE AT [--password PW]", "move a run of pages before page AT",
       "RANGE is one run of pages (N or N-M); AT one past the last page moves it to the end.\n",
       {"IN", "OUT", "RANGE", "AT"}, 4, 4, {}, true, tvtoolMove},
      {"rotate", "IN OUT RANGE TURN [--delete PAGE] [--undo] [--password PW]",
       "turn the pages of RANGE by TURN degrees, as one undo step",
       "TURN is a multiple of 90 (positive clockwise). The step goes on the document's undo stack.\n"
       "  --delete PAGE       then delete page PAGE (numbered as in IN)\n"
       "  --undo              then undo the step: OUT shows the pages turned as they were in IN\n",
       {"IN", "OUT", "RANGE", "TURN"}, 4, 4, {{"delete", 1, nullptr}, {"undo", 0, nullptr}}, true, tvtoolRotate},
      {"crop", "IN OUT RANGE LEFT BOTTOM RIGHT TOP [--media] [--delete PAGE] [--undo] [--password PW]",
       "set the CropBox of the pages of RANGE, as one undo step",
       "The box is in points of the page's own (unrotated) space.\n"
       "  --media             set the MediaBox too\n"
       "  --delete PAGE       then delete page PAGE (numbered as in IN)\n"
       "  --undo              then undo the step: OUT has the boxes of IN (a page without a CropBox\n"
       "                      has none again)\n",
       {"IN", "OUT", "RANGE", "LEFT", "BOTTOM", "RIGHT", "TOP"}, 7, 7,
       {{"media", 0, nullptr}, {"delete", 1, nullptr}, {"undo", 0, nullptr}}, true, tvtoolCrop},
      {"resize", "IN OUT RANGE SCALEX SCALEY [--content] [--delete PAGE] [--undo] [--password PW]",
       "scale the pages of RANGE by SCALEX and SCALEY, as one undo step",
       "  --content           scale the content with the page (about the MediaBox's lower left\n"
       "                      corner); without it the boxes change about their centre\n"
       "  --delete PAGE       then delete page PAGE (numbered as in IN)\n"
       "  --undo              then undo the step: OUT has the boxes and contents of IN\n",
       {"IN", "OUT", "RANGE", "SCALEX", "SCALEY"}, 5, 5,
       {{"content", 0, nullptr}, {"delete", 1, nullptr}, {"undo", 0, nullptr}}, true, tvtoolResize},
      {"extract", "IN OUT RANGE [--password PW]", "write the pages of RANGE into a new file",
       "The pages come in the order RANGE gives them.\n", {"IN", "OUT", "RANGE"}, 3, 3, {}, true,
       tvtoolExtract},
      {"across", "IN OUT PAGE LEFT BOTTOM RIGHT TOP RANGE (--clone [--delete-first] [--batch N] | --delete) [--odd | --even] [--password PW]",
       "copy the objects inside a box of PAGE onto the pages of RANGE, or delete what lies there",
       "The objects inside the box (points, y up) are selected as a marquee selects them.\n"
       "  --clone         copy them onto every page of RANGE at the same place\n"
       "  --delete-first  with --clone: first delete what lies in their places on each page\n"
       "  --delete        delete from every page of RANGE what lies in their places\n"
       "  --odd, --even   only the odd or even pages of RANGE\n"
       "  --batch N       with --clone: as the window clones over more pages than undo keeps, in\n"
       "                  batches of N pages without undo, OUT written and read again after each\n",
       {"IN", "OUT", "PAGE", "LEFT", "BOTTOM", "RIGHT", "TOP", "RANGE"}, 8, 8,
       {{"clone", 0, nullptr}, {"delete-first", 0, nullptr}, {"delete", 0, nullptr}, {"odd", 0, nullptr},
        {"even", 0, nullptr}, {"batch", 1, nullptr}},
       true, tvtoolAcross},
      {"split", "IN FOLDER N [--password PW]", "cut IN into new files of N pages each in FOLDER",
       "The files are named BASE-FFF-LLL.pdf after IN and their first and last page; the last takes\n"
       "the pages that remain.\n",
       {"IN", "FOLDER", "N"}, 3, 3, {}, true, tvtoolSplit},
      {"extract-objects", "IN OUT PAGE KIND [--password PW]",
       "write page PAGE with only its visuals of KIND into a new file",
       "KIND is text, path (painted and clipping paths) or image (image XObjects and inline\n"
       "images). The one page of OUT is written from the page's display list without the other\n"
       "visuals; a kept visual keeps the clipping paths around it. Annotations are left out.\n",
       {"IN", "OUT", "PAGE", "KIND"}, 4, 4, {}, true, tvtoolExtractObjects},
      {"insert", "IN OUT AT OTHER [RANGE] [--password PW]", "insert pages of OTHER before page AT",
       "All pages of OTHER, or those of RANGE; AT one past the last page appends.\n",
       {"IN", "OUT", "AT", "OTHER", "RANGE"}, 4, 5, {}, true, tvtoolInsert},
      {"join", "-o OUT IN... [--password PW]", "write the pages of every IN, in order",
       "IN may be a PDF file or a picture (JPEG, PNG, TIFF, BMP, GIF), which becomes a page.\n"
       "  -o, --output OUT    the file to write\n"
       "Without -o the first argument is OUT, and must not exist yet: an existing file there is\n"
       "an input, never overwritten.\n",
       {"IN"}, 1, -1, {{"output", 1, "-o"}}, true, tvtoolJoin},
      {"rewrite", "IN OUT [RANGE] [--password PW]",
       "write the pages of RANGE again from their display lists",
       "Every page of RANGE (all pages without one) is marked edited, and the save writes its\n"
       "content stream again from what the engine read of it; the other pages are copied as they\n"
       "are. A page whose content cannot be read to its end is not rewritten: the command fails\n"
       "and OUT is not written.\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {}, true, tvtoolRewrite},
      {"edit-open", "IN OUT [RANGE] [--password PW]",
       "open the pages of RANGE for editing and save without a change",
       "Every page of RANGE (all pages without one) is opened for editing as the editor does: its\n"
       "text becomes text lines and galleys, and the page is written again from its display list\n"
       "so that its layout data is stored. A page that cannot be opened for editing fails the\n"
       "command and OUT is not written.\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {}, true, tvtoolEditOpen},
      {"find", "FILE TEXT [--case] [--words] [--regex] [--wildcards] [--skip-white-space] [--pages FIRST-LAST] [--even | --odd] [--edit] [--password PW]",
       "find text in each page's text and print each match",
       "Each page's text is read once, as `tvtool text` reads it, and searched; no page is opened for\n"
       "editing. One line per match:\n"
       "  page N [LEFT BOTTOM RIGHT TOP]: BEFORE[MATCH]AFTER\n"
       "then \"matches: COUNT\". Letters match either case unless --case is given; --words takes\n"
       "whole words only; --wildcards makes ? one character, * any run and + at least one;\n"
       "--skip-white-space passes over spaces the text has and TEXT has not. --pages searches pages\n"
       "FIRST to LAST (from 1); --even and --odd search only the even or odd page numbers. The text\n"
       "knows lines, not paragraphs: a match may run over a paragraph end.\n"
       "--edit searches as the editor's Find Next does, for callers that need its text selections:\n"
       "the pages that may hold TEXT are opened for editing and their galleys searched in order, and\n"
       "no match runs over a paragraph end. --regex takes TEXT as a regular expression (PCRE), matched\n"
       "that way within each paragraph.\n",
       {"FILE", "TEXT"}, 2, 2,
       {{"case", 0, nullptr}, {"words", 0, nullptr}, {"regex", 0, nullptr}, {"wildcards", 0, nullptr},
        {"skip-white-space", 0, nullptr}, {"pages", 1, nullptr}, {"even", 0, nullptr}, {"odd", 0, nullptr},
        {"edit", 0, nullptr}},
       true, tvtoolFind},
      {"edit", "IN OUT --script FILE [--password PW]", "run a script of editing steps and save",
       "FILE holds one step a line (blank lines and lines starting with # are skipped):\n"
       "  select-all PAGE, select-rect PAGE X0 Y0 X1 Y1   select objects of a page (points)\n"
       "  move DX DY, rotate DEGREES, skew DEGREES, scale SX SY   transform the selection\n"
       "    (rotate, skew and scale about the selection's centre; a negative factor flips)\n"
       "  align left|right|top|bottom|centre|middle, distribute h|v\n"
       "  group, ungroup, clip, unclip, front, back, delete\n"
       "  lock, unlock-all (the page's locked objects become the selection), clip-add, clip-remove,\n"
       "    border W|none, background white|black|none (selected text boxes), arrows START END (kinds\n"
       "    0 to 10, -1 leaves that end), no-fill, no-line\n"
       "  copy (prints the clipboard file), paste PAGE [CLIPBOARD-FILE]\n"
       "  extract FILE   the selected objects alone as a one-page PDF (prints how many)\n"
       "  undo (one step; says when nothing is left), redo (undone steps are not kept)\n"
       "  draw-line|draw-rect|draw-ellipse [PAGE] X0 Y0 X1 Y1 [--width W] [--stroke G] [--fill G]\n"
       "    (gray levels 0-1 or none; the page of the last select step without PAGE; the shape is\n"
       "    then selected), set-dash solid|dotted|dashed|D... (dash of the selected paths)\n"
       "  draw-polygon [PAGE] X0 Y0 X1 Y1 ... [--width W] [--stroke G] [--fill G]   through 2 to 64\n"
       "    corners, as the Pen tool draws (closed when the last corner repeats the first)\n"
       "  set-fill R G B, set-stroke R G B (0 to 1), set-width W, set-opacity A (0 to 1): the\n"
       "    selection's paint; each prints the selection's common fill, stroke, width and opacity\n"
       "  new-text-box PAGE X0 Y0 X1 Y1 [--font NAME] [--size PT], link-text-box PAGE X0 Y0 X1 Y1\n"
       "  select-text PAGE X0 Y0 X1 Y1 (caret when both points meet), smart-quotes on|off\n"
       "  type TEXT (\\n a paragraph mark), keystrokes TEXT (one at a time; prints the median time),\n"
       "  delete N (the selection, else N after the caret; -N before it), set-size PT,\n"
       "  set-superscript, set-space-after PT, copy-text, copy-html (print the selected text)\n"
       "  valign top|middle|bottom, split-paragraphs (one box per paragraph), merge-vertically (boxes\n"
       "    one under another become one): on the selected text boxes (select-rect opens the page\n"
       "    for editing in a script with text steps), else on the caret's box; print the count\n"
       "The script is checked before IN is opened: an unknown step or a bad argument is a usage\n"
       "error naming its line. A step that fails ends the command and OUT is not written.\n",
       {"IN", "OUT"}, 2, 2, {{"script", 1, nullptr}}, true, tvtoolEditObjects},
      {"respages", "IN OUT (--add FONTS.pdf | --remove | --extract) [--password PW]",
       "add, remove or extract the hidden resource pages that carry fonts",
       "  --add FONTS.pdf     the pages of FONTS.pdf become the resource pages; OUT is the document\n"
       "  --remove            the resource pages and what only they use go; OUT is the document\n"
       "  --extract           OUT is a new file of the resource pages, in order\n"
       "Prints the number of resource pages after the change (or the pages written).\n",
       {"IN", "OUT"}, 2, 2, {{"add", 1, nullptr}, {"remove", 0, nullptr}, {"extract", 0, nullptr}}, true,
       tvtoolResPages},
      {"annots", "FILE [PAGE] [--password PW]", "list the annotations of each page (or of page PAGE)",
       "One line an annotation, in the order of the page's Annots:\n"
       "'page P: KIND [LEFT BOTTOM RIGHT TOP] flags F [contents \"TEXT\"] [-> TARGET]'. KIND is the\n"
       "Subtype, the rectangle normalised ('[none]' without one, '[invalid]' when it is not four\n"
       "finite numbers), TEXT the Contents (UTF-8, quotes, backslashes and control characters\n"
       "escaped). A link's TARGET is 'page N', 'uri ADDRESS', 'file PATH', 'action KIND',\n"
       "'unresolved' or 'none'. An entry that is no dictionary prints 'page P: entry I is not a\n"
       "dictionary'.\n",
       {"FILE", "PAGE"}, 1, 2, {}, true, tvtoolAnnots},
      {"annotate",
       "IN OUT PAGE KIND X0,Y0,X1,Y1 [--contents TEXT] [--colour R,G,B] [--uri URI | --page N] [--name STAMP]\n"
       "[--icon ICON] [--password PW]",
       "create one annotation with its appearance and save",
       "KIND: Text, Square, Circle, Line, Ink, Polygon, Highlight, Underline, StrikeOut, Squiggly, Caret,\n"
       "Stamp, FreeText or Link. The annotation covers the rectangle on page PAGE (from 1) and gets the geometry\n"
       "of its kind inside it (one quad for the text markups, a diagonal Line, a triangle Polygon, a\n"
       "zigzag Ink stroke) and its built appearance. A Stamp shows the artwork of --name (a standard\n"
       "stamp name, Draft by default) and takes its size, its upper-left corner kept; a Text note shows\n"
       "the icon --icon (Note, Comment, Help, Insert, Key, NewParagraph or Paragraph; Note by default).\n"
       "A Link takes --uri or --page\n"
       "(its target page, from 1). --colour gives C (three numbers 0..1); without it the annotation has\n"
       "no colour and is drawn in its kind's default. The page's other annotations that store no\n"
       "appearance get one too. A FreeText is its --contents text laid out in the rectangle in Helvetica 12\n"
       "in the --colour (black without it), with DA, Contents and DS.\n",
       {"IN", "OUT", "PAGE", "KIND", "RECT"}, 5, 5,
       {{"contents", 1, nullptr}, {"colour", 1, nullptr}, {"uri", 1, nullptr}, {"page", 1, nullptr},
        {"name", 1, nullptr}, {"icon", 1, nullptr}}, true,
       tvtoolAnnotate},
      {"labels", "FILE [--password PW]", "print the page label of every page",
       "One label a line (UTF-8); a document without labels prints the page numbers.\n", {"FILE"}, 1, 1,
       {}, true, tvtoolLabels},
      {"outline", "FILE [--password PW]", "print the bookmarks",
       "One bookmark a line in reading order: its level (0 for the top), its title (UTF-8) and the page\n"
       "(from 1) its destination shows, '-' when none, separated by tabs.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolOutline},
      {"content-box", "FILE PAGE [--password PW]", "print the box of what a page shows",
       "The union of the boxes of the page's visuals within its crop box, 'X0 Y0 X1 Y1' in PDF units\n"
       "(lower left first), or 'empty' for a page that shows nothing. PAGE counts from 1.\n",
       {"FILE", "PAGE"}, 2, 2, {}, true, tvtoolContentBox},
      {"articles", "FILE [--password PW]", "print the article threads and their beads",
       "Each thread: 'thread N TITLE BEADS' ('-' for no title), then its beads in reading order:\n"
       "'  bead K page P [X0 Y0 X1 Y1]' (P from 1, '-' for none).\n",
       {"FILE"}, 1, 1, {}, true, tvtoolArticles},
      {"article-add", "IN OUT PAGE RECT [PAGE RECT]... [--password PW]", "add an article thread of beads",
       "Makes a new thread titled 'Untitled' whose beads are the rectangles X0,Y0,X1,Y1 on the pages\n"
       "(from 1) in the order given, saves OUT and prints the threads as 'articles' does.\n",
       {"IN", "OUT", "PAGE", "RECT"}, 4, -1, {}, true, tvtoolArticleAdd},
      {"article-delete", "IN OUT THREAD (bead K | beads A B | pages P Q | all) [--password PW]",
       "delete article beads or a whole thread",
       "Deletes from thread THREAD (from 1) bead K, the beads A to B, the beads on pages P to Q or the\n"
       "whole thread, and saves OUT. A thread that 'pages' leaves empty is deleted; 'bead' on a thread's\n"
       "only bead and 'beads' covering all of them are refused (error 12): use 'all'.\n",
       {"IN", "OUT", "THREAD", "WHAT"}, 4, 6, {}, true, tvtoolArticleDelete},
      {"link-add", "IN OUT PAGE X0,Y0,X1,Y1 TYPE [VALUE] [--to-page P] [--label TEXT] [--ignore-borders] [--visible] [--open-in N] [--password PW]",
       "add a link or an export box as the link dialog makes it",
       "TYPE goto (VALUE: target page from 1), file (VALUE: the file; --open-in 0 preference, 1 new\n"
       "window, 2 same window) or uri (VALUE: the address, kept as given) makes a link; crop-box,\n"
       "image-box or table-box a box over PAGE to --to-page with --label (--ignore-borders for a table\n"
       "box). --visible gives a border of width 1. Saves OUT and prints 'KIND page P [X0 Y0 X1 Y1]'.\n",
       {"IN", "OUT", "PAGE", "RECT", "TYPE", "VALUE"}, 5, 6,
       {{"to-page", 1, nullptr}, {"label", 1, nullptr}, {"ignore-borders", 0, nullptr}, {"visible", 0, nullptr},
        {"open-in", 1, nullptr}},
       true, tvtoolLinkAdd},
      {"synth-bookmarks", "IN OUT [--font NAME] [--password PW]",
       "make the outline from the document's headings (synthetic bookmarks)",
       "Every page is analysed; paragraphs whose main font the document's font statistics rank as a\n"
       "heading become bookmarks, nested by that rank, each leading to its paragraph; running headers\n"
       "and footers repeated on several pages are left out. They replace the document's outline.\n"
       "Prints 'bookmark: RANK page N: TITLE' for each and 'bookmarks: COUNT'; a document without\n"
       "headings keeps its outline.\n"
       "  --font NAME         only headings in this font count (a bookmark font filter)\n",
       {"IN", "OUT"}, 2, 2, {{"font", 1, nullptr}}, true, tvtoolSynthBookmarks},
      {"article-info", "IN OUT THREAD [--title T] [--subject S] [--author A] [--keywords K] [--repeat-bead K --to-page P] [--password PW]",
       "set an article thread's information and repeat a bead on following pages",
       "Writes the entries given into the information of thread THREAD (from 1); --repeat-bead copies\n"
       "bead K (from 1) onto every page after its own up to page P. Saves OUT and prints the thread's\n"
       "Title, Subject, Author and Keywords ('-' for none) and its beads as 'bead K page P'.\n",
       {"IN", "OUT", "THREAD"}, 3, 3,
       {{"title", 1, nullptr}, {"subject", 1, nullptr}, {"author", 1, nullptr}, {"keywords", 1, nullptr},
        {"repeat-bead", 1, nullptr}, {"to-page", 1, nullptr}},
       true, tvtoolArticleInfo},
      {"outline-edit", "IN OUT STEP... [--password PW]", "add, rename, move and delete bookmarks",
       "Applies the steps in order, saves OUT and prints the outline as 'outline' does. PATH names a\n"
       "bookmark by its positions from 1 at that step ('2.1': the first child of the second one).\n"
       "  append TITLE PAGE            a new last top-level bookmark showing PAGE\n"
       "  add-child PATH TITLE PAGE    a new last child of PATH\n"
       "  rename PATH TITLE\n"
       "  move PATH after|into PATH    follow the second bookmark, or become its last child\n"
       "  delete PATH                  the bookmark with its children\n",
       {"IN", "OUT", "STEP"}, 3, -1, {}, true, tvtoolOutlineEdit},
      {"annot-edit", "IN OUT PAGE INDEX STEP... [--password PW]", "move, resize, recolour and delete an annotation",
       "Edits annotation INDEX (from 1, in the order parsed-annots prints) of page PAGE with the steps\n"
       "in order, saves OUT and prints 'annotation: KIND rect=[L B R T] colour=R,G,B' (or 'deleted').\n"
       "  move DX DY, resize X0,Y0,X1,Y1   the rectangle (point lists move with it)\n"
       "  contents TEXT, title TEXT        new texts (UTF-8); an empty TEXT removes the entry\n"
       "  colour R,G,B, interior R,G,B     stroke and interior colours, components 0 to 1\n"
       "  width W                          the line width\n"
       "  icon NAME                        Note, Comment, Help, Insert, Key, NewParagraph, Paragraph\n"
       "  delete, undo                     take the annotation off the page, bring it back\n"
       "  text:STRING                      a FreeText's text laid out again (Contents follows, RC goes)\n"
       "INDEX new:KIND:X0,Y0,X1,Y1 first makes an annotation of KIND (Text, FreeText, Square, Circle,\n"
       "Highlight, StrikeOut, Underline, Squiggly, Caret) there; the steps are then optional.\n",
       {"IN", "OUT", "PAGE", "INDEX", "STEP"}, 4, -1, {}, true, tvtoolAnnotEdit},
      {"parsed-annots", "FILE [PAGE] [--password PW]", "print the parsed annotation records of the pages",
       "For every page (or page PAGE, from 1), one line per markup annotation in list order:\n"
       "'page N: KIND rect=[L B R T] flags=F colour=R,G,B|none opacity=O appearance=[L B R T]|none',\n"
       "the appearance box that of the stored appearance read, relative to the rectangle's lower-left\n"
       "corner ('none' for an annotation kept without one). Links, popups and widgets have no records.\n",
       {"FILE", "PAGE"}, 1, 2, {}, true, tvtoolParsedAnnots},
      {"trace", "FILE [PAGE] [--password PW]", "print each page's drawing events in drawing order",
       "For every page (or page PAGE, from 1): a line 'page N mediabox=[...]', then one line per\n"
       "event: fill_path, stroke_path, clip_path, clip_stroke_path, fill_image, fill_image_mask,\n"
       "fill_shade, begin_tile/end_tile, and begin_group/end_group around a form's content, with\n"
       "the fill rule, colour and bounds; text as fill_text, stroke_text, clip_text or ignore_text\n"
       "(by its render mode) with its font, size and glyph count, then a line 'g unicode=U+XXXX\n"
       "x=X y=Y' per glyph with its Unicode and origin. Clips are kept as drawn; visuals on hidden layers are left\n"
       "out and counted in a line 'hidden N'. A page that cannot be read completely prints what was\n"
       "read, its error on standard error, and the exit status is 1.\n",
       {"FILE", "PAGE"}, 1, 2, {}, true, tvtoolTrace},
      {"analyse", "FILE [PAGE] [--json] [--password PW]", "print what page analysis finds on each page",
       "Analyses each page (or page PAGE, from 1) and prints, in reading order, its galleys with\n"
       "their boxes, paragraphs with their lines and words, tables with rows and cells, and stories.\n"
       "Boxes are in points of the page as shown, origin top-left, y downwards. --json prints one\n"
       "object {\"file\", \"pages\": [...]}. When an analysis fails, its error goes to standard error\n"
       "and the exit status is 1.\n",
       {"FILE", "PAGE"}, 1, 2, {{"json", 0, nullptr}}, true, tvtoolAnalyse},
      {"text", "FILE [PAGE] [--chars] [--reading-order] [--password PW]", "print the text of each page (or of page PAGE)",
       "The Unicode text (UTF-8) of the page's text in content order, one line per text line, a\n"
       "form feed between pages. A gap wider than a tenth of the font size reads as a space. A page\n"
       "that cannot be read completely gives what was read, its error on standard error, and the\n"
       "exit status is 1.\n"
       "--chars prints one line per character instead: 'U+XXXX x=X y=Y mode=M fill=0|1 stroke=0|1\n"
       "angle=DEGREES hscale=PERCENT skewed=0|1 size=S' (start point, render mode, whether it paints\n"
       "with its fill and stroke colour, direction and horizontal scale of its text matrix).\n"
       "--reading-order analyses the page and prints its text in the reading order of its galleys,\n"
       "paragraph by paragraph, a blank line between paragraphs.\n",
       {"FILE", "PAGE"}, 1, 2, {{"chars", 0, nullptr}, {"reading-order", 0, nullptr}}, true, tvtoolText},
      {"fonts", "FILE [--programs] [--password PW]", "list the fonts the pages use",
       "One line per font dictionary: the document's font list (the fonts of the pages' resources\n"
       "and of the forms they draw), then the fonts of patterns and annotation appearances:\n"
       "  NAME TYPE emb=yes|no sub=yes|no uni=yes|no NUM GEN [program=FILE|embedded|none]\n"
       "NAME is the BaseFont ([none] without one; spaces as #20); TYPE is the kind of program in the\n"
       "words of font lists (Type 1, Type 1C, Type 3, TrueType, CID Type 0, CID Type 0C, CID\n"
       "TrueType, with (OT) for OpenType programs); emb says whether the program is in the file, sub\n"
       "whether its name has a subset tag, uni whether the font has a ToUnicode map the engine read;\n"
       "NUM GEN is the font dictionary's object (0 0 when written in place). A font the engine cannot load is\n"
       "listed, its error on standard error, and the exit status is 1. With --programs the line\n"
       "ends with the program that draws the font: its own (embedded), the file of the machine that\n"
       "stands in for it (an installed font or a built-in URW Type 1 font), or none.\n",
       {"FILE"}, 1, 1, {{"programs", 0, nullptr}}, true, tvtoolFonts},
      {"installed-fonts", "[--cache FILE | --no-cache] [--folder DIR]",
       "list the installed fonts, one line per face",
       "One line per face of every TrueType, OpenType and collection file fontconfig lists as an\n"
       "outline font, sorted: FAMILY, STYLE, FILE and FACE (the face's number in a collection, 0\n"
       "for other files), separated by tabs. Family and style are those of the font's name table.\n"
       "The list is read from the cache file while the set of font files is unchanged; otherwise\n"
       "it is built from the files and the cache written anew.\n"
       "  --cache FILE        the cache file (else fontcache in the user's cache folder)\n"
       "  --no-cache          build the list from the font files; no cache is read or written\n"
       "  --folder DIR        the font files in DIR in place of fontconfig's\n",
       {}, 0, 0, {{"cache", 1, nullptr}, {"no-cache", 0, nullptr}, {"folder", 1, nullptr}}, false,
       tvtoolInstalledFonts},
      {"insert-image", "IN OUT PAGE PICTURE [--box X,Y,W,H] [--mode natural|fill|fit|stretch] [--align VH] [--replace N] [--no-clip] [--password PW]",
       "put a picture file on a page, or in place of one of its images, and save",
       "The picture (JPEG kept as it is, PNG, TIFF, BMP or GIF deflated, alpha as a soft mask, a\n"
       "TIFF's ICC profile kept; a PDF file's first page as a form) goes on PAGE (from 1) inside the\n"
       "box X,Y,W,H (page units from the lower left) by --mode (fit when not given) and --align\n"
       "(vertical T, M or B then horizontal L, C or R; MC when not given); a fill is clipped to the\n"
       "box unless --no-clip. Without --box the picture is centred on the page, scaled down to fit\n"
       "its crop box. --replace N puts it in the frame of the page's Nth image instead. Prints\n"
       "'placed: X Y W H', the new image's box.\n",
       {"IN", "OUT", "PAGE", "PICTURE"}, 4, 4,
       {{"box", 1, nullptr}, {"mode", 1, nullptr}, {"align", 1, nullptr}, {"replace", 1, nullptr}, {"no-clip", 0, nullptr}},
       true, tvtoolInsertImage},
      {"tiff2pdf", "IN OUT", "convert a TIFF file into a PDF file, one page per TIFF page",
       "Each page of the TIFF IN becomes a page of the PDF OUT at the picture's resolution (300 dpi\n"
       "when it has none), showing the picture as one image. CCITT Group 4 and Deflate data of one\n"
       "strip and JPEG data are copied as they are; other data are decoded (tiles into one picture),\n"
       "and one-bit pictures encoded as Group 4. A TIFF that cannot be converted leaves no OUT and\n"
       "the exit status is 1.\n",
       {"IN", "OUT"}, 2, 2, {}, false, tvtoolTiff2Pdf},
      {"pal2rgb", "IN OUT", "convert an 8-bit palette TIFF into an RGB TIFF",
       "Each index of IN replaced by its colour; the tags of IN are kept.\n",
       {"IN", "OUT"}, 2, 2, {}, false, tvtoolPal2Rgb},
      {"char-image", "FILE PAGE FONT CODE OUT [--size PT] [--password PW]",
       "write one character of a page's font as a grey PNG picture",
       "FONT is the font's name in the page's resources (F1); CODE the character's code, decimal or\n"
       "0xHH. The glyph at PT points (100 by default), one pixel a point, in black on white with 200\n"
       "pixels of white on every side. Prints the glyph's size in pixels and its baseline (pixels\n"
       "from the glyph origin up to its lowest row). A font without a program, or a code whose glyph\n"
       "draws nothing, is an error and leaves no OUT.\n"
       "  --size PT           the size in points, above 0 and at most 1000\n",
       {"FILE", "PAGE", "FONT", "CODE", "OUT"}, 5, 5, {{"size", 1, nullptr}}, true, tvtoolCharImage},
      {"char-scale", "FILE PAGE FONT CELLH CELLW [--password PW]",
       "print the scale and baseline that fit a page's font into a character cell",
       "The scale at which the font FONT of the page's resources is drawn in a cell CELLH high and\n"
       "CELLW wide, and the baseline it gives, as \"scale S baseline B\": Type 1 and CFF fonts by\n"
       "their font box, Type 3 fonts by their characters' pictures (scale 1 when they draw\n"
       "nothing), TrueType fonts always at 45; scale 0 for a font without a program.\n",
       {"FILE", "PAGE", "FONT", "CELLH", "CELLW"}, 5, 5, {}, true, tvtoolCharScale},
      {"render", "FILE RANGE OUT [--dpi N] [--colour rgb|grey|cmyk|mono] [--pages RANGE] [--band-budget BYTES] "
                 "[--show-fields] [--show-changes] [--outlines] [--password PW]",
       "draw the pages of RANGE into PNG, BMP, JPEG or TIFF pictures named by OUT",
       "Each page's crop box, turned by its /Rotate, on white paper, as the picture OUT's extension\n"
       "names (.png, .bmp, .jpg, .tif; PNG for any other). The file is read\n"
       "once for all the pages. RANGE as one page number writes OUT as given; otherwise OUT holds %d\n"
       "(or %0Nd, padded to N digits) for the page number (out-%d.png), needed when RANGE names more\n"
       "than one page; any other '%' in OUT is a usage error.\n"
       "  --dpi N             dots per inch (72 unless given)\n"
       "  --colour C          rgb (8-bit, unless given), grey, cmyk (TIFF only) or mono (one bit a\n"
       "                      pixel; not in a JPEG)\n"
       "  --pages RANGE       the pages of RANGE as the pages of one TIFF file OUT (PAGE not drawn)\n"
       "  --band-budget BYTES draw in bands of at most BYTES (else one band)\n"
       "  --show-fields       shade the characters of fields in text in their fields' colours\n"
       "  --show-changes      paint changed text (the change ids saved with it) in red\n"
       "  --outlines          the outline preview: paths drawn as outlines\n"
       "A page that cannot be drawn prints its error (after 'page N: ' for a range) and its picture is\n"
       "not written; the other pages are still drawn, and the exit status is 1.\n",
       {"FILE", "RANGE", "OUT"}, 3, 3,
       {{"dpi", 1, nullptr}, {"colour", 1, nullptr}, {"pages", 1, nullptr}, {"band-budget", 1, nullptr},
        {"show-fields", 0, nullptr}, {"show-changes", 0, nullptr}, {"outlines", 0, nullptr}}, true,
       tvtoolRender},
      {"images", "FILE OUTDIR [--format png|tif|jpg|bmp] [--quality N] [--password PW]",
       "export every image of the document as a picture file in OUTDIR",
       "Each image (inline images too) at its own size in samples and 72 dpi, as OUTDIR/pP-N.EXT\n"
       "(P the page from 1, N the image's place on the page in display order from 1). Prints\n"
       "'PATH WIDTHxHEIGHT SPACE BITS' for each. An image that cannot be written prints its error and\n"
       "the others are still written; the exit status is then 1. Indexed images keep their palette\n"
       "(not in JPEG); a CCITT fax image keeps its data in a TIFF.\n"
       "  --format F          png (unless given), tif, jpg or bmp\n"
       "  --quality N         JPEG quality from 5 to 100 (95 unless given)\n",
       {"FILE", "OUTDIR"}, 2, 2, {{"format", 1, nullptr}, {"quality", 1, nullptr}}, true, tvtoolImages},
      {"zone", "FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT --size WxH [--colour rgb|grey|cmyk|mono|dither] [--smooth] [--password PW]",
       "render a box of page PAGE into a picture file as content export renders its zones",
       "The box in page units as the page is shown (top above bottom), into a picture of W x H pixels\n"
       "in the format of OUT's extension (.png, .bmp, .jpg, .tif or .pnm). Prints 'OUT WxH'.\n"
       "  --box T,L,B,R       the box of the page to draw\n"
       "  --size WxH          the picture's size in pixels\n"
       "  --colour C          rgb (unless given), grey, cmyk (TIFF only), mono or dither (one bit a\n"
       "                      pixel; not in a JPEG); a .pnm takes rgb and grey only\n"
       "  --smooth            drawn at twice the size and averaged down (not for mono or dither)\n",
       {"FILE", "PAGE", "OUT"}, 3, 3,
       {{"box", 1, nullptr}, {"size", 1, nullptr}, {"colour", 1, nullptr}, {"smooth", 0, nullptr}}, true, tvtoolZone},
      {"resample-images",
       "IN OUT [--colour THRESH:TARGET[:jpg|png|auto]] [--grey THRESH:TARGET[:jpg|png|auto]] "
       "[--mono THRESH:TARGET[:g3|g4|zip]] [--to-grey] [--crop] [--inline] [--quality N] [--password PW]",
       "resample the images of the document to lower resolutions and save it as OUT",
       "Each image of at least 50 x 50 pixels whose placed resolution (pixels per inch) exceeds THRESH\n"
       "(any when THRESH is 0) and TARGET in either direction is resampled to TARGET, written as the\n"
       "kind says (auto: JPEG for a JPEG source, else TIFF/Zip for colour, PNG for grey, the source's\n"
       "fax coding for one-bit images) and put back in its place. A class without its option is left\n"
       "alone. Prints 'page P: replaced N' for each page that changed, then 'replaced: N' and\n"
       "'skipped: ALL stencil S indexed I cmyk1 C'.\n"
       "  --to-grey           every colour image becomes grey\n"
       "  --crop              images are cut to the part the page shows\n"
       "  --inline            inline images too\n"
       "  --quality N         JPEG quality 1 to 100 (75 unless given)\n",
       {"IN", "OUT"}, 2, 2,
       {{"colour", 1, nullptr}, {"grey", 1, nullptr}, {"mono", 1, nullptr}, {"to-grey", 0, nullptr},
        {"crop", 0, nullptr}, {"inline", 0, nullptr}, {"quality", 1, nullptr}},
       true, tvtoolResampleImages},
      {"picture-convert", "SRC DST", "convert a picture file into the format of DST's extension",
       "SRC (JPEG, PNG, TIFF, BMP or GIF) is written to DST without compression, in the format its\n"
       "extension names, through the picture library.\n",
       {"SRC", "DST"}, 2, 2, {}, false, tvtoolPictureConvert},
      {"stripes", "FILE PAGE OUT [--dpi N] [--grey] [--annots] [--password PW]",
       "draw page PAGE in stripes as printing does, into a portable anymap OUT",
       "The page's crop box, turned by its /Rotate, at its actual size, on white paper. It is drawn\n"
       "in the horizontal stripes printing uses at that resolution (1 up to 50 dpi, else dpi / 50 + 0.9:\n"
       "2 at 72 dpi, 6 at 300, 12 at 600), each smoothed and passed through a temporary file, and\n"
       "written as one binary PNM picture (P6, P5 with --grey); OUT is replaced only when it is whole.\n"
       "  --dpi N             dots per inch, a whole number from 1 to 2400 (72 unless given)\n"
       "  --grey              grey samples (P5), as printing in greyscale\n"
       "  --annots            keep the page's annotations, as printing them does (else they are left\n"
       "                      out); this version draws no annotation appearances yet\n"
       "A page drawn from what could be read of its damaged content prints a warning.\n",
       {"FILE", "PAGE", "OUT"}, 3, 3, {{"dpi", 1, nullptr}, {"grey", 0, nullptr}, {"annots", 0, nullptr}}, true,
       tvtoolStripes},
      {"watermark", "IN OUT SOURCE [RANGE] [--page N] [--opacity PERCENT] [--password PW]",
       "place a page of SOURCE on the pages of RANGE as a watermark",
       "Page N of SOURCE (1 unless given) is placed on each page as the watermark dialog places it (fit\n"
       "mode, no placement rectangle), as a form marked DravikWatermark; every page without RANGE.\n"
       "Pages of one size and turn share one form.\n"
       "  --page N            the page of SOURCE (from 1)\n"
       "  --opacity PERCENT   how opaque the watermark is drawn, 1 to 100 (100 unless given)\n",
       {"IN", "OUT", "SOURCE", "RANGE"}, 3, 4, {{"page", 1, nullptr}, {"opacity", 1, nullptr}},
       true, tvtoolWatermark},
      {"embed-font", "IN OUT FONTFILE [--face N] [--simple] [--show TEXT] [--password PW]",
       "add FONTFILE to page 1 as a new embedded font",
       "The font file (a TrueType or OpenType file, or face N of a collection) becomes a font of the\n"
       "document as an installed font does: a Type 0 font with Identity-H encoding, or a simple font\n"
       "when it is symbolic or --simple is given. It goes into page 1's resources under the first free\n"
       "name TvF1, TvF2, ... Prints 'font: BASEFONT TYPE resource=/NAME'.\n"
       "  --face N            the face of a collection (0 unless given)\n"
       "  --simple            keep a simple font (no conversion to a Type 0 font)\n"
       "  --show TEXT         also show TEXT (UTF-8) in the font on page 1, 24 points at (36, 36)\n",
       {"IN", "OUT", "FONTFILE"}, 3, 3, {{"face", 1, nullptr}, {"simple", 0, nullptr}, {"show", 1, nullptr}}, true,
       tvtoolEmbedFont},
      {"unwatermark", "IN OUT [RANGE] [--password PW]", "take the watermarks off the pages of RANGE",
       "Every drawing of a watermark form (a form marked DravikWatermark) at page level goes from the\n"
       "pages of RANGE (all pages without one); the rest of each page is written again as it was.\n"
       "Prints 'page N: removed K [LEFT BOTTOM RIGHT TOP]' for each page that had one, with the area\n"
       "the watermark covered. A page whose content cannot be read to its end is left as it is, its\n"
       "error printed as 'page N: error CODE: MESSAGE'; the other pages are still done and OUT is\n"
       "written, and the exit status is 1.\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {}, true, tvtoolUnwatermark},
      {"opacity-group", "IN OUT PAGE FROM TO PERCENT [--multiply] [--password PW]",
       "draw objects FROM to TO of PAGE as one translucent piece",
       "The page's objects FROM to TO (from 1, in drawing order at page level) become one form of their\n"
       "own, a transparency group drawn at PERCENT opacity (0 to 100) in Normal mode, or Multiply with\n"
       "--multiply; drawn opaque in Normal mode they become a plain group. Prints 'grouped: N objects\n"
       "as a transparency form' (or 'as a group').\n"
       "  --multiply          blend the form with what lies under it in Multiply mode\n",
       {"IN", "OUT", "PAGE", "FROM", "TO", "PERCENT"}, 6, 6, {{"multiply", 0, nullptr}}, true, tvtoolOpacityGroup},
      {"preflight", "FILE [--password PW]", "list the text boxes whose text does not fit (preflight)",
       "One line per finding: 'page N: MESSAGE (object LOCATION)' (a portfolio's findings name their\n"
       "member first), then 'findings: COUNT'. A check this version cannot make is printed as an\n"
       "error after the findings, with exit status 1.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolPreflight},
      {"page-attrs", "IN OUT PAGE KEY=VALUE... [--password PW]", "set typed attributes of a page",
       "The keys, kinds and choices are the PageAttributes definition of the product configuration\n"
       "(data/product.xml). An unknown key or a value of the wrong kind is a usage error. Prints every\n"
       "attribute of the page as stored.\n",
       {"IN", "OUT", "PAGE", "KEY=VALUE"}, 4, -1, {}, true, tvtoolPageAttrs},
      {"hide-text", "IN OUT [RANGE] [--password PW]", "hide the text of the pages of RANGE (every page)",
       "Each string keeps its place and codes (readers still find it) but paints nothing. Prints\n"
       "'page N: hidden COUNT'. A page whose content cannot be read is left as it is, its error\n"
       "printed as 'page N: error CODE: MESSAGE'; OUT is still written, with exit status 1.\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {}, true, tvtoolHideText},
      {"outline-text", "IN OUT [RANGE] [--document] [--password PW]", "turn the text of the pages of RANGE (every page) into outlines",
       "Each painted glyph becomes a path with the text's paint, clipping text a clip path of its glyphs,\n"
       "and text boxes are converted too: the page looks the same and holds no text. Prints 'page N:\n"
       "outlined COUNT' (', kept COUNT' for invisible, clipped-away or Type 3 text, which stays text).\n"
       "A text whose font program cannot be loaded stays text and its page prints 'page N: error CODE:\n"
       "MESSAGE'; the other pages are done and OUT is written, with exit status 1.\n"
       "  --document  convert the whole document as the window's outline copy does (no RANGE): the\n"
       "              first failure ends it, and the fonts go when no page shows text any more\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {{"document", 0, nullptr}}, true, tvtoolOutlineText},
      {"margins", "IN OUT RANGE LEFT BOTTOM RIGHT TOP [--password PW]", "set the page margins of RANGE",
       "Widths in points inward from each page's CropBox, stored in the page's Margins entry.\n",
       {"IN", "OUT", "RANGE", "LEFT", "BOTTOM", "RIGHT", "TOP"}, 7, 7, {}, true, tvtoolMargins},
      {"set-info", "IN OUT KEY=VALUE... [--password PW]", "set document information entries",
       "KEY is Title, Subject, Author or Keywords; VALUE is UTF-8, written as a PDF text string.\n",
       {"IN", "OUT", "KEY=VALUE"}, 3, -1, {}, true, tvtoolSetInfo},
      // The layers of a document.
      {"layers", "FILE [--password PW]", "print the layers as the layers pane shows them",
       "One entry a line, indented two spaces a level: 'label TEXT', or 'on NAME' / 'off NAME' for a\n"
       "layer as the document's default configuration sets it.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolLayers},
      {"layer-rename", "IN OUT OLD NEW [--password PW]", "rename the layers named OLD",
       "Every layer of the layers pane's tree named OLD is named NEW; an OLD that no layer has or an\n"
       "empty NEW is a usage error.\n",
       {"IN", "OUT", "OLD", "NEW"}, 4, 4, {}, true, tvtoolLayerRename},
      {"font-report", "FILE [--charset CHARSET.pdf] [--html OUT.html] [--variants] [--password PW]",
       "audit the fonts against a character set (the font report)",
       "The character set is the text of the first page of CHARSET.pdf, else every character the\n"
       "document's own text uses. The fonts are checked by name and style (copies of one font under\n"
       "different subset tags together); symbol and Type 3 fonts are not checked. Prints\n"
       "'characters: N', then one block per record:\n"
       "  font: NAME\n"
       "    fonts: COUNT            the document fonts checked under the name\n"
       "    missing: U+XXXX ...     characters of the set none of them shows (none)\n"
       "    unembedded: NAMES       fonts without an embedded program (none)\n"
       "    no-tounicode: NAMES     fonts without a ToUnicode map (none)\n"
       "    many-to-one: NAMES      fonts whose ToUnicode map gives several codes one letter (none)\n"
       "    on-disk: yes|no         an installed font of the name (that shows every missing one)\n"
       "    style: STYLE            with --variants: the font's style,\n"
       "    variants: STYLES        and the other styles of its family that exist (none)\n"
       "and 'records: N'.\n"
       "  --charset CHARSET.pdf  the character set's file\n"
       "  --html OUT.html        also write the HTML font report\n"
       "  --variants             look for the bold and italic variants of each font\n",
       {"FILE"}, 1, 1, {{"charset", 1, nullptr}, {"html", 1, nullptr}, {"variants", 0, nullptr}}, true,
       tvtoolFontReport},
      {"replace-font", "IN OUT FONT REPLACEMENT [UID] | FILE --list [--password PW]",
       "record a font replacement in the replacement dictionary, or list them",
       "Stores FONT = [/REPLACEMENT (UID) ...] in ReplaceFonts of the document's private dictionary\n"
       "(UID \"0\" when not given) and saves OUT; a replacement by the same name is ignored. --list\n"
       "prints 'FONT -> REPLACEMENT uid UID codes [C...]' per entry and 'replacements: N'.\n",
       {"IN", "OUT", "FONT", "REPLACEMENT", "UID"}, 1, 5, {{"list", 0, nullptr}}, true, tvtoolReplaceFont},
      {"embed-fonts", "IN OUT [--password PW]", "embed an installed font for every font the file lacks",
       "Each text of the pages whose font has no embedded program takes an embedded installed font\n"
       "that stands for it: the installed font of the file the engine draws it with, else the default\n"
       "font (for a built-in Type 1 program, its OpenType twin). Its characters are re-coded for the\n"
       "new font; a control character the new font cannot type is dropped. A font nothing installed\n"
       "can stand for is named on standard error and left as it is. A page whose content cannot be\n"
       "read to its end is left as it is. Prints 'embedded: N fonts' and the output.\n",
       {"IN", "OUT"}, 2, 2, {}, true, tvtoolEmbedFonts},
      {"pdfa-fonts", "IN OUT [--password PW]", "prepare the fonts of the file as PDF/A needs them",
       "The step of embed-fonts for every text, embedded fonts repaired (CharSet of Type 1 fonts,\n"
       "symbolic TrueType fonts with one cmap, CID widths), then the save's PDF/A font step: CIDSet\n"
       "streams and identity CIDToGIDMaps of CID fonts, CharSet of Type 1 fonts. The file claims no\n"
       "PDF/A conformance. A font nothing can stand for stops the command (error 50).\n",
       {"IN", "OUT"}, 2, 2, {}, true, tvtoolPdfaFonts},
      {"hyphenate", "[--patterns FILE] [--left N] [--right N] WORD...",
       "print each word with a hyphen at every break the patterns allow",
       "FILE is a TeX pattern file (\\patterns, \\hyphenation and \\input lines); without it, hyphen.tex\n"
       "of the program's hyphenation folder, else TeX Live's. One word a line, as 'hy-phen-ation'; a\n"
       "word is looked at up to its first space, '.', ',', ';', ':' or '-'.\n"
       "  --left N            letters a break leaves before it (2, as plain TeX)\n"
       "  --right N           letters a break leaves after it (3, as plain TeX)\n",
       {"WORD"}, 1, -1, {{"patterns", 1, nullptr}, {"left", 1, nullptr}, {"right", 1, nullptr}}, false,
       tvtoolHyphenate},
      {"styles", "FILE [--password PW]", "list the named styles of the file by kind",
       "A line 'layout stamp: current' (or 'not current'), then per kind 'KIND: COUNT' and one line per\n"
       "style: its Name and every key it shows through its Parent chain. A chain that loops or runs\n"
       "too deep is shown as far as it can be followed.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolStyles},
      {"set-style", "IN OUT KIND NAME KEY VALUE [--password PW]", "set a key of a named style and save",
       "The named style of kind KIND (Para, Bullet, Field ...) called NAME, made when there is none,\n"
       "gets KEY = VALUE: /Name for a name, a number (integer without a point), else a string.\n"
       "Parent, Name and Type cannot be set.\n",
       {"IN", "OUT", "KIND", "NAME", "KEY", "VALUE"}, 6, 6, {}, true, tvtoolSetStyle},
      {"flow",
       "IN OUT PAGE --box X,Y,W,H --text FILE [--align start|end|centre|justify] [--font NAME] [--size PT]"
       " [--no-hyphenate] [--link-box [P:]X,Y,W,H]... [--grow STEP] [--autofit shrink|stretch|scale|fit] [--runaround]"
       " [--scripts auto|on|off] [--layout-data] [--password PW]",
       "add a text box filled with the text of a file, laid out, and save",
       "X,Y is the box's lower-left corner and W,H its size, in points. Each --link-box adds a box\n"
       "linked after the ones before it, on page P when given, else on PAGE. FILE is UTF-8; blank lines\n"
       "separate paragraphs and other line ends are spaces. Alignment start by default; the font\n"
       "Times-Roman and size 12 unless given; hyphenation on unless --no-hyphenate. Prints the boxes,\n"
       "the paragraphs, the lines clipped away because they did not fit, whether text is overset and\n"
       "how many paragraph searches their time limit or step budget cut short. --grow lets the\n"
       "last box follow its text down, moving the objects below it and growing the page to a multiple\n"
       "of STEP points (0: any height). --autofit fits the text to the boxes: shrink, stretch or scale\n"
       "(both) scales every font size by one text scale (printed), fit adjusts spacing and leading.\n"
       "--runaround makes the lines leave room for the pictures and boxes under the boxes.\n"
       "--scripts: shaping and right-to-left order, on when the text holds a script that needs them\n"
       "(Arabic, Hebrew, Indic ...; auto, the default) or as forced by on and off.\n"
       "--layout-data saves as the editor does, with its layout data and the stamp that makes the\n"
       "boxes' stored settings and paragraphs trusted when the file is opened again.\n",
       {"IN", "OUT", "PAGE"}, 3, 3,
       {{"box", 1, nullptr}, {"text", 1, nullptr}, {"align", 1, nullptr}, {"font", 1, nullptr},
        {"size", 1, nullptr}, {"no-hyphenate", 0, nullptr}, {"link-box", 1, nullptr, true},
        {"grow", 1, nullptr}, {"autofit", 1, nullptr}, {"runaround", 0, nullptr},
        {"scripts", 1, nullptr}, {"layout-data", 0, nullptr}},
       true,
       [](TvArgs& args) {
         // The option has to be looked at before any engine scope is opened: without it the call
         // goes straight to tvtoolFlow and no outer scope or setting comes into play. The entry
         // uses a lambda in place of a plain function name just to put this choice in front of the
         // same command.
         if (!args.has("layout-data")) return tvtoolFlow(args);
         // The command's own engine bracket nests in this one and keeps the setting.
         EngineScope engine(args.password());
         if (engine.status) return tvtoolError();
         // Set after the outer scope has been opened and before tvtoolFlow is entered, so that the
         // setting is in force during the whole of that call. Moved below the call it would come
         // too late to have any effect on it.
         zpSetAddPallexInfo(1);
         // The return value is worked out before the local scope object is destroyed. The outer
         // scope therefore stays open while tvtoolFlow runs, and its destructor, which clears the
         // password and calls zpdTerm, runs afterwards.
         return tvtoolFlow(args);
       }},
      {"hit",
       "IN OUT PAGE [X,Y]... --box X,Y,W,H --text FILE [--font NAME] [--size PT] [--words] [--password PW]",
       "lay text into a new box, save, and name the line and character under each point",
       "X,Y of --box is the box's lower-left corner and W,H its size, in points. FILE is UTF-8; blank\n"
       "lines separate paragraphs and other line ends are spaces. Laid out without hyphenation in\n"
       "Times-Roman 12 unless given, then saved as OUT. For each point X,Y prints\n"
       "'X,Y: line L index I char \"C\" box LEFT,BOTTOM,RIGHT,TOP' (L from 1, I from 0, C the character\n"
       "or U+XXXX for a control character, the box that of the character), or 'X,Y: none' when no\n"
       "line of the box answers. The box, points and boxes are in the page's coordinates as shown\n"
       "(from its lower-left corner after /Rotate). --words then prints each word of the box as\n"
       "'word L,I \"TEXT\"' and last 'words end: REASON'.\n",
       {"IN", "OUT", "PAGE", "X,Y"}, 3, -1,
       {{"box", 1, nullptr}, {"text", 1, nullptr}, {"font", 1, nullptr}, {"size", 1, nullptr},
        {"words", 0, nullptr}},
       true, tvtoolHit},
      {"field-box", "FILE PAGE X Y [--size PT] [--force-box] [--password PW]",
       "find the fill-in field of a printed form under a point",
       "Finds the field under X,Y (points, the page's own space) from the page's rules, boxes and\n"
       "underscores as the form tool does and prints 'field: LEFT BOTTOM RIGHT TOP', 'line: 0|1' (a\n"
       "line to write on) and 'box: 0|1' (a tick box), or 'field: none'. --size is the expected text\n"
       "size (14 without it); --force-box takes a shape's own box as a tick box whatever its shape.\n",
       {"FILE", "PAGE", "X", "Y"}, 4, 4, {{"size", 1, nullptr}, {"force-box", 0, nullptr}}, true, tvtoolFieldBox},
      {"type",
       "IN OUT PAGE --at X,Y [--shown] (--text TEXT | --keys KEYS | --delete N | --backspace N) [--font NAME]"
       " [--size PT] [--keystrokes] [--password PW]",
       "type, press keys or delete text at a point of a page opened for editing, reflow and save",
       "PAGE is opened for editing and clicked at X,Y as the editor's text tool does: the caret goes to\n"
       "the position nearest to X,Y in the text line in or near a box under it (X,Y in points of the\n"
       "page's own space; with --shown of the page as shown, from its lower-left corner after /Rotate).\n"
       "--text types TEXT (UTF-8) there in the font and size of the text there unless --font and --size\n"
       "are given; --delete removes N characters after the caret, --backspace N before it, as a\n"
       "selection is deleted. --keys presses KEYS, a comma-separated list, each key as the editor takes\n"
       "it (its own undo step and reflow):\n"
       "  text:STRING   types the characters of STRING, one key each (\\, is a comma, \\\\ a backslash)\n"
       "  Backspace     deletes the character before the caret\n"
       "  Delete        deletes the character after the caret\n"
       "  Enter         ends the paragraph\n"
       "  Shift+Enter   breaks the line\n"
       "a name may end in *N to press the key N times (1..10000), e.g.\n"
       "--keys 'text:Zq,Backspace*2,Enter,Shift+Enter,text:ab'; names are matched without regard to\n"
       "case and an unknown one is a usage error. The text is reflowed after every change and the\n"
       "document saved as OUT. Prints 'typed: N' or 'deleted: N' ('typed: N' and 'deleted: N' with\n"
       "--keys), and after --text 'missing: U+XXXX' (the first typed character its font cannot show) or\n"
       "'missing: none'. --keystrokes types TEXT one character at a time, each with its reflow, and\n"
       "prints the median time of a keystroke. A point with no text line near it is an error.\n",
       {"IN", "OUT", "PAGE"}, 3, 3,
       {{"at", 1, nullptr}, {"shown", 0, nullptr}, {"text", 1, nullptr}, {"keys", 1, nullptr},
        {"delete", 1, nullptr}, {"backspace", 1, nullptr}, {"font", 1, nullptr}, {"size", 1, nullptr},
        {"keystrokes", 0, nullptr}},
       true, tvtoolType},
      {"redact", "IN OUT PAGE (--text WORD | --rect X0,Y0,X1,Y1) [--insert-blank] [--flush] [--password PW]",
       "redact a word or the text in a rectangle of a page and save",
       "PAGE is opened for editing as the editor does. --text takes every whole-word occurrence of\n"
       "WORD (case ignored), --rect every character whose centre lies in the rectangle (points of\n"
       "the page's own space). Each is blanked and covered by the redaction box as one undo step that\n"
       "records its text: the save replaces that text by XXXX in annotations, bookmarks, document\n"
       "information and XMP. --insert-blank adds a blank page after the last, --flush empties the\n"
       "undo stack before the save. Prints 'redacted: N' and 'saved: OUT'.\n",
       {"IN", "OUT", "PAGE"}, 3, 3,
       {{"text", 1, nullptr}, {"rect", 1, nullptr}, {"insert-blank", 0, nullptr}, {"flush", 0, nullptr}},
       true, tvtoolRedact},
      {"fill-template", "TEMPLATE OUT NAME=TEXT... [--password PW]",
       "fill the fields and picture placeholder of a template document",
       "Every field of the template's first page whose callout name is a NAME is replaced by its\n"
       "TEXT in the field's own case and options; a field without a NAME keeps its text. The first\n"
       "named picture placeholder with a NAME is replaced by the picture file TEXT (an empty TEXT\n"
       "removes it). The fields are read from the template file (tvtool tag-fields makes them).\n"
       "Prints 'filled: OUT'.\n",
       {"TEMPLATE", "OUT", "NAME=TEXT"}, 2, -1, {}, true, tvtoolFillTemplate},
      {"tag-fields", "IN OUT TEXT=NAME... [--password PW]",
       "tag text as fields named by callout names and save",
       "The first occurrence of each TEXT (case kept) becomes a new field whose callout name is NAME,\n"
       "as the editor's Tag command makes it; the document is saved as the program saves, with its\n"
       "layout data. Prints 'field: ID NAME page P' for each and 'saved: OUT'.\n",
       {"IN", "OUT", "TEXT=NAME"}, 3, -1, {}, true, tvtoolTagFields},
      {"fields", "FILE [--password PW]", "list the fields of a document's text",
       "Every page is opened for editing; for each field id a page lists, prints 'page P field ID\n"
       "NAME: TEXT' (its callout name and the text of its characters) or 'page P field ID: none' when\n"
       "no character carries it, then 'fields: N'.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolFields},
      {"replace", "IN OUT FIND (REPLACEMENT | --redact) [--case] [--words] [--regex] [--font NAME] [--password PW]",
       "replace every match of a text in a document, reflow the changed paragraphs and save",
       "FIND is looked for in the text of every page as the editor's Replace All does it: without\n"
       "--case letters match either case and the replacement follows the case of what it replaces\n"
       "(a capital first letter, or all capitals); --words matches whole words only; --regex reads\n"
       "FIND as a regular expression. Each changed paragraph is reflowed in its boxes and the\n"
       "document saved as OUT. Prints 'replaced: N', then 'page P: N' for each page that changed,\n"
       "then 'overset: page P' for each page where a changed paragraph no longer fits its box (the\n"
       "text that does not fit stays in the document, hidden, as the editor keeps it).\n"
       "--font NAME writes the replacement in that document or installed font (\"Liberation Sans Bold\").\n"
       "--redact blanks every match under a redaction box instead (no REPLACEMENT; 'redacted: N').\n"
       "A page that cannot be opened for editing is passed over: the rest is saved and printed, and\n"
       "the exit status is 1 with the first such page named.\n",
       {"IN", "OUT", "FIND", "REPLACEMENT"}, 3, 4,
       {{"case", 0, nullptr}, {"words", 0, nullptr}, {"regex", 0, nullptr}, {"redact", 0, nullptr}, {"font", 1, nullptr}},
       true, tvtoolReplace},
      {"runs", "IN OUT [RANGE] (--split | --merge) [--password PW]", "split or merge the text runs of the pages",
       "--split cuts every text run before each of its inner white-space characters; --merge joins\n"
       "neighbouring runs that continue one another, as a freshly read page does. Glyphs keep their\n"
       "places. Each page of RANGE (every page) is written again; prints 'page N: runs BEFORE -> AFTER'.\n"
       "A page whose content cannot be read is left as it is, its error printed as\n"
       "'page N: error CODE: MESSAGE'; OUT is still written, with exit status 1.\n",
       {"IN", "OUT", "RANGE"}, 2, 3, {{"split", 0, nullptr}, {"merge", 0, nullptr}}, true, tvtoolRuns},
      {"box-image", "FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT [--dpi N] [--depth bitmap|dithered|grey|rgb] [--password PW]",
       "render an image box of page PAGE into a picture file as the editor's image boxes do",
       "The box in the page's own units (as an image box stores it; the page's rotation is applied),\n"
       "smoothed, at N dots per inch (150 unless given), into the format of OUT's extension (.png,\n"
       ".jpg or .tif). Prints 'OUT WxH'.\n"
       "  --box T,L,B,R       the box of the page\n"
       "  --dpi N             1 to 2400\n"
       "  --depth D           rgb (unless given), grey, bitmap or dithered (not in a JPEG)\n",
       {"FILE", "PAGE", "OUT"}, 3, 3, {{"box", 1, nullptr}, {"dpi", 1, nullptr}, {"depth", 1, nullptr}}, true,
       tvtoolBoxImage},
      // The object tool's numbering modes.
      {"tab-order", "IN OUT PAGE X,Y... [--password PW]", "number the fields of a page in click order and save",
       "PAGE is opened for editing; the tab-order numbers of its fields are taken off, then the field\n"
       "under each point X,Y (the page's own space) in turn gets the next number from 1 as the text\n"
       "of its dict's TabOrder, as clicks in the tab-order mode give it; a point on no field or on a\n"
       "field already numbered is passed over. Prints 'field ID: N' for each, 'numbered: N' and\n"
       "'saved: OUT'.\n",
       {"IN", "OUT", "PAGE", "X,Y"}, 4, -1, {}, true, tvtoolTabOrder},
      {"name-images", "IN OUT PAGE PREFIX [--scale 1|2] [--at X,Y]... [--password PW]",
       "name the images of a page PREFIX-N in pick order and save",
       "The images under each --at point (the page's own space) in turn, or every image of PAGE in\n"
       "drawing order, are named as picks in the image-naming mode name them: an image whose name\n"
       "does not contain PREFIX gets PREFIX-N with the first N from 0 that no image of the page has;\n"
       "each gets the scale mode (1 crop to fit, unless given; 2 fit inside). Prints 'image K: NAME'\n"
       "for each pick (K its place among the page's images), 'named: N' and 'saved: OUT'.\n",
       {"IN", "OUT", "PAGE", "PREFIX"}, 4, 4, {{"scale", 1, nullptr}, {"at", 1, nullptr, true}}, true, tvtoolNameImages},
      // Taking back a picture edited outside.
      {"image-replace", "IN OUT PAGE N PICTURE [--password PW]",
       "put an edited picture in place of the Nth image of a page, as the editor takes it back",
       "PICTURE (JPEG kept as it is, PNG, TIFF, BMP or GIF deflated, alpha as a soft mask) becomes the\n"
       "data of the Nth image (from 1, inline images counted) of PAGE when it has that image's pixel\n"
       "size: the image's XObject keeps its number and entries and every placement of it shows the new\n"
       "pixels ('replaced: in place'). Otherwise the picture is inserted in the image's place, fitted\n"
       "to its frame ('replaced: inserted').\n",
       {"IN", "OUT", "PAGE", "N", "PICTURE"}, 5, 5, {}, true, tvtoolImageReplace},
      // The document colour catalogue.
      {"swatches", "FILE [--password PW]", "list the document's colour catalogue (its swatches)",
       "The distinct colours the first 100 pages paint with, in order of first use, then black and\n"
       "red when not among them. One a line: 'INDEX SPACE [/COLORANT] COMPONENTS... text|path'\n"
       "(components as stored, 0 to 1; text when text uses it), then 'swatches: N'.\n",
       {"FILE"}, 1, 1, {}, true, tvtoolSwatches},
      // Colour replacement over pages.
      {"replace-colour", "IN OUT FIND NEW [RANGE] [--fill] [--stroke] [--text] [--paths] [--keep-space] [--password PW]",
       "replace a fill or stroke colour by another on the pages and save",
       "Every fill and stroke colour whose RGB bytes are each within 12 of FIND's becomes NEW on the\n"
       "pages of RANGE (every page), as the colour replacement dialog does it, and OUT is saved.\n"
       "Colours are gray:G, rgb:R,G,B or cmyk:C,M,Y,K with components 0 to 1. --fill and --stroke\n"
       "choose the paints (both unless given), --text and --paths the objects (both unless given);\n"
       "--keep-space converts NEW into each object's own colour space. Prints 'page N: M' for each\n"
       "page that changed and 'changed: TOTAL'.\n",
       {"IN", "OUT", "FIND", "NEW", "RANGE"}, 4, 5,
       {{"fill", 0, nullptr}, {"stroke", 0, nullptr}, {"text", 0, nullptr}, {"paths", 0, nullptr},
        {"keep-space", 0, nullptr}},
       true, tvtoolReplaceColour},
  };
  // Commands that register themselves from their own files come after the table, once.
  static const bool joined = [] {
    // The table can be named inside the lambda without a capture because it has static storage.
    // The built-in entries stay in front, so if a registered command has the name of a built-in
    // one, findCommand meets the built-in one first and the other cannot be reached by name,
    // though printList still shows both.
    for (TvCommand& c : registeredCommands()) table.push_back(std::move(c));
    // After the moves the vector holds entries whose contents have been given away. Emptying it
    // leaves no such entries behind for a later reader of registeredCommands to take for commands.
    registeredCommands().clear();
    // The value itself has no use. Making it the initialiser of a static local is what runs the
    // lambda a single time, on the first call of commands; an ordinary statement in its place
    // would run again on each call. The cast to void below keeps the compiler from warning about a
    // variable nobody reads.
    return true;
  }();
  (void)joined;
  // The reference is to the static table, so callers may keep pointers to its entries until the
  // program ends. main does so: the name of the running command is stored in runningCommand as a
  // bare pointer.
  return table;
}

// Looks a command up by its exact name: case counts and abbreviations are not accepted, so "Save"
// or "sav" gives null. The first match in table order is returned, as a pointer into the static
// table that the caller must not free. A null result is turned into a usage error by main and by
// commandHelp.
const TvCommand* findCommand(const char* name) {
  for (const TvCommand& c : commands())
    if (strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// The stream is a parameter because the same list is an answer in one case and a complaint in the
// other: main sends it to standard error when no command was given, with exit status 2, and to
// standard output for --help, as commandHelp does for a bare help, with status 0. Scripts that
// read standard output thus get the list just when they asked for it.
void printList(FILE* out) {
  fprintf(out, "usage: tvtool COMMAND [ARGS]   (tvtool help COMMAND explains one)\ncommands:\n");
  for (const TvCommand& c : commands()) {
    // The blank is added just when there is a synopsis, so a command without arguments has no
    // trailing space in its heading. For version the heading is the 7 characters of the name; for
    // info it is "info FILE [--password PW]", 25 characters.
    std::string head = std::string(c.name) + (c.synopsis[0] ? " " : "") + c.synopsis;
    // Headings of up to 38 characters share a line with their summary, padded so that the
    // summaries begin in one column. A longer heading gets a line to itself and the summary goes
    // below it, behind an empty string padded to the same 38 columns. The info heading with its 25
    // characters fits; "delete IN OUT RANGE [--undo] [--password PW]" has 44 and takes two lines.
    // The width appears in the test and in both formats, and the three have to change together.
    if (head.size() <= 38)
      fprintf(out, "  %-38s %s\n", head.c_str(), c.summary);
    else
      fprintf(out, "  %s\n  %-38s %s\n", head.c_str(), "", c.summary);
  }
  // What is promised here is kept in other places: parseArgs splits --name=VALUE and answers
  // --help after a command, while main reduces a command's result to 0, 1 or 2. A change to either
  // needs a change to this text.
  fprintf(out,
          "options: --help, -h (also after a command), --version; --name=VALUE is --name VALUE\n"
          "%s"
          "exit status: 0 done, 1 the engine failed (error N: MESSAGE), 2 usage error\n",
          kRangeHelp);
}

// Builds the help of one command from its table entry alone, on standard output, without starting
// the engine. The order is usage line, summary, details, then the parts that many commands share,
// which are added here so that the table entries need not repeat them.
void printHelp(const TvCommand& c) {
  printf("usage: tvtool %s%s%s\n%s\n", c.name, c.synopsis[0] ? " " : "", c.synopsis, c.summary);
  // Some entries have empty details. Besides leaving out a blank line, the test is needed for the
  // look at the last character below: with a length of 0, the index n - 1 would wrap round to a
  // huge number.
  if (c.details[0]) {
    // The details end their last line whether or not their text does.
    size_t n = strlen(c.details);
    // The details go through "%s" and are not used as the format itself. Some hold percent signs
    // meant for the reader, such as the out-%d.png of render, which would otherwise be taken as a
    // conversion with no argument to match it.
    printf("%s%s", c.details, c.details[n - 1] == '\n' ? "" : "\n");
  }
  // The same flag decides in parseArgs whether --password is accepted, so the help and the parser
  // agree. For a command such as pal2rgb, whose flag is false, the option is neither listed nor
  // known.
  if (c.readsFiles) printf("  --password PW       the password that opens encrypted inputs\n");
  // Found by searching the synopsis text, so a command gets the explanation by having the word
  // RANGE in capitals anywhere in it, be it as an argument or as the value of an option. A new
  // command that takes a page range under another word would go without it.
  if (strstr(c.synopsis, "RANGE")) printf("%s", kRangeHelp);
}

// An argument that is an option word: "-" followed by anything but a digit (so "-1" stays an
// argument, and is judged as one).
bool isOptionWord(const char* a) { return a[0] == '-' && a[1] && !isdigit(static_cast<unsigned char>(a[1])); }

// The results of parseArgs besides the 2 of a usage error. kHelpAsked is negative so that it
// cannot be mistaken for an exit status, but it is still non-zero: callers have to test for it
// before they return any other non-zero result, or a request for help would become the exit
// status.
enum { kParsed = 0, kHelpAsked = -1 };

// Splits argv[first...] by the command's options. kParsed, kHelpAsked, or 2 after a usage error.
int parseArgs(const TvCommand& c, int argc, char** argv, int first, TvArgs* args) {
  // Not part of the table's option lists, since it belongs to whichever command has readsFiles
  // set. It is static because option may point at it, and it takes one value like any option
  // declared with a 1.
  static const TvOption password = {"password", 1, nullptr};
  // Set before the first thing that can go wrong, so that helpers which get just the TvArgs, such
  // as tvtoolPageNumber and tvtoolBoxOption, can name the command in their usage errors.
  args->command = &c;
  bool optionsEnd = false;
  // The loop index is also moved on inside the body, when an option takes the words that follow it
  // as values. Positional arguments and options may be mixed in any order; the positionals keep
  // their order among themselves. The callers pass 2 as the first index, past the program's name
  // and the command word.
  for (int i = first; i < argc; i++) {
    const char* a = argv[i];
    // The first bare "--" is dropped and makes the rest positional, which is the way to give a
    // file whose name begins with a hyphen, as in "info -- -odd.pdf". A second "--" is no longer
    // special and is itself taken as an argument, because optionsEnd is tested first.
    if (!optionsEnd && strcmp(a, "--") == 0) {
      optionsEnd = true;
      continue;
    }
    // A single "-" lands here too, since isOptionWord wants a character after the hyphen. The
    // pointers stored are those of argv, not copies, and remain valid as long as main runs.
    if (optionsEnd || !isOptionWord(a)) {
      args->positional.push_back(a);
      continue;
    }
    // Answered as soon as it is met, before the number of arguments is checked, so "save --help"
    // works without IN and OUT. Mistakes to the left of it are still reported first. A word that
    // an earlier option has taken as its value does not come past here: "--contents --help" gives
    // the contents the text --help.
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) return kHelpAsked;
    const TvOption* option = nullptr;
    std::string name;
    const char* inlineValue = nullptr;
    // Long and short spellings are looked up differently. A word starting with two hyphens may
    // carry its value behind an equals sign; a short one has to match a declared short name as a
    // whole, so -o is found for join but "-oOUT" is an unknown option and the value must be the
    // next word.
    if (a[1] == '-') {
      const char* equals = strchr(a, '=');
      // The name is what lies between the two hyphens and the equals sign, or the end of the word.
      // In "--size=12" the sign is at index 6, so 6 - 2 = 4 characters are taken, "size", and the
      // value starts at index 7. The first equals sign decides, so a value may hold further ones,
      // as in "--uri=a=b" with the value "a=b".
      name.assign(a + 2, equals ? static_cast<size_t>(equals - a - 2) : strlen(a + 2));
      // Left null when there is no equals sign. "--title=" gives a pointer to an empty string
      // instead, and that counts as a value given; the tests below ask for null and not for
      // emptiness to keep the two cases apart.
      if (equals) inlineValue = equals + 1;
      for (const TvOption& o : c.options)
        if (name == o.name) option = &o;
      // Looked at after the command's own options, so for a command that reads files the shared
      // option wins should its list ever have one of the same name. Without readsFiles the word
      // falls through to the unknown-option error.
      if (c.readsFiles && name == password.name) option = &password;
    } else {
      for (const TvOption& o : c.options)
        if (o.shortName && strcmp(a, o.shortName) == 0) option = &o;
      // From here on the long name stands for the option whichever way it was spelled. The option
      // pointer refers to the command's table entry or to the static password option, both of
      // which outlive the parse.
      if (option) name = option->name;
    }
    if (!option) {
      // For a long option the name is shown without its value: "--pasword=abc" is reported as
      // '--pasword', which also keeps a mistyped password option from printing the password. A
      // short word is shown as it was typed.
      std::string shown = a[1] == '-' ? "--" + name : std::string(a);
      return tvtoolUsageError(&c, "unknown option '%s'", shown.c_str());
    }
    // Asked by the long name, so "-o a.pdf --output b.pdf" is caught as giving output twice.
    // Options marked as repeating, such as link-box of flow and at of name-images, pass and get a
    // separate entry for each time they are given.
    if (!option->repeats && args->has(option->name))
      return tvtoolUsageError(&c, "option '--%s' is given twice", option->name);
    // "--undo=1" is refused, and so is "--undo=" with nothing behind the sign. Without this test
    // the value would be stored for an option that is merely asked for by has(), and "--undo=0"
    // would switch the undo on.
    if (option->values == 0 && inlineValue)
      return tvtoolUsageError(&c, "option '--%s' takes no value", option->name);
    std::vector<const char*> values;
    // A value behind the equals sign counts as the first of those the option needs and the rest
    // come from the following words: "--encrypt-aes256=USER OWNER" gives the same two values as
    // the form with blanks.
    if (inlineValue) values.push_back(inlineValue);
    // The cast matters for options declared with -1 values. Compared as unsigned numbers the -1
    // would become a huge count and the loop would swallow the rest of the command line; as an int
    // comparison 0 is not below -1, the loop is skipped and the open-ended case further down takes
    // over.
    while (static_cast<int>(values.size()) < option->values) {
      // Reached when the words run out before the option has its values. With one value the
      // message shows the word as typed, which may be the short form; with several it gives the
      // long name and the number, as in "option '--encrypt-aes256' needs 2 values".
      if (i + 1 >= argc) {
        if (option->values == 1) return tvtoolUsageError(&c, "option '%s' needs a value", a);
        return tvtoolUsageError(&c, "option '--%s' needs %d values", option->name, option->values);
      }
      // The next word is taken whatever it looks like, even with a leading hyphen, so a password
      // or text such as "-x" can be given without an equals sign. The price is that a forgotten
      // value makes the option swallow the option behind it: in "--dpi --grey" the dpi value
      // becomes the text --grey.
      values.push_back(argv[++i]);
    }
    // values -1: one or more words, up to the next option.
    if (option->values < 0) {
      while (i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0) values.push_back(argv[++i]);
      // An inline value alone is enough, so this is reached when neither an equals sign nor a
      // following word gave one. The collecting loop above stops at a word starting with two
      // hyphens; a word starting with one hyphen is still taken as a value.
      if (values.empty()) return tvtoolUsageError(&c, "option '%s' needs a value", a);
    }
    // Stored under the long name even when the short one was typed, so that commands ask for a
    // single name. Entries keep the order of the command line, which lets a command that allows an
    // option several times walk args.options and meet the occurrences as they were given. The
    // values are pointers into argv.
    args->options.emplace_back(option->name, std::move(values));
  }
  int n = static_cast<int>(args->positional.size());
  if (n < c.minPositional) {
    // The count of arguments present is also the index of the first missing one. For "delete a.pdf
    // b.pdf" n is 2 while 3 are needed, and entry 2 of the names gives "missing RANGE". The
    // comparison with the size guards against an entry that demands more arguments than it names.
    const char* missing = n < static_cast<int>(c.positional.size()) ? c.positional[n] : "argument";
    return tvtoolUsageError(&c, "missing %s", missing);
  }
  // The limit doubles as the index of the first argument too many: for info, which takes one,
  // "info a.pdf b.pdf" complains about entry 1, b.pdf. A negative limit switches the test off, as
  // for join, where the number of inputs is open.
  if (c.maxPositional >= 0 && n > c.maxPositional)
    return tvtoolUsageError(&c, "unexpected argument '%s'", args->positional[c.maxPositional]);
  // Passing the parse means that the options are known, have their values and that the number of
  // arguments fits. Whether values make sense, and whether options may be combined or one of
  // several is required, such as --split or --merge of runs, has not been looked at.
  return kParsed;
}

// Runs the help command without the engine. Its own arguments go through parseArgs like those of
// other commands, so "help --help" explains help itself, and "help save trace" is refused because
// its table entry allows one argument.
int commandHelp(int argc, char** argv) {
  const TvCommand* help = findCommand("help");
  TvArgs args;
  int rc = parseArgs(*help, argc, argv, 2, &args);
  // Tested ahead of the general non-zero test below, which would otherwise return kHelpAsked as
  // the exit status and print nothing.
  if (rc == kHelpAsked) {
    printHelp(*help);
    return 0;
  }
  if (rc) return rc;
  if (args.positional.empty()) {
    printList(stdout);
    return 0;
  }
  const TvCommand* c = findCommand(args.positional[0]);
  // Reported in the name of help, which is the command that was run, so the usage shown is "tvtool
  // help [COMMAND]". The status is 2, as for an unknown command given directly to main.
  if (!c) return tvtoolUsageError(help, "unknown command '%s'", args.positional[0]);
  printHelp(*c);
  return 0;
}

// Prints two labelled lines, where --version in main prints one sentence with the same two facts.
// A script that reads either depends on its exact form, so the two are not interchangeable.
int commandVersion() {
  printf("version: %s\nbuild: %s\n", kProductVersionText, TAVELO_BUILD_TYPE);
  return 0;
}

}  // namespace

// Tells whether an option was given at all, by its long name without hyphens. It is the test for
// options that take no value: value() returns null for them even when they are present.
bool TvArgs::has(const char* name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

// Reads value number index, from 0, of the first occurrence of an option. With "--encrypt-aes256 A
// B", index 0 gives A, index 1 gives B and index 2 gives null. Null thus means either that the
// option is absent or that it has no such value. For an option given several times the later
// occurrences cannot be reached this way; args.options holds them. The text returned belongs to
// argv.
const char* TvArgs::value(const char* name, size_t index) const {
  for (const auto& option : options)
    if (option.first == name) return index < option.second.size() ? option.second[index] : nullptr;
  return nullptr;
}

namespace {

// Whether the command has printed its error line (or a usage error), so that main adds none.
bool errorShown = false;
// Used by tvtoolError to say what failed when the engine has no message. main points it at the
// command's table name just before the command runs; an error printed earlier would speak of
// "tvtool failed". The pointer is not owned and stays valid because the table is static.
const char* runningCommand = "tvtool";

// Takes the text by value and trims that copy, so the caller's string is untouched. Blanks and
// line breaks go in any mixture: "no page \n" becomes "no page". Text made of nothing else comes
// back empty, which callers treat as having no reason. The callers add the line break themselves,
// so one left in the message would print an empty line.
std::string withoutLineEnd(std::string text) {
  // Some engine messages end in a line break of their own.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What is printed when the engine failed without saying why: the promise of an error line holds,
// and the words show that a reason was lost.
std::string noReason(const char* what) { return std::string(what) + " failed and the engine recorded no reason"; }

}  // namespace

// Prints the engine's recorded error as the one error line and returns 1, so a command can end
// with "return tvtoolError();". The engine's record is read but not cleared: tvtoolPageListOpen
// still asks for the code after calling this. Callers that go on working after a failure have to
// clear it themselves.
int tvtoolError() {
  int code = dvkErrorGetCode();
  // A cleared record keeps its old text: without a code the text is another failure's.
  std::string text = code ? withoutLineEnd(dvkErrorGetMessage()) : "";
  // Covers two cases at once: no code was recorded, or the message was empty or held just blanks
  // and line breaks. For the command save the line then reads "save failed and the engine recorded
  // no reason".
  if (text.empty()) text = noReason(runningCommand);
  // A line with "error 0" would read like success, so a missing code is printed as
  // DVK_ERR_INTERNAL.
  fprintf(stderr, "error %d: %s\n", code ? code : DVK_ERR_INTERNAL, text.c_str());
  // main looks at this flag when a command returns a failure and prints a line of its own if it is
  // still false. Any function that prints an error in another way has to set it too, or the
  // failure is reported twice.
  errorShown = true;
  return 1;
}

// The variant of tvtoolError for a document that would not open. It adds the hint about --password
// when the failure is about the password and hands everything else on unchanged. Like tvtoolError
// it returns 1, sets errorShown and leaves the engine's record in place.
int tvtoolOpenError() {
  int code = dvkErrorGetCode();
  // The line end is taken off before the text is compared, since the comparison below is exact and
  // a trailing break would hide the match. Both known messages pass through zpGStrTr so that they
  // are compared in the form that function gives them.
  std::string text = code ? withoutLineEnd(dvkErrorGetMessage()) : "";
  // The security handler's two messages for a document that no password given opens.
  bool password = code == DVK_ERR_MISMATCH && (text == zpGStrTr("Invalid user password") ||
                                               text == zpGStrTr("The document is protected: it needs a password to open"));
  // The code alone does not settle the question: DVK_ERR_MISMATCH with any other text counts as an
  // ordinary error, and the advice to give a password would then mislead.
  if (!password) return tvtoolError();
  fprintf(stderr, "error %d: %s (give the password with --password PW)\n", code, text.c_str());
  errorShown = true;
  return 1;
}

// First half of a pair that wraps the reading of one page's visuals; n counts from 0 and is
// printed plus one. A result of 0 means that the page is held, and tvtoolPageListFinish has to be
// called to give it back, even when list->status says that the content could not be read
// completely. Any other result means that the error has been printed and there is nothing to
// finish.
int tvtoolPageListOpen(ZPDoc* doc, int32_t n, TvPageList* list) {
  list->page = zpDocGetPage(doc, n);
  if (!list->page) {
    // Written without a line break so that tvtoolError completes the line: for n = 2 and an engine
    // error 12 it reads "page 3: error 12: ..." on standard error.
    fprintf(stderr, "page %d: ", n + 1);
    tvtoolError();
    // The order counts: tvtoolError reads the record, then the code is saved for the caller, and
    // the record is cleared last, so that the failure of this page is not taken for one of the
    // next. DVK_ERR_INTERNAL is handed over as the fallback code, since a result of 0 would tell
    // the caller that a page is held.
    int code = dvkErrorCodeOr(DVK_ERR_INTERNAL);
    dvkErrorClear();
    return code;
  }
  // A content error does not make the call fail. It goes into list->status while list->first holds
  // the list that came back, so the caller can print what was read and leave the error to
  // tvtoolPageListFinish.
  list->first = zpPageGetVisList(list->page, &list->status);
  const char* recorded = list->status && dvkErrorGetCode() == list->status ? dvkErrorGetMessage() : nullptr;
  // Filled in even when status is 0, in which case tvtoolPageListFinish does not print it. An
  // empty message is treated like a missing one, so the line for a failed page has words after its
  // number.
  list->why = recorded && *recorded ? recorded : noReason("reading the page content");
  return 0;
}

// Second half of the pair: reports the content error kept by tvtoolPageListOpen, gives the page
// back and returns the status, 0 for a page read without one. A command that goes through many
// pages can keep the first non-zero result and return it at the end; main turns it into exit
// status 1.
int tvtoolPageListFinish(int32_t n, TvPageList* list) {
  if (list->status) {
    // Printed where it happened; the run goes on with the next page. The clean-up after parsing
    // may have cleared the message, never the status.
    fflush(stdout);
    // The text was stored untrimmed, so a message made of line breaks alone passes the test in
    // tvtoolPageListOpen and becomes empty just here. The second fallback catches that case.
    std::string why = withoutLineEnd(list->why);
    if (why.empty()) why = noReason("reading the page content");
    fprintf(stderr, "page %d: error %d: %s\n", n + 1, list->status, why.c_str());
    // The line printed here replaces the one main would add. Without the flag a run that returns
    // this page's status would end with a second error line about a failure already reported.
    errorShown = true;
    dvkErrorClear();
  }
  // Done with or without a content error, because the page is held in both cases. The pointer is
  // set to null afterwards so that a stale page is not used through the list; visuals reached
  // through list->first must not be used after this point either.
  zpPageRelease(list->page);
  list->page = nullptr;
  // The status is left in the list as well as returned, and it is the engine's own code, not an
  // exit status.
  return list->status;
}

// Takes a printf format and its arguments, prints the message with the command's usage line on
// standard error and returns 2, so that callers can write "return tvtoolUsageError(...)". The
// helpers that return false call it for its output, and their callers then have to supply the
// status 2 themselves.
int tvtoolUsageError(const TvCommand* command, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Cuts a message that does not fit: at most 1023 characters and the closing zero are kept,
  // however long an argument quoted in it may be. The finished text is later printed through "%s",
  // so a percent sign typed by the user is not read as a format.
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  errorShown = true;
  // Null is for mistakes made before a command is known, such as an unknown command word in main.
  // There is no synopsis to show then, so the line points to the list of commands.
  if (!command) {
    fprintf(stderr, "tvtool: %s\nusage: tvtool COMMAND [ARGS]   (tvtool --help lists the commands)\n", message);
    return 2;
  }
  fprintf(stderr, "tvtool %s: %s\nusage: tvtool %s %s   (tvtool help %s explains it)\n", command->name, message,
          command->name, command->synopsis, command->name);
  return 2;
}

// Reads a page number typed by the user, counted from 1, and prints the usage error itself when it
// is wrong; the caller just returns 2. name is the word the message uses for the argument. *out is
// written on success alone and keeps its counting from 1, while zpDocGetPage counts from 0.
// Whether the document has such a page is not known here; tvtoolOpenAtPage checks that.
bool tvtoolPageNumber(const TvArgs& args, const char* name, const char* text, int32_t* out) {
  char* end = nullptr;
  // strtoll sets errno when a number is out of range but does not reset it on success, so an old
  // value would make a good number look wrong.
  errno = 0;
  // strtoll would accept leading blanks and a sign, so the first character has to be a digit. If
  // it is not, strtoll is not called and end stays null, which the next test takes as a refusal;
  // an empty text goes the same way.
  long long value = isdigit(static_cast<unsigned char>(text[0])) ? strtoll(text, &end, 10) : 0;
  // Each part catches a different mistake: "x3" leaves end null, "3x" leaves end on the x, a
  // number of 20 nines sets errno, "0" is below 1 and 2147483648 is one more than an int32_t
  // holds. The null test has to come first, because the second part reads through end.
  if (!end || *end || errno || value < 1 || value > INT32_MAX) {
    tvtoolUsageError(args.command, "%s '%s' is not a page number (pages are numbered from 1)", name, text);
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

// Opens the first positional argument and makes sure that page pageNumber exists. On success the
// caller owns the document and has to close it, and *status is left untouched; on failure null is
// returned, the message has been printed and *status holds the exit status. The number counts from
// 1 and is expected to have come through tvtoolPageNumber, so just the upper end is tested. The
// password has to be set before, which an EngineScope does.
ZPDoc* tvtoolOpenAtPage(const TvArgs& args, const char* pageText, int32_t pageNumber, int* status) {
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) {
    *status = tvtoolOpenError();
    return nullptr;
  }
  const int32_t count = zpDocGetPageCount(doc);
  // Equality is allowed because the number counts from 1: in a document of 5 pages 5 is the last
  // page and 6 is refused. A page past the end is the user's mistake, so the status is 2, where a
  // document that does not open gives 1.
  if (pageNumber > count) {
    // Closed here because the caller gets null and could not do it. The count for the message was
    // copied into a local before, so nothing is read from the closed document.
    zpDocClose(doc);
    *status = tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", pageText, count);
    return nullptr;
  }
  return doc;
}

// Reads an option of the form TOP,LEFT,BOTTOM,RIGHT into box in that order. With "700,50,600,250"
// the top 700 is above the bottom 600 and the right edge 250 is beyond the left edge 50, so it is
// accepted; equal edges are refused. On failure the usage error has been printed and box may
// already hold some of the numbers, so it must not be used.
bool tvtoolBoxOption(const TvArgs& args, const char* name, float box[4]) {
  const char* text = args.value(name);
  // The null test in front keeps sscanf from being called when the option was not given. The
  // comparisons come after the count of 4, since with fewer numbers read some elements of box
  // would not have been set.
  if (text && sscanf(text, "%f,%f,%f,%f", &box[0], &box[1], &box[2], &box[3]) == 4 && box[0] > box[2] &&
      box[3] > box[1])
    return true;
  // An option that is absent reaches this line too and is shown as '', so a command that requires
  // the box needs no separate check for it. Options that may be left out have to be tested with
  // has() first.
  tvtoolUsageError(args.command, "--%s '%s' is not TOP,LEFT,BOTTOM,RIGHT with TOP > BOTTOM, RIGHT > LEFT", name,
                   text ? text : "");
  return false;
}

// Reads X0,Y0,X1,Y1, any two opposite corners, and sorts them into a rectangle: "100,300,50,200"
// becomes top 300, left 50, bottom 200 and right 100. The order of the text is thus not that of
// tvtoolBoxOption, and the corners need not be sorted by the user. Nothing is printed on failure;
// the caller words the error. *out may have been written even when false is returned, for a
// rectangle without width or height.
bool tvtoolRectArg(const char* text, ZPRect* out) {
  std::vector<double> v;
  std::string rest = text;
  // Stops at five numbers and not at four, so that a text with too many is seen as such:
  // "1,2,3,4,5" leaves five entries and fails the test for four below. Anything after a fifth
  // number need not be read to know that the text is wrong.
  while (v.size() < 5) {
    const size_t comma = rest.find(',');
    double value = 0;
    // When no comma is left, find gives npos, and substr(0, npos) is the whole remainder, so the
    // last number needs no case of its own. An empty part, as in "1,,3,4" or after a trailing
    // comma, fails in tvtoolParseReal.
    if (!tvtoolParseReal(rest.substr(0, comma).c_str(), &value)) return false;
    v.push_back(value);
    if (comma == std::string::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (v.size() != 4) return false;
  *out = ZPRect{float(std::max(v[1], v[3])), float(std::min(v[0], v[2])), float(std::min(v[1], v[3])),
                float(std::max(v[0], v[2]))};
  // Compared after the conversion to float, on the values the caller will use. Two edges that
  // differ as doubles but round to the same float are refused here like equal ones.
  return out->left < out->right && out->bottom < out->top;
}

// Compares the end of a text without regard to case, so "page.PNG" ends with ".png". The length is
// tested first: for a text shorter than the ending the start of the comparison would lie before
// the beginning of the string.
bool tvtoolEndsWithNoCase(const std::string& text, const char* ending) {
  const size_t n = strlen(ending);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

// Gives the shortest decimal text that reads back as the same float: 12 prints as "12" and 0.1 as
// "0.1", not as the digits of its nearest double. The result does not depend on the locale, so the
// decimal sign is a point and output can be compared between machines.
std::string tvtoolNumber(float value) {
  char text[32];
  // The 32 bytes are ample for the shortest form of a float, even with sign and exponent, which is
  // why the error result is not looked at. to_chars writes no closing zero, so the string has to
  // be built from the start and the end pointer.
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Puts a text in double quotes so that it stays on one output line and can be told from what
// surrounds it. The quote and the backslash are escaped as well as the control characters;
// otherwise a quote inside the text would look like its end, and a backslash typed by the author
// like the start of an escape.
std::string tvtoolQuoted(const std::string& utf8) {
  std::string out = "\"";
  // The loop variable is unsigned on purpose. Where char is signed, the bytes of a UTF-8 sequence,
  // 128 and above, would be negative, pass the test for values below 32 and be escaped one by one.
  // As unsigned values they go through unchanged and the letters stay whole.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Control characters without a short form of their own become a hexadecimal escape: byte 7
        // gives \x07. That is four characters and a closing zero, well within the 8 bytes. Byte
        // 127 is not below 32 and is copied as it is.
        if (c < 32) {
          char escape[8];
          snprintf(escape, sizeof escape, "\\x%02X", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Reads a whole number from min to max, both included, and prints nothing; the caller words the
// error. *out is written on success alone, so a default stored there beforehand survives a
// failure.
bool tvtoolParseInt(const char* text, int32_t min, int32_t max, int32_t* out) {
  // Null is accepted as input and fails, so the result of args.value() can be passed straight in.
  // The first character must be a digit, which rules out a sign: negative numbers fail even when
  // min would allow them, and a caller that wants them has to read them another way.
  if (!text || !isdigit(static_cast<unsigned char>(text[0]))) return false;
  const char* last = text + strlen(text);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text, last, value);
  // ec reports a number too large for int32_t, such as 99999999999, and end short of last reports
  // something behind the digits, as in "12x" or "12.5". Without the second test the leading 12
  // would be taken for the whole argument.
  if (ec != std::errc() || end != last || value < min || value > max) return false;
  *out = value;
  return true;
}

// Reads a real number that fills the whole text, without printing an error. "-1.5" and "1e3" are
// accepted; a leading blank or plus sign is not, because from_chars takes neither. The decimal
// sign is a point whatever the locale. Null and an empty text fail, and *out is then left as it
// was.
bool tvtoolParseReal(const char* text, double* out) {
  if (!text || !*text) return false;
  const char* last = text + strlen(text);
  double value = 0;
  auto [end, ec] = std::from_chars(text, last, value);
  // from_chars also understands the words inf and nan, and these would slip through later
  // comparisons or spoil coordinates, so just finite values are let through. A number such as
  // 1e999 is already refused by its ec.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Tries the text of a page range so that a mistake in it can be reported as a usage error. The
// parsed range is dropped and the caller still has to parse the text for its own use. No document
// takes part in the check, so whether the pages named exist is not settled by a true result.
bool tvtoolRangeArg(const TvArgs& args, const char* name, const char* text) {
  DVKPageRange range{};
  if (dvkRangeParseNamed(&range, text) == 0) return true;
  // Copied into a string before the record is cleared, since the text belongs to the engine's
  // error record. Clearing it matters because the mistake is reported as a usage error from here
  // on and must not turn up again as the cause of a later engine failure.
  std::string why = dvkErrorGetMessage();
  dvkErrorClear();
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  tvtoolUsageError(args.command, "%s '%s' names no page: %s (pages are numbered from 1, as in 1-3,5 or 4-#)",
                   name, text, why.c_str());
  return false;
}

// Hands a UTF-8 password to the engine in its own character type, or clears the one set when given
// null. An empty string is not null: it goes through the conversion and is set as a password of
// length 0. Returns 0 or an error code, and prints nothing.
int tvtoolSetPassword(const char* password) {
  if (!password) {
    zpSetUserPassword(nullptr, 0);
    return 0;
  }
  ichar* text = utf8toistrAlloc(password);
  // The conversion can fail with or without a code in the engine's record; DVK_ERR_NO_MEMORY is
  // the fallback handed over for the second case, so that the caller does not mistake the failure
  // for a 0.
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Counted in ichar units, the unit in which the length is passed to zpSetUserPassword. The wipe
  // below needs bytes, hence the multiplication by the size of an ichar there.
  int64_t n = static_cast<int64_t>(istrlen(text));
  zpSetUserPassword(text, n);
  // The converted password is overwritten before the memory is given back, because free does not
  // erase it and the characters would stay readable in the heap. The order cannot be turned round:
  // after free the buffer may no longer be touched.
  zpSecWipe(text, static_cast<size_t>(n) * sizeof(ichar));
  free(text);
  return 0;
}

// Opens a bracket in which a command works with the engine. status has its value before this body
// runs, and the steps here are taken just while it is 0. A null password is not passed on, so a
// scope built without one leaves a password set earlier as it is. Commands make this object before
// they open a document and test status first.
EngineScope::EngineScope(const char* password) {
  if (!status && password) status = tvtoolSetPassword(password);
  // The installed-font list is read from the user's cache as the program reads it: a file whose
  // fonts lack widths or programs would otherwise list every installed font each time.
  char cache[512] = "";
  // A cache folder that has already been set is kept. The conditions are tested from left to
  // right, so the default path is worked out just when it is needed, and a path that cannot be
  // found leaves the folder unset without failing the scope.
  if (!status && !zpGetFontCacheFolder()[0] && zpFontCacheDefaultPath(cache, sizeof cache) == 0)
    zpSetFontCacheFolder(cache);
  dvkErrorClear();
}

// Forgets the password while the engine is still up, then ends it. The password is cleared and not
// put back to an earlier one, so once a nested scope has ended the outer scope has none: a
// document opened after that would be tried without it. Documents have to be closed before the
// scope ends, as tvtoolInfo and tvtoolLoadAll do.
EngineScope::~EngineScope() {
  if (!status) zpSetUserPassword(nullptr, 0);
  zpdTerm();
}

// Shows the shape of a command: the scope first, then the document, output, and the document
// closed before the return lets the scope's destructor run. The labels at the start of the lines
// are what scripts look for.
int tvtoolInfo(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  printf("pages: %d\n", doc->pageCount);
  printf("version: %.1f\n", static_cast<double>(doc->file.version));
  printf("encrypted: %s\n", zpDocGetSecurity(doc, 0)->encrypted ? "yes" : "no");
  printf("repaired: %s\n", zpDocWasRepaired(doc) ? "yes" : "no");
  zpDocClose(doc);
  return 0;
}

// Loads every object of the cross-reference table (reading stream data to its end) and parses
// every page; prints how many of each were read and how many failed. Used by the benchmarks.
int tvtoolLoadAll(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  // The sums are 64 bits wide because the bytes are counted as the streams deliver them, which for
  // a large file can be more than a 32-bit number holds. They are cast to long long for printing,
  // the type that the format asks for on any platform.
  int64_t objects = 0, objectFailures = 0, streamBytes = 0;
  // One buffer of 64 KB serves all the streams, so its allocation is not part of the work measured
  // per stream. What is read into it is not looked at; the reading itself is the point.
  std::vector<char> buffer(65536);
  int32_t count = zpXRefGetCount(doc);
  for (int32_t i = 0; i < count; i++) {
    uint32_t ref = zpXRefGetRef(doc, i);
    // Entries without a reference and entries not in use are passed over before anything is
    // counted, so the number of objects is that of the ones it tried to load and can be smaller
    // than the size of the table.
    if (!ref || !zpXRefIsUsed(doc, ref)) continue;
    objects++;
    ZPObj* value = zpDocGetObj(doc, ref);
    if (!value) {
      objectFailures++;
      // A failure is counted and then forgotten, so that the next object starts with a clean
      // record. Going on is the purpose of the command: a damaged file shows how many objects fail
      // and not just the first.
      dvkErrorClear();
      continue;
    }
    if (value->kind == ZPOBJ_STREAM) {
      ZPStream* stream = value->payload.stream;
      // The stream is set to its beginning before it is read. If that fails the object counts as
      // failed although the object itself was loaded, and nothing is added to the bytes.
      if (zpStreamReset(stream) != 0) {
        objectFailures++;
        dvkErrorClear();
        continue;
      }
      for (;;) {
        int64_t n = zpStreamRead(stream, buffer.data(), static_cast<int64_t>(buffer.size()));
        if (n <= 0) break;
        streamBytes += n;
      }
      zpStreamReleaseFeeds(stream);
    }
  }
  int32_t pageFailures = 0;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    // A page that cannot be had and a page whose contents do not load count alike, once each. The
    // null test in front keeps the contents from being asked of a page that is not there. The
    // error record is cleared after every page, with or without a failure.
    if (!page || zpPageLoadContents(page) != 0) pageFailures++;
    zpPageRelease(page);
    dvkErrorClear();
  }
  printf("objects: %lld\n", static_cast<long long>(objects));
  printf("object failures: %lld\n", static_cast<long long>(objectFailures));
  printf("stream bytes: %lld\n", static_cast<long long>(streamBytes));
  printf("pages: %d\n", doc->pageCount);
  printf("page failures: %d\n", pageFailures);
  zpDocClose(doc);
  // The result is 0 even when objects or pages failed, since the failures are what the command
  // reports. A script has to read the two failure counts; a status of 1 means that the engine did
  // not start or the file did not open.
  return 0;
}

// Settles everything that needs no engine first: the lists, help, unknown commands, wrong
// arguments and the version. Just a command with valid arguments gets as far as starting the
// engine, so usage errors come quickly and with status 2. The statuses returned are 0, 1 and 2.
int main(int argc, char** argv) {
  if (argc < 2) {
    // Running the tool without a command is treated as a usage error, hence standard error and
    // status 2, while asking for the same list with --help counts as success.
    printList(stderr);
    return 2;
  }
  const char* name = argv[1];
  if (strcmp(name, "--help") == 0 || strcmp(name, "-h") == 0) {
    printList(stdout);
    return 0;
  }
  if (strcmp(name, "--version") == 0) {
    printf("tvtool %s (%s build)\n", kProductVersionText, TAVELO_BUILD_TYPE);
    return 0;
  }
  // Taken out before the general lookup because the entry of help has no function to run. Left to
  // the lines below it would reach the test for a missing function and print the version.
  if (strcmp(name, "help") == 0) return commandHelp(argc, argv);
  const TvCommand* command = findCommand(name);
  // No command is known yet, so null is passed and the message refers to the list of commands
  // instead of a synopsis.
  if (!command) return tvtoolUsageError(nullptr, "unknown command '%s'", name);
  TvArgs args;
  int rc = parseArgs(*command, argc, argv, 2, &args);
  if (rc == kHelpAsked) {
    printHelp(*command);
    return 0;
  }
  if (rc) return rc;
  // In the table above just version comes here with no function, help having been dealt with
  // earlier. A new command entered without its function would therefore print the version instead
  // of failing.
  if (!command->run) return commandVersion();

  dvkGlobalInitKeys();
  // The keys are set up before the global data are created, and both come before any command runs.
  // If the creation fails, the message is printed directly and the clean-up at the end is passed
  // over, as there is nothing to reset or free.
  if (!dvkGlobalCreate()) {
    fprintf(stderr, "error %d: %s\n", dvkErrorGetCode(), dvkErrorGetMessage());
    return 1;
  }
  // Set at the last moment before the command runs, so that a failure without a message is
  // reported under the command's name.
  runningCommand = command->name;
  int status = command->run(args);
  // Status 2 is left out because tvtoolUsageError has already printed its line. For any other
  // failure the flag tells whether a line has been printed; if not, tvtoolError adds one from the
  // engine's record or, when that is empty, with the words of noReason.
  if (status != 0 && status != 2 && !errorShown) {
    // Every failure prints its error line, even one whose cause was lost on the way.
    fflush(stdout);
    tvtoolError();
  }
  // Commands may return an engine error code, such as the status given back by
  // tvtoolPageListFinish. It is reduced to 1 here, both to keep the promise of the usage text and
  // because the system keeps just the low 8 bits of an exit status: a code of 256 would arrive as
  // 0 and look like success.
  if (status != 0 && status != 2) status = 1;
  // Comes after the command has returned, so its EngineScope, a local of the command, is already
  // gone and has ended the engine. The global data are reset before they are freed; the status was
  // saved in a local before.
  dvkGlobalReset();
  dvkGlobalFree();
  return status;
}

// Lets another source file add a command by defining an object of this type at file scope. Its
// constructor runs before main and puts the command on the waiting list that commands() empties
// into the table on its first call. An object made later than that call would add a command that
// no lookup finds.
TvCommandRegistration::TvCommandRegistration(TvCommand command) { registeredCommands().push_back(std::move(command)); }
