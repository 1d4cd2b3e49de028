/*
 * Reads XML into a tree of EZXml elements and writes such a tree back as text. ezxml_parse_path
 * opens a file for ezxml_parse_fd, which fills a buffer for ezxml_parse_str; there Parser::run
 * builds the elements and Parser::finish hands the DTD tables and processing instructions to the
 * root record. Names and texts mostly point into the parsed buffer, where delimiters are
 * overwritten with zero bytes, so the buffer must outlive the tree; flags mark the pieces that
 * have blocks of their own. A malformed document still gives a tree, with the message in the root,
 * so ezxml_error_text has to be asked after parsing. Children hang on three chains that openTag
 * and ezxml_link_child must keep consistent: ordered (document order), next (same name) and
 * sibling (the first child of each name).
 */
#include "runtime/xml.h"
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// The shared text of elements that have none. ezxml_mark_text_owned compares against this address,
// so that the array is not marked as a block to be freed.
char kEmptyText[1] = "";
// An attribute list is a run of name, value pairs, then NULL, then a string with one flag byte per
// pair. With no pairs that string is empty, which is what this array supplies.
char kEmptyFlags[1] = "";
// The one attribute list of every element without attributes; never freed.
char* kEmptyAttributes[] = {nullptr, kEmptyFlags};

// The five predefined entities; their replacements are character references.
char* kPredefinedEntities[] = {
    const_cast<char*>("lt;"),   const_cast<char*>("&#60;"), const_cast<char*>("gt;"),
    const_cast<char*>("&#62;"), const_cast<char*>("quot;"), const_cast<char*>("&#34;"),
    const_cast<char*>("apos;"), const_cast<char*>("&#39;"), const_cast<char*>("amp;"),
    const_cast<char*>("&#38;"), nullptr};
// Counts pointers, not entities: five names and five replacements, without the closing NULL.
// freeRootTables starts freeing at this index, because the entries before it are string literals.
constexpr size_t kPredefinedCount = 10;

// The first character of these two is the type passed to decodeInto: ' ' normalises white space,
// '*' also has spaces trimmed and collapsed afterwards. attlistDeclaration compares the pointers
// themselves, so a declaration must refer to these arrays and not to copies.
char kTypeCdata[] = " ";
char kTypeOther[] = "*";

// Limits against hostile documents (entity bombs, pathological DTDs).
constexpr size_t kExpansionBase = 16u << 20;   // bytes of entity replacement text per parse ...
// An input of 1 MB may thus expand 16 MB + 8 MB = 24 MB of entity text.
constexpr size_t kExpansionPerByte = 8;        // ... plus this many per byte of input
constexpr int kMaxEntityDepth = 64;            // entities within entities
constexpr size_t kMaxEntities = 10000;         // declarations per document
constexpr size_t kMaxDtdWork = 50u << 20;      // bytes scanned by circularity checks
constexpr size_t kMaxNameInError = 400;

// The four white space characters of XML, tested directly so that the process locale has no say,
// as it would with isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and are accepted without decoding them.
// The parameter is unsigned because a plain char may be negative there and would fail the
// comparison.
bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// The remaining length is checked before memcmp, so nothing at or after limit is read. p must not
// lie beyond limit, or the cast would turn a negative distance into a huge one.
bool startsWith(const char* p, const char* limit, const char* prefix) {
  size_t n = strlen(prefix);
  return static_cast<size_t>(limit - p) >= n && memcmp(p, prefix, n) == 0;
}

const char* findText(const char* p, const char* limit, const char* what) {
  if (p >= limit) return nullptr;
  return static_cast<const char*>(memmem(p, static_cast<size_t>(limit - p), what, strlen(what)));
}

char* findText(char* p, char* limit, const char* what) {
  return const_cast<char*>(findText(static_cast<const char*>(p), static_cast<const char*>(limit), what));
}

char* findChar(char* p, char* limit, char c) {
  if (p >= limit) return nullptr;
  return static_cast<char*>(memchr(p, c, static_cast<size_t>(limit - p)));
}

// The position of the ';' that ends a reference name starting at in[from]; npos when the name is
// empty or ends otherwise. Stopping at the first character that cannot be in a name keeps
// decoding linear on texts full of '&'.
size_t referenceEnd(const char* in, size_t from, size_t n) {
  // strchr also matches the closing zero of its own set, so a zero byte in the input ends the name
  // as well.
  size_t j = from;
  while (j < n && !strchr(" \t\r\n&;<>%\"'", in[j]) && in[j]) j++;
  // In "&lt;" with from = 1 the result is 3, the index of the ';'. "&;" gives npos because j has
  // not moved, and "&a b;" because the name ends at a space.
  return j > from && j < n && in[j] == ';' ? j : std::string_view::npos;
}

// name may be NULL, as in a root whose tag has not been read. Comparing the lengths first keeps
// "ab" from matching "abc".
bool nameIs(const char* name, std::string_view view) {
  return name && strlen(name) == view.size() && memcmp(name, view.data(), view.size()) == 0;
}

