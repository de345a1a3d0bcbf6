// Host SDK, utility library: the host's assertion report. The plug-in names the source
// line and file; the host shows the report and carries on.
#pragma once

void assert1(int line, const char* file);

// The host program installs its report; without one the report goes to standard error.
using AssertReport = void (*)(int line, const char* file);
void SetAssertReport(AssertReport report);
