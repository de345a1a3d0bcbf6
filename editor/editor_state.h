// Every process-wide record of the editor, each with how long it lives: the state
// machine and input, the transport, the window, the screen's widgets, the timeline, the pads, the menus
// and their flags, the phoneme tracks' editing state and the pose panel. Operations are
// declared in the other editor/ headers; depends on platform/ handles and mesh/mesh.h.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "platform/gl_frame.h"
#include "platform/window.h"
#include "tools/tools_state.h"

// [SECTION] the state machine and the input record

// What the editor is doing; the message loop and the dispatcher act on it.
enum class AppState : int {
    Idle,                   // waiting for the user
    RotatingView,           // the left button turns the head
    CircleSelect,           // both buttons size the selection circle
    ToolDrag,               // the right button drags the sculpting tool
    Playing,                // forward playback on the frame timer
    PlayingReverse,         // reverse playback, three frames a tick
    Testing,                // the pad is tried out, nothing recorded
    ClickHeld,              // a click was handled; waiting for its release
    MenuOpen,               // a menu is down and tracks the mouse
    Recording,              // the pad's performance is recorded over the range
    PreviewPaused,          // the preview's pictures, standing
    PreviewPlaying,         // the preview playing forward
    PreviewPlayingReverse,  // the preview playing backward
    Scrubbing,              // the left button drags the frame along the timeline
};

// The state's name, as the enumerator is spelled (for messages and test reports).
const char* state_name(AppState state);
std::ostream& operator<<(std::ostream& out, AppState state);

// A mouse button's phase: a press or a release is kept until the step that acts on it
// sets the button Up again.
enum ButtonPhase : int32_t { Up = 0, Pressed = 1, Released = 2 };

// What the recording is asked to do next.
enum RecordFlag : int32_t { RecordOff = 0, RecordOn = 1, RecordStopAsked = 2, RecordAbortAsked = 3 };
// The try-out's state.
enum TestFlag : int32_t { TestOff = 0, TestOn = 1, TestEndAsked = 2 };

// The three transport lamps (A, S, D): 1 lit, 0 dark. The timeline's buttons show them.
struct TransportLamps {
    int32_t reverse = 0;
    int32_t stop = 0;
    int32_t play = 0;
};

// The process: zero at start, so the mouse is at (0, 0) until it moves.
struct InputState {
    ButtonPhase left = Up;
    ButtonPhase right = Up;
    int32_t mouseX = 0;       // virtual-screen units
    int32_t mouseY = 0;       // virtual-screen units, origin at the bottom
    RecordFlag record = RecordOff;
    TestFlag test = TestOff;
    TransportLamps transport;

    // Both buttons held down: the selection circle is being drawn.
    bool both_pressed() const { return left == Pressed && right == Pressed; }
    // Both buttons in the same phase, down or just let go: the circle goes on.
    bool both_in_step() const { return left != Up && left == right; }
};
extern InputState g_input;

// The process.
struct AppRecord {
    AppState state = AppState::Idle;
    AppState returnState = AppState::Idle;   // restored when a popup menu closes
    int resizeMarker = 0;          // 1: pose pictures must be grabbed from the screen again
    bool screenHeld = false;       // while the start files open: compositions wait for the end
    bool screenAsked = false;      // a composition was asked for while held
};
extern AppRecord g_app;

// The process: how long forward playback's draws take, smoothed, so that the frame
// drawn is the one the sound will be in when it shows.
struct PlaybackTiming {
    double drawMs = 0;
};
extern PlaybackTiming g_playback_timing;

// [SECTION] the transport (editor/transport.h)

// The process.
struct AudioState {
    int loaded = 0;            // 1 while a file is open (`audio_loaded`)
    int lengthFrames = 0;      // last frame of the audio, at most 9999
    int lastSeekMs = 0;        // position of the last seek made by stepping
    bool deviceNoted = false;  // the missing sound device has been reported once
    std::string path;          // the file open, while one is
};
extern AudioState g_audio;