// Expects a code point of at most 0x10FFFF that is no surrogate; both callers sort those out
// beforehand. U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// An empty view still gives a one-byte block, so NULL means that the allocation failed and nothing
// else.
char* copyText(std::string_view text, const char* tag) {
  char* copy = static_cast<char*>(dvkMalloc(text.size() + 1, tag));
  if (!copy) return nullptr;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

// The climb ends at the element without a parent, and the cast relies on that element being the
// first member of EZXmlRoot. NULL stays NULL, which ezxml_error_text counts on.
EZXmlRoot* rootOf(EZXml* node) {
  while (node && node->parent) node = node->parent;
  // Every element without a parent is the first member of a root record (only ezxml_new makes one).
  return reinterpret_cast<EZXmlRoot*>(node);
}

size_t attributeCount(char** attributes) {
  size_t n = 0;
  while (attributes && attributes[2 * n]) n++;
  return n;
}

void freeAttributes(char** attributes) {
  if (!attributes || attributes == kEmptyAttributes) return;
  size_t n = attributeCount(attributes);
  // In a flag byte 0x80 marks a name and 0x40 a value with a block of its own. The base value ' '
  // is 0x20 and has neither bit, so an unowned pair is left alone, while ' ' | 0x40 = 0x60 frees
  // the value.
  const char* flags = attributes[2 * n + 1];
  for (size_t i = 0; i < n; i++) {
    unsigned char f = flags ? static_cast<unsigned char>(flags[i]) : ' ';
    if (f & 0x80) free(attributes[2 * i]);
    if (f & 0x40) free(attributes[2 * i + 1]);
  }
  // The flag string is reached through the list, so it has to be freed before the list itself.
  free(attributes[2 * n + 1]);
  free(attributes);
}

// Releases what the element owns but not the element, because the root element is embedded in its
// EZXmlRoot and has no block to free. Resetting the flags and the attribute list makes a second
// call free nothing.
void freeElement(EZXml* node) {
  if (node->flags & EZXML_NAME_OWNED) free(node->name);
  if (node->flags & EZXML_TEXT_OWNED) free(node->text);
  freeAttributes(node->attributes);
  node->attributes = kEmptyAttributes;
  node->flags = 0;
}

// Frees every element of a chain in document order together with all their descendants, without
// recursion: each element's children are spliced in after it before it is freed.
void freeChain(EZXml* node) {
  while (node) {
    if (node->child) {
      EZXml* last = node->child;
      while (last->ordered) last = last->ordered;
      // For a with the children b and c, followed by d, the chain a, d becomes a, b, c, d here.
      // Descendants of b are spliced in the same way when b has its turn, so deep trees need no
      // stack.
      last->ordered = node->ordered;
      node->ordered = node->child;
      node->child = nullptr;
    }
    EZXml* next = node->ordered;
    freeElement(node);
    free(node);
    node = next;
  }
}

// Ownership differs from table to table. Entity names and values are allocated apart from the
// predefined ones, and the root is pointed back to the predefined table so that its entity list
// stays usable.
void freeRootTables(EZXmlRoot* root) {
  if (root->entities && root->entities != kPredefinedEntities) {
    for (size_t i = kPredefinedCount; root->entities[i]; i++) free(root->entities[i]);
    free(root->entities);
  }
  root->entities = kPredefinedEntities;
  if (root->parameterEntities) {
    for (size_t i = 0; root->parameterEntities[i]; i++) free(root->parameterEntities[i]);
    free(root->parameterEntities);
    root->parameterEntities = nullptr;
  }
  if (root->attributeDefaults) {
    for (size_t i = 0; root->attributeDefaults[i]; i++) {
      char** list = root->attributeDefaults[i];
      // A defaults list is the element name, then triples of attribute name, value and type, then
      // NULL. The type points to a static array and is not freed; the value may be NULL, which
      // free accepts.
      free(list[0]);
      for (size_t j = 1; list[j]; j += 3) {
        free(list[j]);
        free(list[j + 1]);
      }
      free(list);
    }
    free(root->attributeDefaults);
    root->attributeDefaults = nullptr;
  }
  if (root->instructions) {
    for (size_t i = 0; root->instructions[i]; i++) {
      char** list = root->instructions[i];
      size_t j = 1;
      while (list[j]) j++;
      // The target and the texts of an instruction lie in the parse buffer. Only the positions
      // string, stored right behind the NULL that ends the texts, has a block of its own.
      free(list[j + 1]);
      free(list);
    }
    free(root->instructions);
    root->instructions = nullptr;
  }
}

// ---- Parser -------------------------------------------------------------------------------------

struct OpenElement {
  EZXml* element;
  // Also the offset given to the next child, so it has to match the element's decoded text at that
  // moment.
  size_t textLength = 0;
  size_t textCapacity = 0;  // of an owned text block
  EZXml* lastChild = nullptr;
  // The end of the sibling chain, on which every name occurs once. Together with lastChild and
  // lastOfName it lets openTag append to the three chains without walking them.
  EZXml* lastFirstOfName = nullptr;
  // The last child of each name, the place where the next chain grows. The keys are views into the
  // parse buffer, whose name bytes are not altered by the terminators written behind them.
  std::unordered_map<std::string_view, EZXml*> lastOfName;
};

// name and value are separate blocks that belong to the parser until finish moves them into the
// root's table. type is borrowed from the static arrays.
struct AttributeDecl {
  char* name;
  char* value;  // NULL when there is no default
  char* type;   // kTypeCdata or kTypeOther
};

struct ElementDecls {
  char* name;
  std::vector<AttributeDecl> attributes;
  // The keys view the allocated attribute names. Those blocks stay where they are when the vector
  // above grows, so the views remain valid; freeing a name while its key is in use would not.
  std::unordered_map<std::string_view, size_t> index;  // attribute name -> position
};

// Gathers the instructions of one target. target and texts point into the parse buffer; positions
// has one character per text, '<' for before the root's start tag and '>' for after it, so
// instructions inside the root count as '>' too.
struct Instructions {
  char* target;
  std::vector<char*> texts;
  std::string positions;
};

// The working state of one parse over the bytes from start up to, not including, limit. The stack
// holds the open elements with the innermost last; when it is empty the parser is before or after
// the root element, and rootClosed tells which.
struct Parser {
  EZXmlRoot* root;
  char* start;
  char* limit;
  bool failed = false;
  bool rootClosed = false;
  std::vector<OpenElement> stack;
  // Entity names are stored with their ';'.
  std::unordered_map<std::string_view, const char*> entities;
  std::unordered_map<std::string_view, const char*> parameterEntities;
  std::vector<char*> entityList;           // owned name, value pairs in declaration order
  std::vector<char*> parameterEntityList;
  std::vector<ElementDecls> declarations;
  std::unordered_map<std::string_view, size_t> declarationIndex;
  std::vector<Instructions> instructions;
  std::unordered_map<std::string_view, size_t> instructionIndex;
  // Counts over the whole parse and is not reset per reference, so many small expansions are
  // bounded just like one large one.
  size_t expansionUsed = 0;
  size_t expansionBudget;
  size_t dtdWork = 0;

  Parser(EZXmlRoot* r, char* s, size_t n) : root(r), start(s), limit(s + n) {
    // The division tests whether n * kExpansionPerByte would overflow before multiplying. In that
    // case the second term is chosen so that the sum comes to exactly SIZE_MAX.
    expansionBudget = kExpansionBase + (n > (SIZE_MAX - kExpansionBase) / kExpansionPerByte
                                            ? SIZE_MAX - kExpansionBase
                                            : n * kExpansionPerByte);
    for (size_t i = 0; i < kPredefinedCount; i += 2)
      entities.emplace(kPredefinedEntities[i], kPredefinedEntities[i + 1]);
  }

  ~Parser() {
    // Whatever finish() did not hand to the root.
    for (char* p : entityList) free(p);
    // finish clears the lists and sets the names to NULL when it moves them. That is what keeps
    // this destructor from freeing blocks the root has taken over.
    for (char* p : parameterEntityList) free(p);
    for (ElementDecls& d : declarations) {
      free(d.name);
      for (AttributeDecl& a : d.attributes) {
        free(a.name);
        free(a.value);
      }
    }
  }

  void error(const char* at, const char* format, ...) DVK_PRINTF(3, 4);
  bool decodeInto(std::string& out, const char* in, size_t n, char type, int depth);
  char* decode(char* in, size_t n, char type, bool* owned);
  char attributeType(std::string_view element, std::string_view attribute) const;
  void appendText(char* run, size_t n, bool decodeIt);
  bool openTag(char*& p);
  bool closeTag(char*& p);
  bool instruction(char*& p);
  bool doctype(char*& p);
  char* internalDtd(char* x);
  char* entityDeclaration(char* x);
  char* attlistDeclaration(char* x);
  char* skipDeclaration(char* x);
  bool circular(std::string_view name, const char* value, bool parameter);
  void run();
  void finish();
};

void Parser::error(const char* at, const char* format, ...) {
  // The first error wins: later ones are usually its consequences, and run stops as soon as failed
  // is set.
  if (failed) return;
  failed = true;
  // The position may lie outside the document, for example inside the replacement text of an
  // entity. Such an error is reported at the end of the input.
  if (!at || at < start || at > limit) at = limit;
  int line = 1;
  // Newlines that a terminator has already replaced with a zero byte are not counted, so the
  // number is approximate, as the message says.
  for (const char* p = start; p && p < at; p++) line += *p == '\n';
  char message[EZXML_ERROR_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, zpGStrTr(format), args);
  va_end(args);
  snprintf(root->error, sizeof root->error, zpGStrTr("[error near line %d]: %s"), line, message);
}

// Reference decoding of in[0, n) into out. Entity replacements are decoded in turn (recursively,
// so their size and depth are bounded). Only literal white space is normalised in attribute
// values, so that a character reference keeps a tab or line feed.
bool Parser::decodeInto(std::string& out, const char* in, size_t n, char type, int depth) {
  // type selects what is replaced. '&' (element text) and the attribute types expand general
  // entities; '%' (an entity's declared value) expands parameter entities and leaves general
  // references to be expanded where the entity is used. Character references are decoded for all
  // of these.
  bool attribute = type == ' ' || type == '*';
  for (size_t i = 0; i < n; i++) {
    char c = in[i];
    // Dropping the CR leaves the LF for the next round, so in an attribute value the pair becomes
    // one space and not two. A CR without LF is kept.
    if (c == '\r' && i + 1 < n && in[i + 1] == '\n') continue;  // CR LF reads as LF
    if (c == '&' && type != 'c' && i + 1 < n && in[i + 1] == '#') {
      size_t j = i + 2;
      bool hex = j < n && in[j] == 'x';
      if (hex) j++;
      uint32_t value = 0;
      size_t digits = 0;
      for (; j < n; j++, digits++) {
        int d = hex ? dvkHexDigitValue(static_cast<unsigned char>(in[j]))
                    : (in[j] >= '0' && in[j] <= '9' ? in[j] - '0' : -1);
        if (d < 0) break;
        // Growth stops once the value has passed 0x10FFFF. A very long number therefore cannot
        // wrap around to a valid code point, and the range test below still rejects it.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      if (digits && j < n && in[j] == ';' && value != 0 && value <= 0x10FFFF &&
          !(value >= 0xD800 && value <= 0xDFFF)) {
        appendUtf8(out, value);
        i = j;
        continue;
      }
      // A malformed or forbidden character reference is not an error: just the '&' is copied here
      // and the rest follows as ordinary characters, so "&#0;" stays as it was written.
      out += c;
      continue;
    }
    bool general = c == '&' && (type == '&' || attribute);
    bool parameter = c == '%' && type == '%';
    if (general || parameter) {
      size_t end = referenceEnd(in, i + 1, n);
      const char* semicolon = end == std::string_view::npos ? nullptr : in + end;
      if (semicolon) {
        // The length takes in the ';', because the tables store the names with it: "&lt;" looks up
        // "lt;".
        std::string_view name(in + i + 1, static_cast<size_t>(semicolon - in - i));
        auto& table = general ? entities : parameterEntities;
        auto found = table.find(name);
        // An unknown name falls through to the plain copy of its '&'. Named HTML entities thus
        // survive this pass, and appendText decodes them afterwards.
        if (found != table.end()) {
          size_t length = strlen(found->second);
          // The length is charged before the text is expanded, and nested references charge theirs
          // in the recursive call. Exponential growth therefore hits the budget while it is still
          // being produced.
          expansionUsed += length;
          if (depth >= kMaxEntityDepth || expansionUsed > expansionBudget) {
            error(in + i, "entity expansion limit exceeded");
            return false;
          }
          // "&amp;" finds "&#38;", which the inner call turns into '&'. That character goes
          // straight to the output and is not read as the start of another reference, so
          // "&amp;lt;" gives "&lt;".
          if (!decodeInto(out, found->second, length, type, depth + 1)) return false;
          i = static_cast<size_t>(semicolon - in);
          continue;
        }
      }
    }
    if (attribute && isSpace(c))
      out += ' ';
    else
      out += c;
  }
  return true;
}

// Decodes in[0, n) (in[n] is writable) in place when the result fits, else into a new block
// (*owned set). NULL after an error.
char* Parser::decode(char* in, size_t n, char type, bool* owned) {
  *owned = false;
  // Tokenised values take the slow path regardless of content, because leading, trailing or
  // doubled spaces have to go even when there is no reference. Other values without special
  // characters just get a terminator.
  bool special = type == '*';
  for (size_t i = 0; i < n && !special; i++) {
    char c = in[i];
    special = c == '\r' || (c == '&' && type != 'c') || (c == '%' && type == '%') ||
              (type == ' ' && isSpace(c));
  }
  if (!special) {
    in[n] = 0;
    return in;
  }
  std::string out;
  if (!decodeInto(out, in, n, type, 0)) return nullptr;
  if (type == '*') {
    // Tokenised values: no leading or trailing spaces, runs of spaces made one.
    std::string tight;
    // For the value "  a  b " the first two spaces are dropped while tight is empty and the second
    // inner one because tight ends in a space. pop_back removes the last one, leaving "a b".
    for (char c : out) {
      if (c == ' ' && (tight.empty() || tight.back() == ' ')) continue;
      tight += c;
    }
    if (!tight.empty() && tight.back() == ' ') tight.pop_back();
    out.swap(tight);
  }
  // "a&lt;b" shrinks from 6 bytes to 3 and is written back in place. Usually only an entity with a
  // long replacement needs a new block. The result was built in out first, so this copy overwrites
  // no input still to be read.
  if (out.size() <= n) {
    memcpy(in, out.data(), out.size());
    in[out.size()] = 0;
    return in;
  }
  char* block = copyText(out, "ezxml_decode");
  if (!block) {
    error(in, "out of memory");
    return nullptr;
  }
  *owned = true;
  return block;
}

// An element or attribute without a declaration is treated as CDATA, ' '. The character returned
// is passed on to decode as its type.
char Parser::attributeType(std::string_view element, std::string_view attribute) const {
  auto found = declarationIndex.find(element);
  if (found == declarationIndex.end()) return ' ';
  const ElementDecls& decls = declarations[found->second];
  auto a = decls.index.find(attribute);
  return a == decls.index.end() ? ' ' : decls.attributes[a->second].type[0];
}

// Appends a run of text (run[n] writable) to the open element, then decodes named HTML entities in
// the part of its text that the new run can affect.
void Parser::appendText(char* run, size_t n, bool decodeIt) {
  // Outside the root element there is nothing to attach text to, so a CDATA section found there is
  // dropped without an error.
  if (stack.empty() || n == 0) return;
  OpenElement& open = stack.back();
  EZXml* element = open.element;
  bool owned = false;
  char* text;
  if (decodeIt) {
    text = decode(run, n, '&', &owned);
    if (!text) return;
  } else {
    run[n] = 0;
    text = run;
  }
  size_t length = strlen(text);
  size_t from = open.textLength;
  // The first run is attached without copying: either the element points into the parse buffer, or
  // it takes over the block that decode allocated. Elements whose text is not interrupted by
  // markup get by without a copy.
  if (open.textLength == 0 && !(element->flags & EZXML_TEXT_OWNED)) {
    element->text = text;
    if (owned) {
      element->flags |= EZXML_TEXT_OWNED;
      open.textCapacity = length + 1;
    }
  } else if (length) {
    size_t need = open.textLength + length + 1;
    // Runs separated by markup are not adjacent in the buffer, so the second one forces a block.
    // For "ab<x/>cd" the element first points to "ab"; then need is 5, the capacity becomes 64,
    // and the block holds "abcd". Doubling keeps many small runs from copying the text each time.
    if (!(element->flags & EZXML_TEXT_OWNED) || need > open.textCapacity) {
      size_t capacity = std::max<size_t>(need, 2 * open.textCapacity);
      capacity = std::max<size_t>(capacity, 64);
      char* block;
      if (element->flags & EZXML_TEXT_OWNED) {
        block = static_cast<char*>(dvkRealloc(element->text, capacity, "ezxml_char_content"));
      } else {
        block = static_cast<char*>(dvkMalloc(capacity, "ezxml_char_content"));
        if (block) memcpy(block, element->text, open.textLength + 1);
      }
      if (!block) {
        if (owned) free(text);
        error(run, "out of memory");
        return;
      }
      element->text = block;
      element->flags |= EZXML_TEXT_OWNED;
      open.textCapacity = capacity;
    }
    memcpy(element->text + open.textLength, text, length + 1);
    if (owned) free(text);
  } else if (owned) {
    // A decoded run that starts with a zero byte adds nothing.
    free(text);
  }
  open.textLength += length;
  // An entity name is at most 15 characters, so only an '&' that close to the old end can begin a
  // reference that the new text completes; what lies before was decoded already.
  size_t back = from > 17 ? from - 17 : 0;
  for (size_t i = from; i > back; i--) {
    if (element->text[i - 1] == '&') {
      from = i - 1;
      break;
    }
  }
  // The return value is taken as the new length of the decoded tail. textLength has to follow the
  // shortened text, since it is both the place where the next run is appended and the offset of
  // the next child.
  open.textLength = from + dvkDecodeHtmlEntities(element->text + from);
}

// p moves on only when the tag was read completely. The element is linked into the tree before its
// attributes are read, so after an error it is still freed with the tree.
bool Parser::openTag(char*& p) {
  char* tagStart = p;
  if (rootClosed) {
    error(tagStart, "markup outside of root element");
    return false;
  }
  if (stack.size() >= EZXML_MAX_DEPTH) {
    error(tagStart, "elements nested too deeply");
    return false;
  }
  char* name = p + 1;
  char* x = name;
  while (x < limit && !isSpace(*x) && *x != '/' && *x != '>') x++;
  if (x >= limit) {
    error(tagStart, "missing >");
    return false;
  }
  std::string_view nameView(name, static_cast<size_t>(x - name));
  // Names are terminated in the buffer once the whole tag has been read.
  std::vector<char*> terminators{x};

  EZXml* element;
  if (stack.empty()) {
    // The root's start tag fills in the element that ezxml_new made, so nothing is allocated. A
    // name that is no longer NULL also tells instruction and run that the root has been seen.
    element = &root->element;
    element->name = name;
  } else {
    element = static_cast<EZXml*>(dvkCalloc(sizeof(EZXml), "ezxml_add_child"));
    if (!element) {
      *x = 0;
      error(tagStart, "out of memory");
      return false;
    }
    element->name = name;
    element->attributes = kEmptyAttributes;
    element->text = kEmptyText;
    OpenElement& parent = stack.back();
    element->parent = parent.element;
    // The number of text bytes of the parent that come before this child: in "ab<c/>d" the
    // parent's text is "abd" and c gets offset 2. The writer uses it to put the child back in
    // place.
    element->offset = parent.textLength;
    if (parent.lastChild) parent.lastChild->ordered = element;
    parent.lastChild = element;
    auto same = parent.lastOfName.find(nameView);
    // For the children a, b, a the second a is appended to the next chain of the first. The
    // sibling chain stays a, b, and child keeps pointing to the first a.
    if (same != parent.lastOfName.end()) {
      same->second->next = element;
      same->second = element;
    } else {
      if (parent.lastFirstOfName)
        parent.lastFirstOfName->sibling = element;
      else
        parent.element->child = element;
      parent.lastFirstOfName = element;
      parent.lastOfName.emplace(nameView, element);
    }
  }

  std::vector<char*> attributes;
  std::string flags;
  // Ends the names in the buffer and gives the element its attribute list. The error exits after
  // the name was read call it too, so that values already decoded into blocks get an owner that
  // will free them.
  auto attach = [&]() {
    for (char* t : terminators) *t = 0;
    if (attributes.empty()) return;
    size_t n = attributes.size() / 2;
    char** list = static_cast<char**>(dvkMalloc(sizeof(char*) * (2 * n + 2), "ezxml_parse_str"));
    char* flagText = copyText(flags, "ezxml_parse_str");
    if (!list || !flagText) {
      free(list);
      free(flagText);
      // No list was made to take over the decoded values, so they are freed here. Values that
      // point into the buffer have no 0x40 bit and are passed over.
      for (size_t i = 0; i < n; i++)
        if (flags[i] & 0x40) free(attributes[2 * i + 1]);
      error(tagStart, "out of memory");
      return;
    }
    memcpy(list, attributes.data(), sizeof(char*) * 2 * n);
    list[2 * n] = nullptr;
    list[2 * n + 1] = flagText;
    element->attributes = list;
  };

  bool ok = true;
  while (true) {
    while (x < limit && isSpace(*x)) x++;
    if (x >= limit || *x == '/' || *x == '>') break;
    char* attributeName = x;
    while (x < limit && !isSpace(*x) && *x != '=' && *x != '/' && *x != '>') x++;
    if (x >= limit) break;
    std::string_view attributeView(attributeName, static_cast<size_t>(x - attributeName));
    terminators.push_back(x);
    char* y = x;
    while (y < limit && isSpace(*y)) y++;
    // An attribute without '=' is accepted with an empty value: <a checked> stores checked with
    // "". The scan then goes on at the next character that is not a space.
    char* value = kEmptyText;
    bool owned = false;
    if (y < limit && *y == '=') {
      y++;
      while (y < limit && isSpace(*y)) y++;
      // Any other character after '=' makes an unquoted value, which is refused. The double quote
      // chosen here then appears in the message.
      char quote = y < limit && (*y == '"' || *y == '\'') ? *y : '"';
      char* close = y < limit && *y == quote ? findChar(y + 1, limit, quote) : nullptr;
      if (!close) {
        error(y, "missing %c", quote);
        ok = false;
        break;
      }
      // The view is used because the name is not terminated yet. decode may write its zero byte
      // over the closing quote, which is harmless as the scan goes on behind it.
      value = decode(y + 1, static_cast<size_t>(close - y - 1), attributeType(nameView, attributeView), &owned);
      if (!value) {
        ok = false;
        break;
      }
      x = close + 1;
    } else {
      x = y;
    }
    attributes.push_back(attributeName);
    attributes.push_back(value);
    flags += static_cast<char>(owned ? (' ' | 0x40) : ' ');
  }
  if (!ok) {
    attach();
    return false;
  }
  bool selfClosing = false;
  if (x + 1 < limit && x[0] == '/' && x[1] == '>') {
    selfClosing = true;
    p = x + 2;
  } else if (x < limit && *x == '>') {
    p = x + 1;
  } else {
    attach();
    error(x, "missing >");
    return false;
  }
  attach();
  // attach can itself fail for lack of memory; it reports that through error and has no return
  // value.
  if (failed) return false;
  if (selfClosing) {
    // A self-closing root ends the document here, since it is not pushed and so has no closing tag
    // to do it.
    if (stack.empty()) rootClosed = true;
  } else {
    stack.emplace_back();
    stack.back().element = element;
    root->current = element;
  }
  return true;
}

// Only the innermost open element can be closed, so <a><b></a> is an error at </a>. Names are
// compared byte for byte, and thus with regard to case.
bool Parser::closeTag(char*& p) {
  char* name = p + 2;
  char* x = name;
  while (x < limit && !isSpace(*x) && *x != '>') x++;
  std::string_view view(name, static_cast<size_t>(x - name));
  if (stack.empty() || !nameIs(stack.back().element->name, view)) {
    std::string shown(view.substr(0, kMaxNameInError));
    error(p, "unexpected closing tag </%s>", shown.c_str());
    return false;
  }
  while (x < limit && isSpace(*x)) x++;
  if (x >= limit || *x != '>') {
    error(x, "missing >");
    return false;
  }
  // Drops the bookkeeping for building the element; the element itself stays in the tree. The
  // views in lastOfName go with it.
  stack.pop_back();
  root->current = stack.empty() ? nullptr : stack.back().element;
  if (stack.empty()) rootClosed = true;
  p = x + 1;
  return true;
}

// A processing instruction at p ("<?"); the xml declaration only gives the standalone flag.
bool Parser::instruction(char*& p) {
  char* target = p + 2;
  char* close = findText(target, limit, "?>");
  if (!close) {
    error(p, "unclosed <?");
    return false;
  }
  char* x = target;
  while (x < close && !isSpace(*x) && *x) x++;
  char* text = x;
  while (text < close && isSpace(*text)) text++;
  std::string_view targetView(target, static_cast<size_t>(x - target));
  if (targetView == "xml") {
    const char* s = findText(text, close, "standalone");
    if (s) {
      // Steps over the word "standalone", then over spaces, '=' and quotes together. Any value
      // that does not start with yes gives false.
      s += 10;
      while (s < close && (isSpace(*s) || *s == '=' || *s == '"' || *s == '\'')) s++;
      root->standalone = startsWith(s, close, "yes");
    }
  } else if (!targetView.empty()) {
    auto found = instructionIndex.find(targetView);
    size_t index;
    if (found == instructionIndex.end()) {
      index = instructions.size();
      instructions.push_back(Instructions{target, {}, {}});
      instructionIndex.emplace(targetView, index);
    } else {
      index = found->second;
    }
    // text is stored before the terminators are written further down. For <?a?> both x and text
    // equal close, so the text becomes an empty string at the zero byte written there.
    instructions[index].texts.push_back(text);
    instructions[index].positions += root->element.name ? '>' : '<';
  }
  *close = 0;
  *x = 0;
  p = close + 2;
  return true;
}

// Skips a declaration at x ("<!...") up to its '>' (quoted texts may hold one); NULL when it
// does not end.
char* Parser::skipDeclaration(char* x) {
  // The first step passes the character at x without looking at it. entityDeclaration depends on
  // that: it hands in the closing quote of a value, which would otherwise be taken for an opening
  // one.
  for (x++; x < limit; x++) {
    if (*x == '"' || *x == '\'') {
      x = findChar(x + 1, limit, *x);
      if (!x) return nullptr;
    } else if (*x == '>') {
      return x + 1;
    }
  }
  return nullptr;
}

// Whether an entity's replacement text refers back to it, directly or through other entities.
bool Parser::circular(std::string_view name, const char* value, bool parameter) {
  // References of one kind are followed in the table of that kind, with a list of pending texts
  // instead of recursion. If a is "&b;" and b is then declared as "&a;", checking b scans "&a;",
  // then the text of a, and there finds b. Declaring a alone raised nothing, as b was not known
  // yet.
  auto& table = parameter ? parameterEntities : entities;
  char mark = parameter ? '%' : '&';
  std::unordered_set<std::string_view> visited;
  std::vector<const char*> pending{value};
  while (!pending.empty()) {
    const char* text = pending.back();
    pending.pop_back();
    size_t n = strlen(text);
    dtdWork += n;
    if (dtdWork > kMaxDtdWork) return false;  // reported by the caller
    for (size_t i = 0; i < n; i++) {
      if (text[i] != mark) continue;
      size_t end = referenceEnd(text, i + 1, n);
      if (end == std::string_view::npos) continue;
      std::string_view reference(text + i + 1, end - i);
      if (reference == name) return true;
      auto found = table.find(reference);
      // Each entity is scanned once per check, so names that are shared by many others, or already
      // circular among themselves, cannot keep the loop going.
      if (found != table.end() && visited.insert(reference).second) pending.push_back(found->second);
      i = end;
    }
  }
  return false;
}

char* Parser::entityDeclaration(char* x) {
  char* declaration = x;
  char* y = x + 8;
  while (y < limit && isSpace(*y)) y++;
  bool parameter = false;
  // A '%' followed by white space marks a parameter entity declaration.
  if (y + 1 < limit && *y == '%' && isSpace(y[1])) {
    parameter = true;
    y++;
    while (y < limit && isSpace(*y)) y++;
  }
  char* name = y;
  while (y < limit && !isSpace(*y) && *y != '"' && *y != '\'' && *y != '>') y++;
  char* nameEnd = y;
  while (y < limit && isSpace(*y)) y++;
  if (y >= limit || (*y != '"' && *y != '\'') || nameEnd == name) {
    // An external entity (SYSTEM or PUBLIC identifier): never fetched, skipped.
    char* end = skipDeclaration(declaration);
    if (!end) error(declaration, "unclosed <!DOCTYPE");
    return end;
  }
  char* close = findChar(y + 1, limit, *y);
  if (!close) {
    error(y, "unclosed <!DOCTYPE");
    return nullptr;
  }
  std::string value;
  if (!decodeInto(value, y + 1, static_cast<size_t>(close - y - 1), '%', 0)) return nullptr;
  std::string key(name, static_cast<size_t>(nameEnd - name));
  // The stored name carries the ';' so that it can be compared directly with the names decodeInto
  // and circular cut out of a text.
  key += ';';
  auto& table = parameter ? parameterEntities : entities;
  if (circular(key, value.c_str(), parameter)) {
    error(declaration, "circular entity declaration &%s", key.substr(0, kMaxNameInError).c_str());
    return nullptr;
  }
  // The two lists hold a name and a value per declaration, hence twice kMaxEntities. The work test
  // has to follow the call of circular, which returns false when it gives up at the limit.
  if (dtdWork > kMaxDtdWork || entityList.size() + parameterEntityList.size() >= 2 * kMaxEntities) {
    error(declaration, "entity expansion limit exceeded");
    return nullptr;
  }
  if (table.find(key) == table.end()) {  // the first declaration binds
    char* ownedName = copyText(key, "ezxml_internal_dtd");
    char* ownedValue = copyText(value, "ezxml_internal_dtd");
    if (!ownedName || !ownedValue) {
      free(ownedName);
      free(ownedValue);
      error(declaration, "out of memory");
      return nullptr;
    }
    auto& list = parameter ? parameterEntityList : entityList;
    list.push_back(ownedName);
    list.push_back(ownedValue);
    // The key views the allocated name and not the local key, which is gone when this method
    // returns.
    table.emplace(std::string_view(ownedName), ownedValue);
  }
  char* end = skipDeclaration(close);
  if (!end) error(close, "unclosed <!DOCTYPE");
  return end;
}

char* Parser::attlistDeclaration(char* x) {
  char* declaration = x;
  char* y = x + 9;
  auto skipSpace = [&]() {
    while (y < limit && isSpace(*y)) y++;
  };
  skipSpace();
  char* elementName = y;
  while (y < limit && !isSpace(*y) && *y != '>') y++;
  std::string_view elementView(elementName, static_cast<size_t>(y - elementName));
  // The record of an element is made when its first attribute is stored, so an <!ATTLIST that
  // stores nothing leaves none, and several for one element share it. The pointer returned is
  // valid until declarations grows again.
  auto declarationsOf = [&]() -> ElementDecls* {
    auto found = declarationIndex.find(elementView);
    if (found != declarationIndex.end()) return &declarations[found->second];
    char* owned = copyText(elementView, "ezxml_internal_dtd");
    if (!owned) return nullptr;
    declarations.push_back(ElementDecls{owned, {}, {}});
    declarationIndex.emplace(std::string_view(owned), declarations.size() - 1);
    return &declarations.back();
  };
  while (true) {
    skipSpace();
    if (y >= limit) {
      error(declaration, "unclosed <!ATTLIST");
      return nullptr;
    }
    if (*y == '>') return y + 1;
    char* attributeName = y;
    while (y < limit && !isSpace(*y) && *y != '>') y++;
    std::string_view attributeView(attributeName, static_cast<size_t>(y - attributeName));
    // A name that a start tag could not hold would make the writer's output unreadable.
    if (elementView.empty() || attributeView.find_first_of("=/\"'") != std::string_view::npos) {
      error(declaration, "malformed <!ATTLIST");
      return nullptr;
    }
    skipSpace();
    if (y >= limit) {
      error(declaration, "unclosed <!ATTLIST");
      return nullptr;
    }
    // Every type but CDATA counts as tokenised. The alternatives in parentheses are skipped and
    // not kept, so a value is not compared with them.
    char* type = kTypeOther;
    if (*y == '(') {
      y = findChar(y, limit, ')');
      if (!y) {
        error(declaration, "unclosed <!ATTLIST");
        return nullptr;
      }
      y++;
    } else {
      char* word = y;
      while (y < limit && !isSpace(*y) && *y != '>') y++;
      std::string_view typeView(word, static_cast<size_t>(y - word));
      if (typeView == "CDATA") type = kTypeCdata;
      if (typeView == "NOTATION") {
        skipSpace();
        if (y < limit && *y == '(') {
          y = findChar(y, limit, ')');
          if (!y) {
            error(declaration, "unclosed <!ATTLIST");
            return nullptr;
          }
          y++;
        }
      }
    }
    skipSpace();
    // #FIXED is read like an ordinary default: the value that follows is stored, and no mark
    // records that it was fixed.
    if (startsWith(y, limit, "#FIXED")) {
      y += 6;
      skipSpace();
    }
    if (y >= limit) {
      error(declaration, "unclosed <!ATTLIST");
      return nullptr;
    }
    char* value = nullptr;
    bool store = true;
    if (*y == '"' || *y == '\'') {
      char* close = findChar(y + 1, limit, *y);
      if (!close) {
        error(declaration, "unclosed <!ATTLIST");
        return nullptr;
      }
      std::string decoded;
      if (!decodeInto(decoded, y + 1, static_cast<size_t>(close - y - 1), type[0], 0)) return nullptr;
      if (type[0] == '*') {
        std::string tight;
        for (char c : decoded) {
          if (c == ' ' && (tight.empty() || tight.back() == ' ')) continue;
          tight += c;
        }
        if (!tight.empty() && tight.back() == ' ') tight.pop_back();
        decoded.swap(tight);
      }
      value = copyText(decoded, "ezxml_internal_dtd");
      if (!value) {
        error(declaration, "out of memory");
        return nullptr;
      }
      y = close + 1;
    } else if (*y == '#') {
      while (y < limit && !isSpace(*y) && *y != '>') y++;
      // Without a default (#IMPLIED, #REQUIRED) the type is all there is to remember. For CDATA
      // even that is needless, because attributeType answers ' ' for an unknown attribute anyway.
      store = type != kTypeCdata;
    } else {
      error(declaration, "malformed <!ATTLIST");
      return nullptr;
    }
    if (!store) continue;
    ElementDecls* decls = declarationsOf();
    char* ownedName = decls ? copyText(attributeView, "ezxml_internal_dtd") : nullptr;
    if (!ownedName) {
      free(value);
      error(declaration, "out of memory");
      return nullptr;
    }
    if (decls->index.count(attributeView)) {  // the first declaration binds
      free(ownedName);
      free(value);
    } else {
      decls->attributes.push_back(AttributeDecl{ownedName, value, type});
      decls->index.emplace(std::string_view(ownedName), decls->attributes.size() - 1);
    }
  }
}

// The internal subset from x (after '['); the position after its ']', or NULL after an error.
char* Parser::internalDtd(char* x) {
  bool ignoring = false;  // after an unread parameter-entity reference
  while (true) {
    while (x < limit && isSpace(*x)) x++;
    if (x >= limit) {
      error(x, "unclosed <!DOCTYPE");
      return nullptr;
    }
    if (*x == ']') return x + 1;
    // While ignoring is set, entity and attribute declarations fall through to the general '<'
    // branch below, which steps over them without reading them.
    if (!ignoring && startsWith(x, limit, "<!ENTITY")) {
      x = entityDeclaration(x);
    } else if (!ignoring && startsWith(x, limit, "<!ATTLIST")) {
      x = attlistDeclaration(x);
    } else if (startsWith(x, limit, "<!--")) {
      char* close = findText(x + 4, limit, "-->");
      if (!close) {
        error(x, "unclosed <!--");
        return nullptr;
      }
      x = close + 3;
    } else if (startsWith(x, limit, "<?")) {
      if (!instruction(x)) return nullptr;
    } else if (*x == '<') {
      char* end = skipDeclaration(x);
      if (!end) error(x, "unclosed <!DOCTYPE");
      x = end;
    } else if (*x == '%') {
      // Declarations after a parameter entity that is not read are not processed, unless the
      // document is standalone; the reference itself is never expanded into markup.
      if (!root->standalone) ignoring = true;
      x++;
    } else if (*x == '"' || *x == '\'') {
      x = findChar(x + 1, limit, *x);
      if (!x) error(limit, "unclosed <!DOCTYPE");
      else x++;
    } else {
      x++;
    }
    // The helpers return NULL after they have reported an error, so this one test ends the loop
    // for all the branches that set x.
    if (!x) return nullptr;
  }
}

bool Parser::doctype(char*& p) {
  char* x = p + 9;
  while (x < limit && *x != '[' && *x != '>') {
    // Quoted identifiers are stepped over whole, since a '[' or '>' inside one must not end the
    // search for the internal subset.
    if (*x == '"' || *x == '\'') {
      x = findChar(x + 1, limit, *x);
      if (!x) break;
    }
    x++;
  }
  if (!x || x >= limit) {
    error(p, "unclosed <!DOCTYPE");
    return false;
  }
  if (*x == '[') {
    x = internalDtd(x + 1);
    if (!x) return false;
    x = findChar(x, limit, '>');
    if (!x) {
      error(p, "unclosed <!DOCTYPE");
      return false;
    }
  }
  p = x + 1;
  return true;
}

void Parser::run() {
  // Whatever comes before the first '<' is skipped, a UTF-8 byte-order mark included.
  char* p = findChar(start, limit, '<');
  if (!p) {
    error(limit, "root tag missing");
    return;
  }
  while (p < limit && !failed) {
    // p is at a '<' (possibly already overwritten by the terminator of the text before it).
    char* m = p + 1;
    // The kind of markup is told from the character after p and not from p itself, because
    // appendText may have put its zero byte on that '<'.
    if (m < limit && isNameStart(static_cast<unsigned char>(*m))) {
      if (!openTag(p)) return;
    } else if (m < limit && *m == '/') {
      if (!closeTag(p)) return;
    } else if (startsWith(m, limit, "!--")) {
      char* close = findText(m + 3, limit, "-->");
      if (!close) {
        error(p, "unclosed <!--");
        return;
      }
      p = close + 3;
    } else if (startsWith(m, limit, "![CDATA[")) {
      char* close = findText(m + 8, limit, "]]>");
      if (!close) {
        error(p, "unclosed <![CDATA[");
        return;
      }
      appendText(m + 8, static_cast<size_t>(close - m - 8), false);
      p = close + 3;
    } else if (startsWith(m, limit, "!DOCTYPE")) {
      if (!doctype(p)) return;
    } else if (m < limit && *m == '?') {
      if (!instruction(p)) return;
    } else {
      error(p, "unexpected <");
      return;
    }
    if (failed) return;
    // The next '<' has to be found before appendText runs. In "<a>x</a>" the terminator of "x"
    // lands on the '<' of "</a>", where a later search would miss it.
    char* next = findChar(p, limit, '<');
    if (!stack.empty()) {
      // A run that reaches the end of the text loses its last byte to the terminator.
      char* runEnd = next ? next : limit - 1;
      if (runEnd > p) appendText(p, static_cast<size_t>(runEnd - p), true);
    }
    p = next ? next : limit;
  }
  if (failed) return;
  if (!stack.empty()) {
    std::string shown(std::string_view(stack.back().element->name).substr(0, kMaxNameInError));
    error(limit, "unclosed tag <%s>", shown.c_str());
  } else if (!root->element.name) {
    error(limit, "root tag missing");
  }
}

// Hands the DTD tables and processing instructions to the root.
void Parser::finish() {
  // Runs after a failed parse as well, so the root gets the tables read up to the error. When a
  // block cannot be allocated, the entries stay with the parser and its destructor frees them.
  root->current = stack.empty() ? nullptr : stack.back().element;
  if (!entityList.empty()) {
    size_t n = kPredefinedCount + entityList.size();
    char** list = static_cast<char**>(dvkMalloc(sizeof(char*) * (n + 1), "ezxml_internal_dtd"));
    if (list) {
      // The predefined pairs go first because freeRootTables skips exactly that many entries. The
      // added pairs behind them are the ones the root owns from now on.
      memcpy(list, kPredefinedEntities, sizeof(char*) * kPredefinedCount);
      memcpy(list + kPredefinedCount, entityList.data(), sizeof(char*) * entityList.size());
      list[n] = nullptr;
      root->entities = list;
      entityList.clear();
    }
  }
  if (!parameterEntityList.empty()) {
    size_t n = parameterEntityList.size();
    char** list = static_cast<char**>(dvkMalloc(sizeof(char*) * (n + 1), "ezxml_internal_dtd"));
    if (list) {
      memcpy(list, parameterEntityList.data(), sizeof(char*) * n);
      list[n] = nullptr;
      root->parameterEntities = list;
      parameterEntityList.clear();
    }
  }
  if (!declarations.empty()) {
    // The zeroed table has one entry more than needed, and used advances only for lists that were
    // made. It therefore has no gaps and ends with NULL even when some element had to be left out.
    char*** table = static_cast<char***>(dvkCalloc(sizeof(char**) * (declarations.size() + 1), "ezxml_internal_dtd"));
    if (table) {
      size_t used = 0;
      for (ElementDecls& d : declarations) {
        // The element name, three entries per attribute and the closing NULL: two attributes give
        // 8 entries, with their names at 1 and 4.
        size_t n = 1 + 3 * d.attributes.size() + 1;
        char** list = static_cast<char**>(dvkMalloc(sizeof(char*) * n, "ezxml_internal_dtd"));
        if (!list) continue;  // left to the destructor
        list[0] = d.name;
        for (size_t i = 0; i < d.attributes.size(); i++) {
          list[1 + 3 * i] = d.attributes[i].name;
          list[2 + 3 * i] = d.attributes[i].value;
          list[3 + 3 * i] = d.attributes[i].type;
        }
        list[n - 1] = nullptr;
        table[used++] = list;
        // The list owns the strings now. Without the NULL and the cleared vector the destructor
        // would free them a second time.
        d.name = nullptr;
        d.attributes.clear();
        d.index.clear();
      }
      root->attributeDefaults = table;
    }
  }
  if (!instructions.empty()) {
    char*** table = static_cast<char***>(dvkCalloc(sizeof(char**) * (instructions.size() + 1), "ezxml_proc_inst"));
    if (table) {
      size_t used = 0;
      for (Instructions& pi : instructions) {
        // Two texts give five entries: the target at 0, the texts at 1 and 2, NULL at 3 and the
        // positions string at 4. Readers find that string by walking to the NULL.
        size_t n = 1 + pi.texts.size() + 2;
        char** list = static_cast<char**>(dvkMalloc(sizeof(char*) * n, "ezxml_proc_inst"));
        char* positions = copyText(pi.positions, "ezxml_proc_inst");
        if (!list || !positions) {
          free(list);
          free(positions);
          continue;
        }
        list[0] = pi.target;
        for (size_t i = 0; i < pi.texts.size(); i++) list[1 + i] = pi.texts[i];
        list[n - 2] = nullptr;
        list[n - 1] = positions;
        table[used++] = list;
      }
      root->instructions = table;
    }
  }
}

// UTF-16 with a byte-order mark to UTF-8 (unpaired surrogates become U+FFFD).
char* str2utf8(const char* text, size_t length, size_t* outLength) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  bool bigEndian = s[0] == 0xFE;
  // The two bytes of the mark are not counted, and an odd byte at the end is dropped. Three bytes
  // per unit are enough: a single unit needs at most 3, and a surrogate pair needs 4 for two
  // units.
  size_t units = length >= 2 ? (length - 2) / 2 : 0;
  char* out = static_cast<char*>(dvkMalloc(units * 3 + 1, "ezxml_str2utf8"));
  if (!out) return nullptr;
  auto unit = [&](size_t i) -> uint32_t {
    const unsigned char* u = s + 2 + 2 * i;
    return bigEndian ? (u[0] << 8) | u[1] : (u[1] << 8) | u[0];
  };
  std::string buffer;  // at most 3 bytes per unit, so it fits the block
  size_t k = 0;
  auto put = [&](uint32_t c) {
    buffer.clear();
    appendUtf8(buffer, c);
    memcpy(out + k, buffer.data(), buffer.size());
    k += buffer.size();
  };
  for (size_t i = 0; i < units; i++) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra i++ uses
      // up the second half of the pair.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    put(c);
  }
  out[k] = 0;
  *outLength = k;
  return out;
}

