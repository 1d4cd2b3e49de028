// The text editor's clipboard data, as plain functions over engine records and strings: what a copy
// offers (plain text, and HTML in the "HTML Format" block with its offsets header and as the HTML
// document X11 programs take under "text/html"), and what a paste reads (clipboard HTML cleaned by
// HTML Tidy, parsed by the engine's XML reader and turned into styled character records, and
// clipboard RTF read by the engine's rich-text reader into the same records).
//
// Clipboard data is outside data: every function here bounds what it reads and never trusts an
// offset, a length or a nesting depth it is given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "edit/zpstyledchar.h"

struct EZXml;
struct ZPDoc;
struct ZPTLCopy;
struct ZPTLine;

// The largest clipboard HTML or text a paste reads (bytes); anything larger is not read.
constexpr size_t kTEClipboardMaxBytes = 8u << 20;

// ---- Format names --------------------------------------------------------------------------
// The standard name of a predefined clipboard format number ("CF_TEXT" for 1 ... "CF_DSPENHMETAFILE"
// for 142); NULL for a number that names none.
const char* TEStandardFormatName(unsigned format);
// Whether a format name stands for rich text ("Rich" or "RTF" in it, or one of the MIME names X11
// programs offer it under: text/rtf, text/richtext, application/rtf) or for HTML ("HTML" in it,
// case-sensitive, or text/html).
bool TEFormatNameIsRichText(const std::string& name);
bool TEFormatNameIsHTML(const std::string& name);
// The formats the editor asks the clipboard for, by MIME name, in the order it asks: X11 has no
// enumeration of its own through the toolkit, so these stand for the clipboard's list.
const std::vector<std::string>& TERichTextFormatNames();
const std::vector<std::string>& TEHTMLFormatNames();

// ---- "HTML Format" -------------------------------------------------------------------------
// The block for a fragment (UTF-8): the offsets header, the document around the fragment and the
// terminating zero byte, L + 173 bytes for a fragment of L bytes (L + 172 before the zero).
std::string TEBuildHTMLFormat(const std::string& fragment);

// The offsets a block's header gives (-1 where it gives none, or gives -1).
struct TEHTMLFormatHeader {
  std::string version;
  int64_t startHTML = -1, endHTML = -1;
  int64_t startFragment = -1, endFragment = -1;
  size_t headerEnd = 0;  // bytes of the header lines
};
// Reads the header of an "HTML Format" block of size bytes. False when the data does not start
// with "Version:", a known offset is not decimal, an offset lies outside the data, a range ends
// before it starts, or the fragment lies outside the HTML; header is then untouched.
bool TEParseHTMLFormatHeader(const char* data, size_t size, TEHTMLFormatHeader* header);
// The HTML of a block (from StartHTML to EndHTML; the fragment alone when the header gives no
// HTML range); empty when the header cannot be read.
std::string TEHTMLFormatDocument(const char* data, size_t size);
// The fragment of a block (StartFragment to EndFragment); empty when the header gives none.
std::string TEHTMLFormatFragment(const char* data, size_t size);
// The document offered as "text/html": the block's HTML range with a character-set declaration
// in front, so that readers take the bytes as UTF-8.
std::string TEHTMLDocumentForFragment(const std::string& fragment);

// ---- Copying -------------------------------------------------------------------------------
// What a copy of the editor's characters offers: its plain text and its HTML fragment (UTF-8).
struct TECopyData {
  std::string text;
  std::string html;
};
// From zpTLCopyToText and zpTLCopyToHTML; false (an error recorded) when either fails.
bool TEMakeCopyData(const ZPTLCopy* copy, ZPDoc* doc, TECopyData* out);

// ---- Pasting HTML --------------------------------------------------------------------------
// Clipboard bytes as UTF-8 text: an "HTML Format" block gives its HTML range, UTF-16 with a
// byte-order mark is converted, a UTF-8 byte-order mark is dropped; the text ends at the first
// zero byte (or unit) and at kTEClipboardMaxBytes.
std::string TEClipboardHTMLText(const char* data, size_t size);
// HTML Tidy over the text with XML output and no line wrapping (forced output when it reports
// errors); false when the text could not be cleaned or the library is missing.
bool TETidyHTML(const std::string& html, std::string* cleaned);
// The text the editor parses as XML: the cleaned HTML (the part from "<html" when it has one,
// else the whole fragment, as X11 programs offer it), its body with both tags, tabs and line ends
// dropped and runs of spaces collapsed, line feeds after the ends of blocks, a carriage return for
// each line break, a tab after each table cell, and "<html>" around it. False without a body.
bool TEPrepareClipboardHTML(const std::string& html, std::string* xml);

// One run of text of the same style, read from an XHTML tree.
struct TEHTMLRun {
  int32_t first = 0, last = -1;  // inclusive indices into the run reader's text (16-bit units)
  float size = 0;                // points; 0 none
  float relativeSize = -1;       // of the base size; -1 none
  uint8_t bold = 0, italic = 0, underline = 0, strike = 0;
  int8_t script = 0;             // 1 superscript, -1 subscript
  bool hasColour = false;
  uint32_t colour = 0;           // 0xRRGGBB
  std::string font;              // the CSS family list named, "" none
  std::string element;           // the innermost element the text stands in
};
// Walks the tree (an element named "html" and its content) into runs of its text, with every
// element's style resolved from its ancestors: b/strong, i/em, u/ins, s/strike/del, sub/sup,
// headings (bold, and a size of 2, 1.5, 1.17, 1, 0.83 or 0.67 of the size around them), font
// (face, size, color) and the style attribute of any element (font-family, font-size,
// font-weight, font-style, text-decoration, vertical-align, color); script and style contents are
// left out, control characters other than tab, line feed and carriage return are dropped.
// False (DVK_ERR_NO_MEMORY recorded) when memory runs out.
bool TEParseHTMLRuns(EZXml* tree, std::vector<TEHTMLRun>* runs, std::u16string* text);

