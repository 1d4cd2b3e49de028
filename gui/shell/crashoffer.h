// The crash report of the program: armed at start (platform/crashreport.h writes it when the
// program faults), and the last run's report offered at the next start through our small reporter
// program, tvcrashreport, beside the program. The reporter gets an argument vector: the product's
// name, the report's path, and the address reports are sent to (profile "Settings"/
// "CrashReportAddress", a web address; empty when none is set).
#pragma once
#include <string>

// The report's opening lines: the program and its version, the system, the start time (UTC).
std::string CrashReportHeader();
// Arms this run's report in the per-user data folder; false when that folder cannot be had.
bool ArmCrashReport();
// When the last run left a report: hands it to the reporter (renamed first, so that it is offered
// once). Whether the reporter was started.
bool OfferLastCrashReport();
