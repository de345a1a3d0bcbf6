// Host SDK, utility library: the host's assertion report. The plug-in names the source
// line and file; the host shows the report and carries on.
#pragma once

void assert1(int line, const char* file);
#define DbgAssert(expr) ((expr) ? (void)0 : assert1(__LINE__, __FILE__))

// The host program installs its report; without one the report goes to standard error.
using AssertReport = void (*)(int line, const char* file);
void SetAssertReport(AssertReport report);
