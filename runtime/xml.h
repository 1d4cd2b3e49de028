// The system's one XML reader and writer: a whole text parsed in place into a tree of elements
// with attributes and text (UTF-8; UTF-16 input with a byte-order mark is converted), and a writer
// that turns a tree back into tab-indented text.
//
// The reader never fetches anything: external entities and DTDs are skipped, entity expansion is
// bounded (total size and depth), element nesting is bounded (EZXML_MAX_DEPTH), and malformed
// input gives an error text with a line number and the tree read so far, never a crash.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Element record.
struct EZXml {
  char* name;        // owned when EZXML_NAME_OWNED is set
  char** attributes; // name, value, ..., NULL, then a flags text (one character per attribute:
                     // 0x80 name owned, 0x40 value owned, ' ' neither); shared empty list when none
  char* text;        // character content, "" when none; owned when EZXML_TEXT_OWNED is set
  size_t offset;     // position in the parent's text at which this element stands
  EZXml* next;       // next element with the same name under the same parent
  EZXml* sibling;    // first element of the next different name under the same parent
  EZXml* ordered;    // next element under the same parent in document order
  EZXml* child;      // first child element
  EZXml* parent;     // NULL for the root
  uint16_t flags;
};

enum : uint16_t {
  EZXML_NAME_OWNED = 0x80,
  EZXML_TEXT_OWNED = 0x40,
};

enum { EZXML_ERROR_SIZE = 512 };
// Deepest element nesting the reader accepts.
enum { EZXML_MAX_DEPTH = 1000 };

// Root record: the document element followed by the parse state.
struct EZXmlRoot {
  EZXml element;
  EZXml* current;            // open element while parsing
  char* buffer;              // the parsed text
  int64_t length;            // -1 when the reader allocated buffer (freed with the tree)
  char* utf8;                // UTF-8 copy made from UTF-16 input, or NULL
  char* start;               // start and end of the text that was parsed
  char* end;
  char** entities;           // "name;", replacement, ..., NULL
  char** parameterEntities;  // "name;", replacement, ..., NULL
  char*** attributeDefaults; // per element: name, (attribute, default or NULL, type " " / "*")..., NULL
  char*** instructions;      // per target: target, instruction..., NULL, positions text ('<' / '>')
  int standalone;
  char error[EZXML_ERROR_SIZE];  // empty when the parse succeeded
};

// ---- Reading ------------------------------------------------------------------------------
// Parses the writable text (length bytes) in place; the text must outlive the tree. Always returns
// a root (NULL only when memory runs out); on failure its error text is set.
EZXml* ezxml_parse_str(char* text, size_t length);
// Reads the whole file into a buffer that the tree owns. NULL for a negative descriptor.
EZXml* ezxml_parse_fd(int fd);
// NULL when the file cannot be opened (DVK_ERR_OPEN_FAILED recorded).
EZXml* ezxml_parse_path(const char* path);
// The error text of the node's tree; "" when none (or for NULL).
const char* ezxml_error_text(EZXml* node);
// Frees a whole tree given its root (nothing for NULL or for an element that is not a root).
void ezxml_free_tree(EZXml* root);

// ---- Navigation and attributes ------------------------------------------------------------
EZXml* ezxml_child_named(EZXml* node, const char* name);
EZXml* ezxml_index(EZXml* node, int n);
// (node, name, index, name, index, ..., "" or NULL); a negative index ends the walk after its name.
EZXml* ezxml_find_path(EZXml* node, ...);
EZXml* ezxml_find_path_va(EZXml* node, va_list args);
// The value given on the element, else the DTD default for the element's name, else NULL.
const char* ezxml_attribute(EZXml* node, const char* name);
// The value given on the element (exact name), no defaults.
const char* ezxml_attribute_own(EZXml* node, const char* name);
// The value given on the element, the name compared without case.
const char* ezxml_attribute_nocase(EZXml* node, const char* name);
// True when both lists have the same length and pairwise equal names and values (ignoring case).
bool ezxml_attributes_equal(EZXml* a, EZXml* b);

// ---- Building -----------------------------------------------------------------------------
// A new root with that name (not copied); NULL name for a root that a parse will name.
EZXml* ezxml_new(const char* name);
// A new child (name not copied) at offset into the parent's text. NULL for a NULL parent.
EZXml* ezxml_add_child(EZXml* parent, const char* name, size_t offset);
// Links child into parent's chains at offset (document order, same-name order, first-of-name order).
EZXml* ezxml_link_child(EZXml* parent, EZXml* child, size_t offset);
// Frees the old text when owned, clears the owned flag and stores text (not copied; NULL = "").
void ezxml_set_text(EZXml* node, const char* text);
void ezxml_mark_text_owned(EZXml* node);

// ---- Writing ------------------------------------------------------------------------------
// The node and everything below it as tab-indented XML, a new text (free()); "" for a NULL or
// unnamed node; NULL only when memory runs out.
char* ezxml_toxml_formatEx(EZXml* node);
char* ezxml_toxml_format(EZXml* node, int ignored);

// Names under which other subsystems call the same services.
inline EZXml* ezxml_load_file(const char* path) { return ezxml_parse_path(path); }
inline EZXml* ezxml_make_root(const char* name) { return ezxml_new(name); }
inline const char* ezxml_attr_get(EZXml* node, const char* name) { return ezxml_attribute(node, name); }
inline const char* ezxml_attr_nocase(EZXml* node, const char* name) { return ezxml_attribute_nocase(node, name); }
inline EZXml* ezxml_append_child(EZXml* node, const char* name, size_t offset) {
  return ezxml_add_child(node, name, offset);
}
inline void ezxml_put_text(EZXml* node, const char* text) { ezxml_set_text(node, text); }
inline char* ezxml_write_text(EZXml* node) { return ezxml_toxml_formatEx(node); }
#define ezxml_get_path ezxml_find_path
