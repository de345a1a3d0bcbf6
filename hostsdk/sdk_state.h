// Host SDK: every process-wide record of its three libraries, each with how long it
// lives. The types are declared in the headers of core/ and util/.
#pragma once

struct HostServices;
class ParamDimension;
using AssertReport = void (*)(int line, const char* file);

// core: the running host's services; set once by the host program, lives for the process.
extern const HostServices* g_hostServices;
// core: the dimension that shows values as they are; a constant of the process.
extern ParamDimension* defaultDim;
// util: the host's assertion report; set once by the host program, lives for the process.
extern AssertReport g_assertReport;