// The styled records of a tree (ending with a character 0), fonts looked up among doc's used fonts
// (none when doc is NULL): a space after a space or a control character is left out; size is the
// run's, else 12 times its relative size, else 12. 0, DVK_ERR_SYNTAX "Parsing clipboard html
// failed", or DVK_ERR_NO_MEMORY.
int TEHTMLToStyleChars(EZXml* tree, ZPDoc* doc, std::vector<ZPStyledChar>* records);
// Clipboard HTML bytes to styled records: TEClipboardHTMLText, TEPrepareClipboardHTML, the XML
// reader, TEHTMLToStyleChars. False when any step fails (no records).
bool TEClipboardHTMLToStyleChars(const char* data, size_t size, ZPDoc* doc, std::vector<ZPStyledChar>* records);
// A copy of records as one new array (free()), with the terminating record; NULL when empty or
// memory runs out.
ZPStyledChar* TEStyleCharsDup(const std::vector<ZPStyledChar>& records);

// Inserts the records (up to their terminator) into the line at index, each run of one style as
// one string (zpTLInsertString: font, size and fill colour, the insertion point's where a record
// gives none), then gives each run the bold, italic, underline, strike-through and script its
// records ask for (zpTLSelectApplyStyle, zpTLSelectSetDecorationSlot, zpTLSelectSetSuperScript).
// The number of characters inserted, with the position after the last of them in (endLine,
// endIndex); -1 (the error recorded) when a run could not be inserted.
int32_t TEInsertStyledChars(ZPDoc* doc, ZPTLine* line, int32_t index, const ZPStyledChar* records, ZPTLine** endLine,
                            int32_t* endIndex);

// The editor's copied characters given up (defined with the editor's clipboard, teclipboard.cpp):
// whatever frees the editor's edit data or lets go of its document calls it first, since the copy
// names characters of the document's pages.
class CTextEditor;
void TEReleaseCopiedText(CTextEditor* editor);

// ---- Rich-text formats ---------------------------------------------------------------------
// The character and paragraph formats a rich-text control reports for its selection, the fields
// the editor reads.
enum : uint32_t {
  TE_CFE_BOLD = 0x1,
  TE_CFE_ITALIC = 0x2,
  TE_CFE_UNDERLINE = 0x4,
  TE_CFE_STRIKEOUT = 0x8,
  TE_CFE_SUBSCRIPT = 0x10000,
  TE_CFE_SUPERSCRIPT = 0x20000,
};
enum : uint8_t { TE_FF_ROMAN = 0x10 };
struct TECharFormat {
  uint32_t effects = 0;       // TE_CFE_* bits
  int32_t heightTwips = 0;
  int32_t offsetTwips = 0;    // baseline offset
  uint8_t pitchAndFamily = 0;
  uint32_t colourRef = 0;     // 0x00BBGGRR
  std::string faceName;
  ZPDoc* doc = nullptr;       // whose fonts the face name is looked up among
};
enum : int { TE_PFA_LEFT = 1, TE_PFA_RIGHT = 2, TE_PFA_CENTER = 3, TE_PFA_JUSTIFY = 4 };
struct TEParaFormat {
  int32_t startIndentTwips = 0;
  int32_t rightIndentTwips = 0;
  int32_t offsetTwips = 0;    // first line against the others
  int alignment = TE_PFA_LEFT;
};
// A character's record from its format: style flags, size and rise in points, the face's font
// (zpDocGetFontByName: the document's, else a system font), an RGB fill and no stroke colour.
void TEConvertCharFormat(ZPStyledChar* record, const TECharFormat& format);
// A paragraph end's record from its format: indents in points and the alignment code in flags.
void TEConvertParaFormat(ZPStyledChar* record, const TEParaFormat& format);

// ---- Pasting rich text ---------------------------------------------------------------------
struct ZPRTFText;
// The styled records of the rich-text reader's text and runs (ending with a character 0), as a
// rich-text control reports its characters one by one into one record that serves as template:
// a paragraph end takes its paragraph's format (TEConvertParaFormat) and becomes character 10, a
// line break becomes 13, every other character takes its run's character format
// (TEConvertCharFormat, faces looked up among doc's fonts, else a system font; none when doc is
// NULL). 0, DVK_ERR_SYNTAX for no text, or DVK_ERR_LIMIT_CHECK for more characters than a paste
// with formatting takes.
int TERTFToStyleChars(const ZPRTFText& read, ZPDoc* doc, std::vector<ZPStyledChar>* records);
// Clipboard RTF bytes (up to kTEClipboardMaxBytes, and to a first zero byte) to styled records:
// the engine's reader (zpRTFParseRuns), then TERTFToStyleChars. False when either fails (no
// records, the error recorded).
bool TEClipboardRTFToStyleChars(const char* data, size_t size, ZPDoc* doc, std::vector<ZPStyledChar>* records);