// ---- Writer -------------------------------------------------------------------------------------

struct Writer {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;
  std::unordered_map<std::string_view, char**> defaults;  // the DTD's defaults by element name

  void put(const char* text, size_t n) {
    // After a failed allocation every further write is ignored, so the callers need not test each
    // one; ezxml_toxml_formatEx looks at failed at the end.
    if (failed || n == 0) return;
    if (length + n + 1 > capacity) {
      // Grown by at least 1024 bytes, doubling so that a long document is not copied over and over.
      size_t want = std::max(length + n + 1, capacity + 1024);
      want = std::max(want, 2 * capacity);
      char* block = static_cast<char*>(dvkRealloc(data, want, "ezxml_toxml_formatEx"));
      if (!block) {
        failed = true;
        return;
      }
      data = block;
      capacity = want;
    }
    memcpy(data + length, text, n);
    length += n;
    data[length] = 0;
  }
  void put(const char* text) { put(text, strlen(text)); }
  void put(char c) { put(&c, 1); }

  void escape(const char* text, size_t n, bool attribute) {
    // Plain bytes are written in runs instead of singly: "a<b" becomes the run "a", the
    // replacement "&lt;" and the run "b". A CR, and in attributes also a line feed or tab, is
    // written as a reference, because reading would turn the literal character into something
    // else.
    size_t run = 0;  // start of the current run of bytes written as they are
    for (size_t i = 0; i < n; i++) {
      const char* with = nullptr;
      switch (text[i]) {
        case '&': with = "&amp;"; break;
        case '<': with = "&lt;"; break;
        case '>': with = "&gt;"; break;
        case '\r': with = "&#xD;"; break;
        case '"': with = attribute ? "&quot;" : nullptr; break;
        case '\n': with = attribute ? "&#xA;" : nullptr; break;
        case '\t': with = attribute ? "&#x9;" : nullptr; break;
        default: break;
      }
      if (!with) continue;
      put(text + run, i - run);
      put(with);
      run = i + 1;
    }
    put(text + run, n - run);
  }