// [SECTION] the window

// From window creation to window destruction.
struct ShellWindow {
    WindowHandle window = nullptr;     // the editor window; the frame timer belongs to it
    GlContextHandle context = nullptr; // current from creation to destruction
};
extern ShellWindow g_shell;

// [SECTION] the screen's widgets

constexpr int kWidgetLabelSize = 260;

// A button, field or piece of the timeline, in virtual units.
struct Widget {
    int32_t x = 0;
    int32_t y = 0;                        // bottom edge
    int32_t state = 0;                    // 0 raised (off), 1 sunken (on), other: not drawn
    int32_t width = 0;
    int32_t height = 0;
    char label[kWidgetLabelSize] = {};    // NUL-terminated, drawn inside the widget
};

constexpr int kGroupButtonCount = 50;     // three per group: rows for groups 0-15
constexpr int kGroupButtonRows = kGroupButtonCount / 3;

// The process; rebuilt from the group states at every draw.
struct ScreenRecord {
    std::array<Widget, kGroupButtonCount> groupButtons;
    int hoverRow = -1;                    // group row under the mouse when last looked, -1 none
};
extern ScreenRecord g_screen_ui;

// [SECTION] the timeline

// Screen area of the timeline layout (virtual units); the process, set at start-up.
struct TimelineArea {
    int x = 0, y = 0, width = 1280;
};
extern TimelineArea g_timeline_area;

// Widget numbers of the panel; 5 and 11 are spare and never drawn.
enum TimelineWidget : int {
    TlFrame = 0, TlTrack = 1, TlTest = 2, TlRecord = 3, TlReverse = 4, TlSpare5 = 5,
    TlStop = 6, TlPlay = 7, TlStatusAnchor = 8, TlRangeStart = 9, TlRangeEnd = 10,
    TlSpare11 = 11, TlCursor = 12, TlWidgetCount = 13
};

constexpr int kTimelineHeight = 49;

// The process; the widgets are rebuilt by every layout_timeline.
struct TimelinePanel {
    int x = 0, y = 0, width = 1280, height = kTimelineHeight;
    Widget widgets[TlWidgetCount];
    int scrubHeardFrame = -1;        // frame whose sound the current scrub played last; -1 between scrubs
};
extern TimelinePanel g_timeline;

// [SECTION] performance pads

// Which group a performance goes to; the process, not saved.
struct PerformanceState {
    int selectedPose = 1;            // chosen in the pose panel's group boxes
    int currentGroup = 0;            // 0-7: the group recording writes into
    int currentLinks[4] = {1, 2, 3, 4};
    float padX = 0.0f, padY = 0.0f;  // last pad position computed from the mouse
};
extern PerformanceState g_performance;

// [SECTION] menus and their flags

constexpr int kMenuTextSize = 256;
constexpr int kMenuItemSlots = 60;
constexpr int kChoosableItems = 40;     // items beyond these could not be chosen
constexpr int kMenuSlots = 35;

struct Menu;
using MenuCommand = void (*)(Menu& menu);

struct MenuItem {
    char label[kMenuTextSize] = {};
    int32_t look = 0;                   // 0 raised, 1 sunken, -1 raised with grey text
    int32_t* stateVariable = nullptr;   // flipped when the item is chosen; copied into look on opening
    MenuCommand command = nullptr;
};

struct Menu {
    int32_t x = 0;                      // the column's x when added
    int32_t y = 0;                      // offset from the column's y
    int32_t pressed = 0;                // 1 while open
    int32_t width = 80;
    int32_t height = 26;
    char title[kMenuTextSize] = {};
    std::array<MenuItem, kMenuItemSlots> items;
    int32_t itemCount = 0;
    int32_t selected = -1;              // item under the mouse while tracking, -1 none
};

struct MenuColumn {
    int32_t x = 5, y = 250, width = 80;
    int32_t cursor = 0;                 // y offset of the next menu added
    int32_t count = 0;
    std::array<Menu, kMenuSlots> menus;
};

