// PDF dates: the current date, parsing and formatting.
#pragma once
#include <ctime>

// The current local time as "D:YYYYMMDDHHmmSS" in the thread's PDF-date buffer.
const char* dvkPdfDateNow();
// Parses a PDF date into calendar fields (a zone is applied, giving universal time). work is NULL or a
// buffer of at least 200 bytes. 0, or -1 when the text is not a date.
int dvkPdfDateParse(struct tm* out, const char* text, char* work);
// Formats a PDF date with a strftime format (C locale) into out (at least 199 bytes). 0, or
// DVK_ERR_MISSING_ARGS for a NULL argument, DVK_ERR_BAD_DATE when the date cannot be parsed or
// converted.
int pdDate2Str(char* out, const char* format, const char* date);
// The calendar time of a PDF date read as local time; 0 when it cannot be parsed; -1 for NULL.
time_t dvkPdfDateToTime(const char* text);