  void indent(int level) {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t";
    // Levels beyond 12 are written with 12 tabs.
    put(tabs, static_cast<size_t>(std::clamp(level, 0, 12)));
  }

  void attribute(const char* name, const char* value) {
    put(' ');
    put(name);
    put("=\"");
    escape(value, strlen(value), true);
    put('"');
  }

  void element(EZXml* node, EZXmlRoot* root, int level, bool compact);
  void chain(EZXml* first, EZXmlRoot* root, int parentLevel, bool compact);
};

bool hasNonSpace(const char* text) {
  for (; text && *text; text++)
    if (!isSpace(*text)) return true;
  return false;
}

// One element, indented on a line of its own; or, inside mixed content (compact), exactly as it
// stands, so that no white space is added to the parent's text.
void Writer::element(EZXml* node, EZXmlRoot* root, int level, bool compact) {
  if (!compact) indent(level);
  put('<');
  put(node->name);
  size_t n = attributeCount(node->attributes);
  std::unordered_set<std::string_view> written;  // a repeated name is written once, first value
  for (size_t i = 0; i < n; i++) {
    const char* name = node->attributes[2 * i];
    if (!written.insert(name).second) continue;
    attribute(name, node->attributes[2 * i + 1] ? node->attributes[2 * i + 1] : "");
  }
  // Defaults from the DTD are written out as ordinary attributes, because the DTD itself is not
  // written and the values would be lost with it. Attributes the element has itself take
  // precedence.
  auto declared = defaults.find(node->name);
  if (declared != defaults.end()) {
    char** list = declared->second;
    for (size_t j = 1; list[j]; j += 3)
      if (list[j + 1] && !written.count(list[j])) attribute(list[j], list[j + 1]);
  }
  if (!node->child) {
    put('>');
    // An element without children keeps its text unchanged, even when it is nothing but white
    // space.
    if (node->text) escape(node->text, strlen(node->text), false);
  } else if (hasNonSpace(node->text)) {
    // Mixed content: the text pieces between the children are written as they are.
    put('>');
    chain(node->child, root, level, true);
  } else {
    // Element content: its white space is only the layout of an earlier writing, which this
    // writing replaces (otherwise each read and write would add another layer of it).
    put(">\n");
    for (EZXml* child = node->child; child && !failed; child = child->ordered) element(child, root, level + 1, false);
    indent(level);
  }
  put("</");
  put(node->name);
  put('>');
  if (!compact) put('\n');
}

