// Host SDK, core library: the window-system services the plug-ins reach through the
// host (string and dialog resources of a module, dialog item texts, the open-file
// dialog, control registration). Without a window system the host answers them itself.
#pragma once

#include <cstdint>

struct HostWindow;  // a panel or dialog window of the host
using HWND = HostWindow*;

// A module's resources: what a plug-in library carries besides its code. The module
// handle is the address of this record.
struct StringResource {
    int id;
    const char* text;
};

// A dialog's controls as the host's panels use them: without a window system the host
// shows no layout, only each named control's text.
struct DialogControl {
    int id;  // -1 for controls the code never names
    const char* text;
};

struct DialogResource {
    int id;
    const DialogControl* controls;
    int controlCount;
};

struct ModuleResources {
    const StringResource* strings;
    int stringCount;
    const DialogResource* dialogs;
    int dialogCount;
};
using HINSTANCE = const ModuleResources*;

// Copies string resource `id` into buf (at most size - 1 characters and a NUL);
// answers its length, 0 when the module holds no such string.
int LoadStringA(HINSTANCE module, unsigned id, char* buf, int size);
const DialogResource* FindDialogResource(HINSTANCE module, int id);

// Dialog messages a panel's procedure receives.
constexpr unsigned WM_INITDIALOG = 0x0110;
constexpr unsigned WM_COMMAND = 0x0111;
inline int LOWORD(uintptr_t w) { return static_cast<int>(w & 0xFFFF); }

void SetDlgItemText(HWND window, int id, const char* text);

// The open-file dialog: the host fills `file` (room for maxFile bytes) and answers 1,
// or answers 0 when the user cancelled.
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
struct OpenFileName {
    const char* filter = nullptr;  // pairs of NUL-ended texts: description, pattern; "" ends
    int filterIndex = 1;
    const char* title = nullptr;
    const char* defExt = nullptr;
    uint32_t flags = 0;
    char* file = nullptr;
    int maxFile = 0;
};
int GetOpenFileName(OpenFileName* request);

void InitCommonControls();
void InitCustomControls(HINSTANCE module);
