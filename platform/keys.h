// Keyboard identity and polling. Keys are named by PC scan code (set 1), plus 256 for
// extended keys, whatever the layout: the same table turns window-system keys into the
// codes of key messages and answers key-state polls. Backend: sdl_keys.cpp.
#pragma once

// PC scan codes the editor names.
constexpr int kScanEscape = 1;
constexpr int kScanDigit1 = 2;        // digits 1-9 are 2-10, 0 is 11
constexpr int kScanDigit0 = 11;
constexpr int kScanBackspace = 14;
constexpr int kScanEnter = 28;
constexpr int kScanSpace = 57;
constexpr int kScanA = 30, kScanS = 31, kScanD = 32, kScanT = 20, kScanC = 46;
constexpr int kScanX = 45, kScanM = 50, kScanZ = 44;
constexpr int kScanLeftCtrl = 29, kScanLeftShift = 42, kScanRightShift = 54;
constexpr int kScanKeypad4 = 75, kScanKeypad6 = 77;   // keypad arrows with NumLock off
constexpr int kExtended = 256;
constexpr int kScanLeft = 75 + kExtended, kScanRight = 77 + kExtended;
constexpr int kScanKeypadEnter = 28 + kExtended;
constexpr int kScanRightCtrl = 29 + kExtended;

constexpr int kScanCodeLimit = 512;   // codes are below this

// PC scan code (+256 extended) of a window-system key, or 0 for keys without one.
// The keypad keeps its own codes whatever NumLock says, as on a PC keyboard.
int scan_code_of_native_key(int nativeKey);

// True while the key is held, read from the window system now (asynchronous state, as
// modal loops need it), without removing any message from the queue.
bool key_is_down(int scanCode);