// The children of a mixed-content element in document order with the parent's text around them.
void Writer::chain(EZXml* first, EZXmlRoot* root, int parentLevel, bool compact) {
  EZXml* parent = first->parent;
  const char* text = parent && parent->text ? parent->text : "";
  size_t textLength = strlen(text);
  size_t from = 0;
  for (EZXml* node = first; node && !failed; node = node->ordered) {
    // The text may have been replaced by a shorter one since the child was placed, so the offset
    // is cut to the present length. For the text "abd" and a child at 2 the output is "ab", the
    // child, then "d".
    size_t to = std::min(node->offset, textLength);
    if (to > from) escape(text + from, to - from, false);
    from = std::max(from, to);
    element(node, root, parentLevel + 1, compact);
  }
  if (textLength > from) escape(text + from, textLength - from, false);
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------------------

EZXml* ezxml_new(const char* name) {
  // The zeroed record leaves counters, flags and links empty. The name is kept as a pointer and
  // not copied, so it has to outlive the tree.
  EZXmlRoot* root = static_cast<EZXmlRoot*>(dvkCalloc(sizeof(EZXmlRoot), "ezxml_new"));
  if (!root) return nullptr;
  root->element.name = const_cast<char*>(name);
  root->element.attributes = kEmptyAttributes;
  root->element.text = kEmptyText;
  root->current = &root->element;
  root->entities = kPredefinedEntities;
  return &root->element;
}

EZXml* ezxml_parse_str(char* text, size_t length) {
  EZXml* node = ezxml_new(nullptr);
  if (!node) return nullptr;
  EZXmlRoot* root = rootOf(node);
  root->buffer = text;
  // A length that is not negative tells ezxml_free_tree that the buffer belongs to the caller.
  // text is modified while parsing, except for UTF-16 input, which is parsed in the converted
  // copy.
  root->length = static_cast<int64_t>(length);
  char* s = text;
  size_t n = text ? length : 0;
  if (n && (static_cast<unsigned char>(s[0]) == 0xFE || static_cast<unsigned char>(s[0]) == 0xFF)) {
    root->utf8 = str2utf8(s, n, &n);
    if (!root->utf8) {
      snprintf(root->error, sizeof root->error, "%s", zpGStrTr("out of memory"));
      // NULL is returned just when the root record could not be made. From here on failures come
      // back as a tree with an error text.
      return node;
    }
    s = root->utf8;
  }
  root->start = s;
  root->end = s + n;
  try {
    Parser parser(root, s, n);
    // The inner try lets finish run after an allocation failure in run, so the root still receives
    // what was read. The outer one covers the constructor of the parser and finish itself.
    try {
      parser.run();
    } catch (const std::bad_alloc&) {
      DVKERR(DVK_ERR_NO_MEMORY, "ezxml_parse_str");
      parser.error(nullptr, "out of memory");
    }
    parser.finish();
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "ezxml_parse_str");
    if (!root->error[0]) snprintf(root->error, sizeof root->error, "%s", zpGStrTr("out of memory"));
  }
  return node;
}

