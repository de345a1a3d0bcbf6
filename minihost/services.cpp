// minihost: the services the host offers its SDK (clock, panels, dialog items, the
// open-file dialog answered from the command line, assertion reports).
// Depends on the host SDK and the host's panels.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "hostsdk/core/host_services.h"
#include "hostsdk/util/assert1.h"
#include "minihost/host_files.h"
#include "minihost/host_state.h"
#include "minihost/panel.h"

HostState g_host;

namespace {

int ticks_per_frame() { return g_host.clock.ticksPerFrame; }
int frame_rate() { return g_host.clock.frameRate; }

IParamMap* create_param_map(ParamUIDesc* desc, int count, IParamBlock* block, Interface* ip, HINSTANCE module,
                            int dialogId, const char* title, unsigned) {
    const DialogResource* dialog = FindDialogResource(module, dialogId);
    if (!dialog || open_panel()) return nullptr;
    std::vector<ParamUIDesc> params;
    for (int i = 0; desc && i < count; ++i) params.push_back(desc[i]);
    return new HostPanel(*dialog, std::move(params), block, ip, title ? title : "");
}

void destroy_param_map(IParamMap* map) { delete static_cast<HostPanel*>(map); }

void set_dlg_item_text(HWND window, int id, const char* text) {
    if (window && window->panel) window->panel->set_text(id, text ? text : "");
}

// Filters are pairs of NUL-ended texts closed by an empty one; the host shows them as
// "description|pattern".
std::string filter_text(const char* filter) {
    std::string out;
    for (const char* p = filter; p && *p; p += std::strlen(p) + 1) {
        if (!out.empty()) out += '|';
        out += p;
    }
    return out;
}

int get_open_file_name(OpenFileName* request) {
    DialogRequest asked;
    asked.title = request->title ? request->title : "";
    asked.filter = filter_text(request->filter);
    asked.defExt = request->defExt ? request->defExt : "";
    asked.filterIndex = request->filterIndex;
    asked.flags = request->flags;
    g_host.dialogs.asked.push_back(asked);
    std::string answer;
    if (!g_host.dialogs.answers.empty()) {
        answer = g_host.dialogs.answers.front();
        g_host.dialogs.answers.pop_front();
    }
    if (answer.empty()) return 0;
    // The dialog refuses a file that is not there when the caller asks it to, one that is
    // no regular file (which the caller would block on, or read without end), and a path
    // the caller's field cannot hold.
    std::string refusal;
    size_t size = 0;
    if ((request->flags & OFN_FILEMUSTEXIST) && access(answer.c_str(), R_OK) != 0) {
        refusal = answer + ": no such file";
    } else if (struct stat st {}; stat(answer.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::string why;
        const int fd = open_regular_file(answer, &size, &why);
        if (fd >= 0) close(fd);
        refusal = why.empty() ? answer + ": not a regular file" : why;
    } else if (!request->file || request->maxFile <= 0 || answer.size() >= static_cast<size_t>(request->maxFile)) {
        refusal = answer + ": the path is " + std::to_string(answer.size()) + " bytes, too long for the " +
                  std::to_string(request->maxFile > 0 ? request->maxFile : 0) + "-byte field";
    }
    if (!refusal.empty()) {
        g_host.dialogs.refused.push_back(answer);
        if (!g_host.quiet) std::fprintf(stderr, "minihost: %s; the dialog is cancelled\n", refusal.c_str());
        return 0;
    }
    std::memcpy(request->file, answer.c_str(), answer.size() + 1);
    return 1;
}

void report_assertion(int line, const char* file) {
    g_host.assertions.push_back(std::string(file ? file : "?") + " line " + std::to_string(line));
    if (!g_host.quiet) std::fprintf(stderr, "minihost: assertion report: %s line %d\n", file ? file : "?", line);
}

const HostServices kServices = {ticks_per_frame,   frame_rate,         create_param_map, destroy_param_map,
                                set_dlg_item_text, get_open_file_name, nullptr,          nullptr};

}  // namespace

void install_host_services() {
    SetHostServices(&kServices);
    SetAssertReport(report_assertion);
}

void set_host_frame_rate(int fps) {
    g_host.clock.frameRate = fps;
    g_host.clock.ticksPerFrame = TIME_TICKSPERSEC / fps;
}
