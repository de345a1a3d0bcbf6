// minihost: the substitute host's process-wide state (its clock, its dialog answers,
// the assertion reports it received) and the services it offers the host SDK.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "hostsdk/core/types.h"

class HostPanel;

struct HostClock {
    int frameRate = 30;       // lives for the process: host frames per second
    int ticksPerFrame = 160;  // lives for the process: 4800 / frameRate
    TimeValue now = 0;        // lives for the process: the host's current time
};

struct DialogRequest {
    std::string title, filter, defExt;
    int filterIndex = 0;
    unsigned flags = 0;
};

struct HostDialogs {
    // Lives for the process: what the open-file dialogs answer, in order; an empty
    // answer, or none left, is a cancelled dialog.
    std::deque<std::string> answers;
    std::vector<DialogRequest> asked;  // lives for the process: every dialog opened
    // Lives for the process: answers the dialog refused because the file is missing or
    // unreadable (the caller then sees a cancelled dialog).
    std::vector<std::string> refused;
};

struct HostState {
    HostClock clock;
    HostDialogs dialogs;
    std::vector<std::string> assertions;  // lives for the process: "FILE line N" per report
    bool quiet = false;                   // lives for the process: no reports on standard error
    HostPanel* openPanel = nullptr;       // lives while a panel is open (one at a time)
};

extern HostState g_host;

// Installs the host's services into the SDK; call before loading any plug-in.
void install_host_services();
// Sets the host rate (ticks per frame follow).
void set_host_frame_rate(int fps);