EZXml* ezxml_parse_fd(int fd) {
  if (fd < 0) return nullptr;
  struct stat status;
  size_t capacity = 0;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    if (static_cast<uint64_t>(status.st_size) >= SIZE_MAX / 2) {
      DVKERR(DVK_ERR_NO_MEMORY, "ezxml_parse_fd");
      return nullptr;
    }
    // The extra byte leaves room for the read that reports the end of the file; without it a file
    // of the expected size would make the buffer double first.
    capacity = static_cast<size_t>(status.st_size) + 1;
  }
  capacity = std::max<size_t>(capacity, 4096);
  char* buffer = static_cast<char*>(dvkMalloc(capacity, "ezxml_parse_fd"));
  if (!buffer) return nullptr;
  size_t length = 0;
  while (true) {
    if (length == capacity) {
      char* block = static_cast<char*>(dvkRealloc(buffer, capacity * 2, "ezxml_parse_fd"));
      if (!block) {
        free(buffer);
        return nullptr;
      }
      buffer = block;
      capacity *= 2;
    }
    ssize_t got = read(fd, buffer + length, capacity - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  EZXml* node = ezxml_parse_str(buffer, length);
  if (!node) {
    free(buffer);
    return nullptr;
  }
  // Marks the buffer as owned by the tree, so that ezxml_free_tree frees it. This has to come
  // after parsing, because ezxml_parse_str stores the real length there.
  rootOf(node)->length = -1;
  return node;
}

EZXml* ezxml_parse_path(const char* path) {
  if (!path) return nullptr;
  int fd = dvkOpen(path);
  if (fd < 0) {
    char reason[256];
    DVKERR(DVK_ERR_OPEN_FAILED, "Open failed on '%s'; reason '%s'", path, strerror_r(errno, reason, sizeof reason));
    return nullptr;
  }
  EZXml* node = ezxml_parse_fd(fd);
  close(fd);
  return node;
}

const char* ezxml_error_text(EZXml* node) {
  EZXmlRoot* root = rootOf(node);
  return root ? root->error : "";
}

void ezxml_free_tree(EZXml* node) {
  // Only a whole tree can be freed; a call for an element that has a parent does nothing.
  if (!node || node->parent) return;
  EZXmlRoot* root = rootOf(node);
  // The root element lies inside the root record, so freeChain must not get hold of it. Its
  // descendants go first, then what the element owns, the tables, the buffers and at last the
  // record.
  freeChain(root->element.child);
  root->element.child = nullptr;
  freeElement(&root->element);
  freeRootTables(root);
  if (root->length < 0) free(root->buffer);
  free(root->utf8);
  free(root);
}

// ---- Navigation and attributes ------------------------------------------------------------------

EZXml* ezxml_child_named(EZXml* node, const char* name) {
  if (!node || !name) return nullptr;
  // The sibling chain holds the first child of each name, so each name is compared once and the
  // match is the first such child. Later ones are reached with ezxml_index.
  for (EZXml* child = node->child; child; child = child->sibling)
    if (child->name && strcmp(child->name, name) == 0) return child;
  return nullptr;
}

// Counts along elements of the same name, starting at node itself: 0 gives node, 2 the third from
// there. Past the end the result is NULL.
EZXml* ezxml_index(EZXml* node, int n) {
  if (n < 0) return nullptr;
  for (; node && n; n--) node = node->next;
  return node;
}

EZXml* ezxml_find_path_va(EZXml* node, va_list args) {
  const char* name = va_arg(args, const char*);
  // The arguments alternate between a name and an int index: "a", 0, "b", 2, NULL finds the third
  // b in the first a. A NULL or empty name ends the path; a negative index ends it too and gives
  // the first element of the name before it.
  while (node && name && *name) {
    node = ezxml_child_named(node, name);
    int index = va_arg(args, int);
    if (index < 0) break;
    node = ezxml_index(node, index);
    name = va_arg(args, const char*);
  }
  return node;
}

EZXml* ezxml_find_path(EZXml* node, ...) {
  va_list args;
  va_start(args, node);
  EZXml* found = ezxml_find_path_va(node, args);
  va_end(args);
  return found;
}

const char* ezxml_attribute_own(EZXml* node, const char* name) {
  if (!node || !name || !node->attributes) return nullptr;
  for (size_t i = 0; node->attributes[2 * i]; i++)
    if (strcmp(node->attributes[2 * i], name) == 0) return node->attributes[2 * i + 1];
  return nullptr;
}

// The element's own attribute goes first, then the default from the DTD. A declared attribute
// without a default gives NULL, just like one that was not declared.
const char* ezxml_attribute(EZXml* node, const char* name) {
  const char* value = ezxml_attribute_own(node, name);
  if (value || !node || !name || !node->name) return value;
  EZXmlRoot* root = rootOf(node);
  if (!root->attributeDefaults) return nullptr;
  for (size_t i = 0; root->attributeDefaults[i]; i++) {
    char** list = root->attributeDefaults[i];
    if (strcmp(list[0], node->name) != 0) continue;
    for (size_t j = 1; list[j]; j += 3)
      if (strcmp(list[j], name) == 0) return list[j + 1];
    return nullptr;
  }
  return nullptr;
}

const char* ezxml_attribute_nocase(EZXml* node, const char* name) {
  if (!node || !name || !node->attributes) return nullptr;
  for (size_t i = 0; node->attributes[2 * i]; i++)
    if (dvkStricmp(node->attributes[2 * i], name) == 0) return node->attributes[2 * i + 1];
  return nullptr;
}

bool ezxml_attributes_equal(EZXml* a, EZXml* b) {
  if (!a || !b) return false;
  size_t n = attributeCount(a->attributes);
  if (n != attributeCount(b->attributes)) return false;
  // Runs over names and values alike, pair by pair. The same attributes in another order therefore
  // count as different, while differences in case do not.
  for (size_t i = 0; i < 2 * n; i++)
    if (dvkStricmp(a->attributes[i], b->attributes[i]) != 0) return false;
  return true;
}

// ---- Building -----------------------------------------------------------------------------------

EZXml* ezxml_link_child(EZXml* parent, EZXml* child, size_t offset) {
  if (!parent || !child) return child;
  child->parent = parent;
  child->offset = offset;
  // The old links are overwritten, so a child that still hangs in another tree has to be taken out
  // there first.
  child->ordered = child->next = child->sibling = nullptr;
  EZXml* head = parent->child;
  // Document order: after the children whose offset is not greater.
  if (head && head->offset > offset) {
    child->ordered = head;
  } else if (head) {
    EZXml* p = head;
    while (p->ordered && p->ordered->offset <= offset) p = p->ordered;
    child->ordered = p->ordered;
    p->ordered = child;
  }
  // The chain of its name; the child may become the first of its name.
  EZXml* previous = nullptr;
  EZXml* first = head;
  while (first && strcmp(first->name, child->name) != 0) {
    previous = first;
    first = first->sibling;
  }
  bool insertFirst = true;
  // An element of this name already stands at or before the offset, so the child just joins its
  // next chain and the sibling chain is left alone.
  if (first && first->offset <= offset) {
    EZXml* p = first;
    while (p->next && p->next->offset <= offset) p = p->next;
    child->next = p->next;
    p->next = child;
    insertFirst = false;
  } else if (first) {
    // Takes the place of the old first of its name, which leaves the first-of-name chain.
    if (previous)
      previous->sibling = first->sibling;
    else
      parent->child = first->sibling;
    first->sibling = nullptr;
    // With a at 0 and b at 5, a new b linked at 3 becomes the first b. The old b leaves the
    // sibling chain and follows through next, and the new one takes its place behind a.
    child->next = first;
  }
  if (insertFirst) {
    // parent->child is read again because the old first element of the name may have been the head
    // and was just taken off. The child can become the new head here, which also makes it the
    // start of the ordered chain.
    EZXml* p = parent->child;
    if (!p || p->offset > offset) {
      child->sibling = p;
      parent->child = child;
    } else {
      while (p->sibling && p->sibling->offset <= offset) p = p->sibling;
      child->sibling = p->sibling;
      p->sibling = child;
    }
  }
  return child;
}

EZXml* ezxml_add_child(EZXml* parent, const char* name, size_t offset) {
  if (!parent) return nullptr;
  EZXml* child = static_cast<EZXml*>(dvkCalloc(sizeof(EZXml), "ezxml_add_child"));
  if (!child) return nullptr;
  // A missing name becomes an empty string because ezxml_link_child compares names with strcmp. A
  // given name is not copied and must outlive the element.
  child->name = const_cast<char*>(name ? name : "");
  child->attributes = kEmptyAttributes;
  child->text = kEmptyText;
  return ezxml_link_child(parent, child, offset);
}

// Stores the pointer without copying it, after freeing a text the element owned. The new text is
// not owned until ezxml_mark_text_owned says so, and from then on it must be a block that free
// accepts.
void ezxml_set_text(EZXml* node, const char* text) {
  if (!node) return;
  if (node->flags & EZXML_TEXT_OWNED) free(node->text);
  node->flags &= static_cast<uint16_t>(~EZXML_TEXT_OWNED);
  node->text = text ? const_cast<char*>(text) : kEmptyText;
}

void ezxml_mark_text_owned(EZXml* node) {
  if (node && node->text != kEmptyText) node->flags |= EZXML_TEXT_OWNED;
}

// ---- Writing ------------------------------------------------------------------------------------

char* ezxml_toxml_formatEx(EZXml* node) {
  if (!node || !node->name) {
    char* empty = static_cast<char*>(dvkMalloc(1, "ezxml_toxml_formatEx"));
    if (empty) empty[0] = 0;
    return empty;
  }
  EZXmlRoot* root = rootOf(node);
  // Processing instructions belong to the document, so they are left out when just a part of the
  // tree is written.
  bool isRoot = node == &root->element;
  Writer out;
  auto instructions = [&](char where) {
    if (!isRoot || !root->instructions) return;
    for (size_t i = 0; root->instructions[i]; i++) {
      char** list = root->instructions[i];
      size_t n = 1;
      while (list[n]) n++;
      const char* positions = list[n + 1];
      for (size_t j = 1; j < n; j++) {
        if (positions[j - 1] != where) continue;
        if (where == '>') out.put('\n');
        out.put("<?");
        out.put(list[0]);
        if (list[j][0]) out.put(' ');
        out.put(list[j]);
        out.put("?>");
        if (where == '<') out.put('\n');
      }
    }
  };
  instructions('<');
  EZXml* parent = node->parent;
  EZXml* ordered = node->ordered;
  // The element is cut from its parent and its successor while it is written, and both links are
  // restored after the catch so that an exception cannot leave the tree cut. root had to be found
  // before this. Two threads must not write parts of one tree at the same time.
  node->parent = nullptr;
  node->ordered = nullptr;
  try {
    for (size_t i = 0; root->attributeDefaults && root->attributeDefaults[i]; i++)
      out.defaults.emplace(root->attributeDefaults[i][0], root->attributeDefaults[i]);
    out.element(node, root, 0, false);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "ezxml_toxml_formatEx");
    out.failed = true;
  }
  node->parent = parent;
  node->ordered = ordered;
  instructions('>');
  if (out.failed) {
    free(out.data);
    return nullptr;
  }
  if (!out.data) {
    char* empty = static_cast<char*>(dvkMalloc(1, "ezxml_toxml_formatEx"));
    if (empty) empty[0] = 0;
    return empty;
  }
  char* result = static_cast<char*>(dvkRealloc(out.data, out.length + 1, "ezxml_toxml_formatEx"));
  // If shrinking the block fails, the old one is still valid and is returned instead. Either way
  // the caller gets a block to free, and NULL stands for a failed writing.
  return result ? result : out.data;
}

// The int argument has no effect on the result.
char* ezxml_toxml_format(EZXml* node, int) { return ezxml_toxml_formatEx(node); }
