// Host SDK, core library: the record through which the SDK's calls reach the running
// host program (its clock, its panels, its window services). The host fills it once at
// start-up; while it is unset the calls answer fixed defaults (30 frames per second,
// 160 ticks per frame) and panels are not made.
#pragma once

#include "hostsdk/core/params.h"

struct HostServices {
    int (*ticks_per_frame)();
    int (*frame_rate)();
    IParamMap* (*create_param_map)(ParamUIDesc* desc, int count, IParamBlock* block, Interface* ip, HINSTANCE module,
                                   int dialogId, const char* title, unsigned flags);
    void (*destroy_param_map)(IParamMap* map);
    void (*set_dlg_item_text)(HWND window, int id, const char* text);
    int (*get_open_file_name)(OpenFileName* request);
    void (*init_custom_controls)(HINSTANCE module);
    void (*init_common_controls)();
};

// The record must outlive every plug-in call; null clears it.
void SetHostServices(const HostServices* services);
