// The client of an online translation service (a REST interface of version 3.0: translate,
// languages and usage under a base address, the subscription key in a header, JSON bodies): the
// settings of a translation run, the requests with their exact shapes, the chunking of an exported
// translation XML file into whole paragraphs, the clean-up of what comes back, and the machine
// identifier sent with a request for a subscription key.
//
// There is no service address by default: with none set a request says so and sends nothing. The
// key goes only to the service's own address (never to a redirection elsewhere), is never logged
// and never appears in a message. Requests verify certificates and have connect and stall
// time-outs.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/dvktypes.h"

struct DVKBuffer;
struct ZPPage;

struct ZPMTLanguage {
  char code[10];        // the member name of the reply ("de", "zh-Hant")
  char name[30];        // English name
  char nativeName[50];
  char dir[10];         // "ltr" or "rtl"
};

struct ZPMTSettings {
  char accountAddress[512];   // the translation-account service (none by default)
  int32_t usageId;            // the number after the key in the account's reply
  uint8_t accountRequest;     // default 1
  char key[512];              // the subscription key: never shown, never logged
  // Host and path prefix of the service, ending with "/" (or holding a query already). Without a
  // scheme it is reached over https; "http://" is taken only for a loopback host (the tests' own
  // server), since the key would otherwise travel in the clear.
  char serviceAddress[512];
  char separator;             // '&' when the address holds '?', else '?'; 0 until set
  char detectedLanguage[10];
  ZPMTLanguage target;
  uint8_t flipPages;          // "FlipHoz" of section "AutoTrans"
  char substituteFont[128];   // default "Noto Sans Regular"
  char configPath[512];       // the template configuration "autotransXML.cfg"
  float progress;             // 0..100 of the exported file read
  int32_t paragraphCount;
  char lastError[256];
  // Seconds to connect and seconds without a byte moving before a request ends with a time-out;
  // 0 takes 30 and 60.
  int32_t connectSeconds;
  int32_t stallSeconds;
};

enum { ZPMT_CHUNK_BYTES = 2048 };

// Zero-fills and sets the defaults; nothing for NULL.
void zpMTInitSettings(ZPMTSettings* settings);
// Sets the separator from the service address when it is 0.
void zpMTSetSeparator(ZPMTSettings* settings);

// One page: its stories exported, translated and imported again (export/zptransxml.h). 0 when the
// page's text boxes are not built (nothing to do), else 0 or the error code.
int zpMTTranslatePage(ZPMTSettings* settings, ZPPage* page);
// The paragraph lines ("<p ...") of an exported file sent in chunks of whole paragraphs (sent once
// they reach ZPMT_CHUNK_BYTES), glossary lines (":GD:") applied to what comes back; the translated
// file holds one DOC with one STORY. 0 or the error code (what was written before it stays).
int zpMTTranslateXMLFile(ZPMTSettings* settings, const char* exportPath, const char* outputPath);
// One chunk translated, the glossary applied and the result written followed by a blank line; both
// buffers are cleared. 0 or the error code.
int zpMTTranslateChunk(ZPMTSettings* settings, DVKBuffer* chunk, DVKBuffer* glossary, FILE* output);
// The translate request: *translated gets a new UTF-8 text (free()). 0 without touching the output
// when an argument is NULL. Errors: 16 "Cannot init curl lib"; 27 without a service address; 11
// for a failed transfer, a time-out or an error object of the service (its message in lastError);
// 14 for a reply without a translation.
int bingV3TranslateStr(const char* chunk, char** translated, ZPMTSettings* settings);
// A translate reply read: the translated text (new, free()) and the detected language, or the
// service's error message (11) or 14 for a reply without a translation. For the fuzz target too.
int zpMTReadTranslateReply(const char* reply, ZPMTSettings* settings, char** translated);
// A languages reply read as zpMTGetLanguages gives it.
ZPMTLanguage* zpMTReadLanguages(const char* reply, int32_t* count);
// The service's languages (Klingon left out), sorted by English name in byte order; a new array
// (free()) with *count, or NULL (count 0), with the error recorded when the request failed.
ZPMTLanguage* zpMTGetLanguages(ZPMTSettings* settings, int32_t* count);
// The usage message of the service (new text, free()), or NULL.
char* zpMTGetUsage(ZPMTSettings* settings);
// Whether the English name holds "chinese", "cantonese" or "japanese" (any case).
bool zpMTIsCJKV(const ZPMTLanguage* target);
// The import's missing-glyph callback of a translation run: the font, its characters and the
// substitute go to the debug trace, and nothing else happens.
struct ZPFontAudit;
void zpMTReportMissingGlyphs(ZPFontAudit* audit, const char* fontName, const char* substituteName, const ichar* missing,
                             void* user);

// The JSON of a translate request: [{"Text":"<the text, XML-escaped>"}]. New text (free()), or NULL.
char* zpMTMakeRequestBody(const char* utf8);
// ASCII text: characters below 128 kept, every other character one "&#x%04x;" of its code point
// (a character beyond the 16-bit range is one reference, not two; a malformed byte is U+FFFD).
char* zpMTEscapeXML(const char* utf8);
// JSON string escapes decoded once: "\uXXXX" into UTF-8, a surrogate pair into its one character
// (a lone surrogate becomes U+FFFD), and the one-letter escapes. New text (free()), or NULL.
char* zpMTUnescapeJSON(const char* text);
// The glossary's "source@target" lines applied in order (ignoring case), then "</g>" becomes
// "</span>". A line without '@' leaves the text as it is. New UTF-8 text (free()), or NULL.
char* zpMTApplyGlossary(const char* translated, const char* glossary);
// The tidy step of a reply: an element that ends with "'>" right before "<p" is overwritten by
// spaces (its '<' through its "'>"). In place.
void zpMTTidyTranslation(char* text);

// The machine identifier sent with a request for a subscription key: the SHA-256 of
// /etc/machine-id (else /var/lib/dbus/machine-id) written as 36 upper-case characters in the
// 8-4-4-4-12 form of a GUID. Nothing is written to the system and nothing is cached. The length
// written (36), or 0 when neither file could be read; buffer holds at least 256 bytes.
int32_t dvkGetMachineId(char* buffer);
// The same from the named file (the test's).
int32_t dvkGetMachineIdFrom(const char* path, char* buffer);

// The address of an operation: scheme, base address, operation, separator and "api-version=3.0";
// empty when no service address is set or the address is refused (http to a host that is not a
// loopback one). The error is recorded then.
int zpMTOperationAddress(ZPMTSettings* settings, const char* operation, char* out, size_t size);
// A query value percent-escaped (RFC 3986 unreserved characters kept).
void zpMTEscapeQueryValue(const char* value, char* out, size_t size);
