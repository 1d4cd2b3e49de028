// The findings of a preflight as tvtool prints them, shared by tvtool preflight and tvtool
// problem-report.
#pragma once

struct ZPDoc;
struct ZPFlightCheck;

// Prints one line per finding, "page N: MESSAGE (object LOCATION)" (a portfolio member's name and
// ": " before it), then "findings: COUNT", and frees the findings. Gives the exit status: 0, or 1
// with the error printed after the findings when the preparation failed (rc) or a check could not
// be done.
int tvtoolPrintFindings(ZPDoc* doc, ZPFlightCheck* check, int rc);
