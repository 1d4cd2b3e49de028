// Locale and text helpers of the shared user-interface utilities.
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/window.h>

#include "gui/view/dravikwinutils.h"
#include "platform/gui/strings.h"
#include "runtime/ichar.h"

// Reading u[1] never passes the end: the closing zero is no low surrogate, so a high surrogate at
// the very end falls through to the lone case. A null text gives an empty string.
wxString wxStringFromIstr(const ichar* text) {
  wxString result;
  if (!text) return result;
  for (const ichar* u = text; *u; ++u) {
    char32_t c = *u;
    if (c >= 0xD800 && c <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF) {
      // Both halves carry 10 bits above the 0x10000 base: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (u[1] - 0xDC00);
      // Skips the low half, which would otherwise be read again as a lone surrogate.
      ++u;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no character
    }
    result += wxUniChar(unsigned(c));
  }
  return result;
}

// The reverse of wxStringFromIstr. The caller owns the result.
ichar* istrFromWxStringAlloc(const wxString& text) {
  std::u16string units;
  for (wxUniChar ch : text) {
    const unsigned c = ch.GetValue();
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // 0x1F600 less 0x10000 is 0xF600: its top bits 0x3D give D83D, its low ten bits 0x200 give
      // DE00.
      units += char16_t(0xD800 + ((c - 0x10000) >> 10));
      units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += char16_t(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  // Passes a bare pointer with no length, so a zero character inside text ends the copy there.
  return istrdup(units.c_str());
}

// ---- Code pages -------------------------------------------------------------------------------

namespace {
struct CodePageOfLanguage {
  // Compared exactly with the part of the locale name before "_", "." or "@", so entries must be
  // lower-case codes.
  const char* language;
  unsigned codePage;
};
// The Windows ANSI code page of each language that has one; languages written only in Unicode
// (Hindi, Georgian, Armenian...) have none.
constexpr CodePageOfLanguage kCodePages[] = {
    {"en", 1252}, {"de", 1252}, {"fr", 1252}, {"es", 1252}, {"it", 1252}, {"pt", 1252}, {"nl", 1252},
    {"da", 1252}, {"sv", 1252}, {"no", 1252}, {"nb", 1252}, {"nn", 1252}, {"fi", 1252}, {"is", 1252},
    {"ga", 1252}, {"ca", 1252}, {"eu", 1252}, {"gl", 1252}, {"af", 1252}, {"id", 1252}, {"ms", 1252},
    {"sw", 1252}, {"fo", 1252}, {"lb", 1252}, {"cy", 1252}, {"pl", 1250}, {"cs", 1250}, {"sk", 1250},
    {"hu", 1250}, {"hr", 1250}, {"sl", 1250}, {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"ru", 1251},
    {"uk", 1251}, {"bg", 1251}, {"be", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251}, {"ky", 1251},
    {"tt", 1251}, {"mn", 1251}, {"tg", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ps", 1256}, {"et", 1257},
    {"lv", 1257}, {"lt", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};

// The process's character-type locale name; the environment's when the program never chose one.
std::string ctypeLocaleName() {
  // A null second argument asks for the current locale without changing it.
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  if (name && std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0) return name;
  // The order in which POSIX ranks these variables; one that is set but empty counts as unset.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

// Opens ICU's converter under the name "windows-N", then "cpN"; null when neither exists. The
// caller closes it with ucnv_close.
UConverter* openCodePage(unsigned codePage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &status);
  if (U_SUCCESS(status)) return converter;
  // ICU functions do nothing when handed a status that already holds a failure, so the second
  // attempt needs it reset.
  status = U_ZERO_ERROR;
  converter = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &status);
  return U_SUCCESS(status) ? converter : nullptr;
}

// Walks the whole window tree below window, so lists nested in panels are reached too.
void recodeItems(wxWindow* window, unsigned codePage) {
  for (wxWindow* child : window->GetChildren()) {
    wxItemContainer* items = dynamic_cast<wxComboBox*>(child);
    if (!items) items = dynamic_cast<wxChoice*>(child);
    if (items) {
      // Noted before the texts change and set again afterwards; the index still fits because items
      // keep their positions.
      const int selection = items->GetSelection();
      for (unsigned i = 0; i < items->GetCount(); ++i) {
        const wxString text = items->GetString(i);
        // Comes back equal for plain ASCII and for text with a character above 255, and then the
        // item is not touched. A list already turned into Cyrillic therefore passes through a
        // second run unchanged.
        const wxString recoded = RecodeNarrowText(text, codePage);
        // Replaced in place: the item keeps its client data.
        if (recoded != text) items->SetString(i, recoded);
      }
      if (selection != wxNOT_FOUND) items->SetSelection(selection);
    }
    recodeItems(child, codePage);
  }
}
}  // namespace

// The script and territory cases come before the table, because the table holds one code page per
// language and would answer first for "sr" and "uz".
unsigned GetLocaleAnsiCodePage(const char* localeName) {
  if (!localeName || !*localeName || std::strcmp(localeName, "C") == 0 || std::strcmp(localeName, "POSIX") == 0 ||
      std::strncmp(localeName, "C.", 2) == 0)
    return 1252;
  const std::string name(localeName);
  // "sr_RS.UTF-8@latin" gives language "sr" and territory "RS"; a name with none of these marks is
  // taken whole as the language.
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  const size_t underscore = name.find('_');
  const std::string territory =
      underscore == std::string::npos ? std::string() : name.substr(underscore + 1, 2);
  const bool latinScript = name.find("@latin") != std::string::npos;
  // Chinese depends on the territory: "zh_TW" gives 950 (traditional), "zh_CN" and plain "zh" give
  // 936 (simplified).
  if (language == "zh") return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
  if (language == "sr" && latinScript) return 1250;
  if (language == "uz" && name.find("@cyrillic") != std::string::npos) return 1251;
  for (const auto& entry : kCodePages)
    if (language == entry.language) return entry.codePage;
  // FixComboBoxCodePage takes 0 as the sign to leave the dialog alone.
  return 0;
}

unsigned GetThreadAnsiCodePage() { return GetLocaleAnsiCodePage(ctypeLocaleName().c_str()); }

// With code page 1251, "Ïðèâåò" becomes the bytes CF F0 E8 E2 E5 F2, which decode to "Привет".
wxString RecodeNarrowText(const wxString& text, unsigned codePage) {
  std::string bytes;
  for (wxUniChar ch : text) {
    // A character that does not fit a byte shows the text was not built from bytes, so the whole
    // text is returned as it came, not half converted.
    if (ch.GetValue() > 255) return text;
    bytes += char(ch.GetValue());
  }
  if (bytes.empty()) return text;
  UConverter* converter = openCodePage(codePage);
  if (!converter) return text;
  // Room for two units per byte and a terminator. Should the output still not fit, ICU reports a
  // failure and the text is returned unchanged.
  std::u16string units(bytes.size() * 2 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
                                       bytes.data(), int32_t(bytes.size()), &status);
  // Closed before the status is tested, so the failure path does not leak the converter.
  ucnv_close(converter);
  if (U_FAILURE(status)) return text;
  // Cuts the buffer, sized for the worst case, to the units really written.
  units.resize(size_t(length));
  return wxStringFromIstr(units.c_str());
}

void FixComboBoxCodePage(wxWindow* dialog) {
  const unsigned codePage = GetThreadAnsiCodePage();
  // Besides a missing dialog, two code pages end the work here: 0 (the language has none) and
  // 1252.
  if (!dialog || codePage == 0 || codePage == 1252) return;
  recodeItems(dialog, codePage);
}

// ---- Dates and times --------------------------------------------------------------------------

namespace {
// The locale dates and times are shown in: the process's LC_TIME locale, or ICU's default while
// that is still "C" or "POSIX".
icu::Locale userTimeLocale() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  if (!name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return icu::Locale::getDefault();
  std::string posix(name);
  // Drops encoding and modifier: "ru_RU.UTF-8" becomes "ru_RU".
  posix = posix.substr(0, posix.find_first_of(".@"));
  return icu::Locale(posix.c_str());
}

wxString fromUnicode(const icu::UnicodeString& text) {
  // The length is passed because ICU's buffer need not end with a zero.
  std::u16string units(reinterpret_cast<const char16_t*>(text.getBuffer()), size_t(text.length()));
  return wxStringFromIstr(units.c_str());
}

// An ICU pattern in the letters the walkers read; quoted literals stay quoted, fields the walkers
// do not show (eras, zones) are left out.
wxString fromIcuPattern(const icu::UnicodeString& pattern) {
  // Two results: "h:mm:ss a" becomes "h:mm:ss tt", and "dd.MM.y" becomes "dd.MM.yyyy".
  const wxString p = fromUnicode(pattern);
  wxString out;
  for (size_t i = 0; i < p.length();) {
    const wxUniChar c = p[i];
    if (c == '\'') {
      size_t j = i + 1;
      while (j < p.length() && p[j] != '\'') ++j;
      // Copies the quotes along with the text, since walkPattern has to recognise the literal
      // again. A doubled quote comes through as the two-character literal ''.
      out += p.Mid(i, j + 1 - i);
      i = j + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < p.length() && p[i + run] == c) ++run;
    i += run;
    const size_t two = run < 2 ? run : 2;
    // A character beyond ASCII becomes 0 so that narrowing it to char cannot make it look like a
    // pattern letter; it is then copied by the default case.
    switch (char(c.GetValue() < 128 ? c.GetValue() : 0)) {
      case 'd': out += wxString('d', two); break;
      case 'E': case 'c': case 'e': out += run >= 4 ? "dddd" : "ddd"; break;
      case 'M': case 'L': out += wxString('M', run < 4 ? run : 4); break;
      // A single ICU "y" means the full year, but FormatDatePattern shows one "y" as the last
      // digit only, so it must be widened to "yyyy".
      case 'y': case 'u': case 'Y': out += run == 2 ? "yy" : "yyyy"; break;
      case 'H': case 'k': out += wxString('H', two); break;
      case 'h': case 'K': out += wxString('h', two); break;
      case 'm': out += wxString('m', two); break;
      case 's': out += wxString('s', two); break;
      case 'a': case 'b': case 'B': out += "tt"; break;
      default:
        // Leaves the switch without output; the separators around the dropped field stay.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break;  // a field not shown
        out += wxString(c, run);
    }
  }
  // Removes the blank that a dropped field leaves at either end: "G y" gives " yyyy" and then
  // "yyyy".
  return out.Trim().Trim(false);
}

wxString number(int value, bool twoDigits) { return wxString::Format(twoDigits ? "%02d" : "%d", value); }

// Walks a pattern: runs of a letter in letters are fields, text in quotes is literal.
template <class Field>
wxString walkPattern(const wxString& pattern, const char* letters, Field field) {
  // field receives the letter and the length of its run and returns the text to show; characters
  // outside letters are copied as they stand.
  wxString out;
  for (size_t i = 0; i < pattern.length();) {
    const wxUniChar c = pattern[i];
    if (c == '\'') {
      // Has to be tested before the literal case below, which would read the pair as an empty
      // literal and lose the quote.
      if (i + 1 < pattern.length() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // A literal without a closing quote runs to the end of the pattern.
      size_t j = i + 1;
      while (j < pattern.length() && pattern[j] != '\'') out += pattern[j++];
      i = j + 1;
      continue;
    }
    // The range test comes first, because a wider character cut down to char could match one of
    // the letters.
    if (c.GetValue() >= 128 || !std::strchr(letters, char(c.GetValue()))) {
      out += c;
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.length() && pattern[i + run] == c) ++run;
    i += run;
    out += field(char(c.GetValue()), run);
  }
  return out;
}
}  // namespace

wxString GetLocaleShortDatePattern() {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, userTimeLocale()));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  // toPattern belongs to SimpleDateFormat; with another kind of format, or none, the pattern is
  // empty and so is the date made from it.
  if (!simple) return wxString();
  icu::UnicodeString pattern;
  return fromIcuPattern(simple->toPattern(pattern));
}

wxString GetLocaleTimePattern() {
  // The medium form: hours, minutes and seconds.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, userTimeLocale()));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (!simple) return wxString();
  icu::UnicodeString pattern;
  return fromIcuPattern(simple->toPattern(pattern));
}

LocaleNames GetLocaleNames() {
  LocaleNames names;
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(userTimeLocale(), status);
  // The names stay empty, and patterns that use them show nothing in their place.
  if (U_FAILURE(status)) return names;
  // Rewritten by each getter below, so a loop must use it before the next getter runs. The arrays
  // belong to symbols, hence the copies.
  int32_t count = 0;
  // ICU counts week days from 1 (Sunday).
  const icu::UnicodeString* days = symbols.getWeekdays(count);
  // Shifts ICU's numbering to that of tm_wday, where Sunday is 0.
  for (int i = 0; i < 7 && i + 1 < count; ++i) names.day[i] = fromUnicode(days[i + 1]);
  days = symbols.getShortWeekdays(count);
  for (int i = 0; i < 7 && i + 1 < count; ++i) names.dayAbbrev[i] = fromUnicode(days[i + 1]);
  const icu::UnicodeString* months = symbols.getMonths(count);
  for (int i = 0; i < 12 && i < count; ++i) names.month[i] = fromUnicode(months[i]);
  months = symbols.getShortMonths(count);
  for (int i = 0; i < 12 && i < count; ++i) names.monthAbbrev[i] = fromUnicode(months[i]);
  const icu::UnicodeString* ampm = symbols.getAmPmStrings(count);
  if (count >= 2) names.am = fromUnicode(ampm[0]), names.pm = fromUnicode(ampm[1]);
  return names;
}

wxString FormatDatePattern(const wxString& pattern, const std::tm* when, const LocaleNames& names) {
  const int day = when ? when->tm_mday : 0, month = when ? when->tm_mon + 1 : 0;
  const int year = when ? when->tm_year + 1900 : 0;
  // -1 stands for a weekday that cannot index the names; such a field shows nothing. monthIndex
  // works the same way.
  const int weekday = when && when->tm_wday >= 0 && when->tm_wday < 7 ? when->tm_wday : -1;
  const int monthIndex = when && when->tm_mon >= 0 && when->tm_mon < 12 ? when->tm_mon : -1;
  return walkPattern(pattern, "dMy", [&](char letter, size_t run) -> wxString {
    switch (letter) {
      case 'd':
        if (run <= 2) return number(day, run == 2);
        if (run == 3) return weekday < 0 ? wxString() : names.dayAbbrev[weekday];
        if (run == 4) return weekday < 0 ? wxString() : names.day[weekday];
        return wxString();
      case 'M':
        if (run <= 2) return number(month, run == 2);
        if (run == 3) return monthIndex < 0 ? wxString() : names.monthAbbrev[monthIndex];
        if (run == 4) return monthIndex < 0 ? wxString() : names.month[monthIndex];
        return wxString();
      default:  // 'y'
        // The year 2005 gives "5" for y, "05" for yy and "2005" for yyyy; other lengths show
        // nothing.
        if (run == 1) return number(year % 10, false);
        if (run == 2) return number(year % 100, true);
        if (run == 4) return number(year, false);
        return wxString();
    }
  });
}

wxString FormatTimePattern(const wxString& pattern, const std::tm* when, const LocaleNames& names) {
  const int hour = when ? when->tm_hour : -1, minute = when ? when->tm_min : -1, second = when ? when->tm_sec : -1;
  // Hours 0 and 12 both leave 0 and are shown as 12, while 13 gives 1. The -1 of a missing time is
  // not 0 and stays.
  int hour12 = when ? hour % 12 : -1;
  if (hour12 == 0) hour12 = 12;
  // Refers into names without copying, which holds because the walk ends before this function
  // returns.
  const wxString& designator = when && hour < 12 ? names.am : names.pm;
  return walkPattern(pattern, "Hhmst", [&](char letter, size_t run) -> wxString {
    if (run > 2) return wxString();
    switch (letter) {
      case 'H': return number(hour, run == 2);
      case 'h': return number(hour12, run == 2);
      case 'm': return number(minute, run == 2);
      case 's': return number(second, run == 2);
      default:  // 't'
        return run == 1 ? designator.Left(1) : designator;
    }
  });
}

namespace {
// Null when the time cannot be expressed as a calendar date, a case both pattern functions accept.
// Otherwise the result points to out, which must outlive its use.
const std::tm* localTime(int64_t time, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(time);
  return localtime_r(&t, &out);
}
}  // namespace

void FormatLocaleDate(wxString& result, int64_t time) {
  std::tm parts{};
  // Pattern and names are fetched on every call, so a changed locale shows at once.
  result = FormatDatePattern(GetLocaleShortDatePattern(), localTime(time, parts), GetLocaleNames());
}

void FormatLocaleTime(wxString& result, int64_t time) {
  std::tm parts{};
  result = FormatTimePattern(GetLocaleTimePattern(), localTime(time, parts), GetLocaleNames());
}

wxString FormatSigTime(int64_t time) {
  // Negative times count as no time, just like 0.
  if (time <= 0) return wxString();
  wxString date, clock;
  FormatLocaleDate(date, time);
  FormatLocaleTime(clock, time);
  return clock + " " + date;
}

// ---- Error texts ------------------------------------------------------------------------------

namespace {
// The "unknown error" text with the code in place of its first number field and the low 16 bits in
// place of the second; no other printf field is read (the text comes from a language table).
wxString unknownErrorText(unsigned code) {
  wxString format = LoadString(2000);
  if (format.empty()) format = "An unknown error has occurred.";
  // For code 70000, "Error %d (%X)" gives "Error 70000 (1170)", as 70000 & 0xFFFF is 4464, or
  // 0x1170.
  const unsigned values[2] = {code, code & 0xFFFF};
  int used = 0;
  wxString out;
  for (size_t i = 0; i < format.length(); ++i) {
    if (format[i] == '%' && i + 1 < format.length()) {
      const wxUniChar next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Only a bare letter after the percent sign counts: "%08X" and a third field are copied as
      // they stand.
      if ((next == 'd' || next == 'u' || next == 'x' || next == 'X') && used < 2) {
        // "%d" is printed as unsigned too, so codes above 0x7FFFFFFF do not turn negative.
        out += wxString::Format(next == 'x' ? "%x" : next == 'X' ? "%X" : "%u", values[used++]);
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// The C library's text for a known error number, in the user's language; empty when unknown.
wxString systemErrorText(int code) {
  // The number is checked first because strerror_r makes up a text for unknown ones, and the empty
  // result is what tells callers there is none.
  if (code <= 0 || !strerrordesc_np(code)) return wxString();
  char buffer[256];
  // This is the GNU form, which may return a fixed text and leave buffer unused, so the returned
  // pointer is the one to read.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? wxString(text, wxConvLibc) : wxString();
}
}  // namespace

void FormatSystemMessage(unsigned code, wxString& result) {
  // Codes that do not fit a positive int skip the system lookup and get the unknown-error text.
  result = code <= 0x7FFFFFFFu ? systemErrorText(int(code)) : wxString();
  result = result.BeforeFirst('\r');
  if (result.empty()) result = unknownErrorText(code);
}

ichar* GetLastErrorText() {
  // Read before anything else, as later calls may overwrite errno.
  const int code = errno;
  if (code == 0) return nullptr;
  const wxString text = systemErrorText(code);
  // Unlike FormatSystemMessage, an unknown number gives null here and no substitute text.
  if (text.empty()) return nullptr;
  return istrFromWxStringAlloc(text + "\n");
}

// ---- Texts ------------------------------------------------------------------------------------

void Utf8ToString(wxString& result, const char* utf8) {
  result.clear();
  if (!utf8) return;
  ichar* units = utf8toistrAlloc(utf8);
  result = wxStringFromIstr(units);
  free(units);
}

// result is cleared before text is read, so the two must not be the same string. Field 1 of
// "a;b;c" starts at 2 and ends before 3, giving "b"; field 3 finds no third separator and stays
// empty.
void GetDelimitedField(wxString& result, int index, const wxString& text, const wxString& separator) {
  result.clear();
  if (index < 0 || separator.empty()) return;
  size_t start = 0;
  for (int field = 0; field < index; ++field) {
    const size_t at = text.find(separator, start);
    if (at == wxString::npos) return;
    start = at + separator.length();
  }
  const size_t end = text.find(separator, start);
  result = text.Mid(start, end == wxString::npos ? wxString::npos : end - start);
}

// Returns either name itself or the thread's buffer, so the caller must not free it and must copy
// a text it wants to keep.
const char* LocaliseFieldTypeName(const char* name) {
  // The order is tied to the string numbers: entry i is loaded from string 822 + i, from 822 for
  // "Text" to 828 for "Choice".
  static constexpr const char* kNames[] = {"Text", "Button", "Check Box", "Combo", "Group", "List Box", "Choice"};
  // Per thread, so that the engine's form code on a worker never sees another thread's text.
  thread_local char buffer[64];
  if (!name) return name;
  for (unsigned i = 0; i < std::size(kNames); ++i) {
    if (std::strcmp(name, kNames[i]) != 0) continue;
    wxString text;
    if (!LoadString(822 + i, text) || text.empty()) return name;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Keeps one byte for the terminator, so at most 63 bytes of text fit.
    size_t length = std::min<size_t>(utf8.length(), sizeof buffer - 1);
    // Cut at a character boundary: never leave the lead bytes of a character without its tail.
    while (length > 0 && length < utf8.length() && (static_cast<unsigned char>(utf8.data()[length]) & 0xC0) == 0x80)
      --length;
    std::memcpy(buffer, utf8.data(), length);
    buffer[length] = 0;
    return buffer;
  }
  return name;
}

void ApplyUnicodeFont(wxWindow* dialog, wxFont& font) {
  if (!dialog) return;
  // The caller keeps font between calls; once it is valid, the search for a face is skipped.
  if (!font.IsOk()) {
    // Works on a copy, so the dialog's own font stays as it is, and font is assigned only after a
    // face was found. With neither face, the control keeps its present font.
    wxFont unicode = dialog->GetFont();
    // Lucida Sans Unicode is a Windows font; DejaVu Sans covers as much on Debian.
    if (!unicode.IsOk() || (!unicode.SetFaceName("Lucida Sans Unicode") && !unicode.SetFaceName("DejaVu Sans")))
      return;
    font = unicode;
  }
  if (wxWindow* control = dialog->FindWindow(1135)) {
    control->SetFont(font);
    control->Refresh();
  }
}