// The process: built once at start-up; only looks, pressed and selected change afterwards.
struct MenuUi {
    MenuColumn column;
    int openMenu = -1;                  // menu being shown, -1 none
    int lastHover = -1;                 // item highlighted by the last tracking step; kept across menus
};
extern MenuUi g_menus;

// The items' state variables; the process. Momentary commands clear their flag, so only
// the active tool and the active rate show sunken when a menu opens. The tool's and the
// rate's flags mirror the tool (g_sculpt) and the scene's rate mode: set from them by
// sync_tool_flags and sync_rate_flags, never read as the fact.
struct CommandFlags {
    int32_t plain = 0;                 // shared by every plain command
    int32_t putModelSequence = 0, putPoses = 0;
    int32_t getModel = 0, getPoses = 0, getAudio = 0;
    int32_t editNeutral = 0, replaceNeutral = 0, deformPoses = 0;
    int32_t tool[kToolCount] = {1, 0, 0, 0};      // indexed by SculptTool; exactly one is 1
    int32_t film = 0, video = 1, pal = 0;          // exactly one is 1: the scene's rate mode
};
extern CommandFlags g_command_flags;

// [SECTION] phoneme tracks

// Editor state of the tracks; the process, not saved with the scene.
struct PhonemeEditState {
    int activeTrack = 1;   // 1 or 2: the track that key edits go to
};
extern PhonemeEditState g_phonemes;

// [SECTION] the pose panel

constexpr int kPoseNameSize = 260;
constexpr int kGroupLabelSize = 256;
constexpr int kPoseButtonSide = 75;

// One pose slot's button; rectangles in virtual units.
struct PoseButton {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char name[kPoseNameSize] = {};    // shown on the button and in the phoneme strip
    bool fetchPressed = false;        // the left arrow is drawn pressed while set
    bool storePressed = false;        // the right arrow is drawn pressed while set
};

// A performance group's label box above its four poses.
struct GroupBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char label[kGroupLabelSize] = {};
    bool highlighted = false;         // the group chosen for performing
};

// The process; rectangles and names are set again at every panel draw.
struct PosePanelRecord {
    std::array<PoseButton, kPoseCount + 1> poses;   // slots 0-50; the panel shows 1-50
    std::array<GroupBox, 8> groups;
    char numberText[16] = {};                       // pose_table_name's answer for a number without a name
};
extern PosePanelRecord g_pose_panel;

// [SECTION] unsaved work

enum UnsavedKind : int { UnsavedModel = 0, UnsavedPoses = 1, UnsavedScene = 2, UnsavedKindCount = 3 };

// The process; reset at start-up (editor/unsaved.h).
struct UnsavedRecord {
    // Per kind, the serials of the edit history's changes of that kind when it was last
    // loaded or saved: the changes undone or made since are the unsaved ones.
    std::array<std::vector<uint64_t>, UnsavedKindCount> savedSteps;
    // Per kind, unsaved changes the history no longer holds (emptied for a new model,
    // or dropped past its limit).
    std::array<int, UnsavedKindCount> lost{};
    int savedRangeStart = 1, savedRangeEnd = 9999, savedRateMode = 0;   // the scene's, when saved
    std::string title;                    // the window title last set
};
extern UnsavedRecord g_unsaved;

// [SECTION] the files last used

// The process: paths of the last file loaded or saved of the kinds the scene does not
// name (the model, the poses and the sound are named in the scene and audio records).
struct LastFiles {
    std::string scene, sequence, gltf;
};
extern LastFiles g_last_files;

// [SECTION] operations on the input record

// The three transport lamps (A, S, D) at once.
inline void set_transport(int reverse, int stop, int play) {
    g_input.transport = TransportLamps{reverse, stop, play};
}

// PreviewPaused, PreviewPlaying or PreviewPlayingReverse.
inline bool in_preview(AppState state) {
    return state == AppState::PreviewPaused || state == AppState::PreviewPlaying ||
           state == AppState::PreviewPlayingReverse;
}
