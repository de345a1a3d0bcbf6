// The interface's colours by what they paint: the grey scheme of the bevelled widgets,
// the panels, the status line, the 3D view and the panels' texts. Every drawing call
// and every test that looks for a widget's pixels takes its colour from here.
// Plain constants; no GL.
#pragma once

struct Colour {
    int r = 0, g = 0, b = 0;
    constexpr bool operator==(const Colour&) const = default;
};

// [SECTION] the grey scheme of widgets and panels
constexpr Colour kScreenGrey{210, 210, 211};      // the cleared screen, raised fills, pose-picture backgrounds
constexpr Colour kRaisedFill = kScreenGrey;
constexpr Colour kSunkenFill{230, 230, 231};      // also the top edge of raised boxes
constexpr Colour kLitFill{240, 240, 241};         // lit boxes, the left edge of raised ones, the phoneme strip
constexpr Colour kPanelFill{192, 192, 192};       // panels, right edges, pressed arrows
constexpr Colour kDarkEdge{100, 100, 102};        // bottom of raised boxes, top of sunken ones
constexpr Colour kMidEdge{128, 128, 129};         // left of sunken boxes, greyed item text
constexpr Colour kBrightEdge{255, 255, 255};
constexpr Colour kBorderInner{180, 180, 185};     // frame border rings 0 and 1
constexpr Colour kBorderMiddle{150, 150, 155};    // ring 2
constexpr Colour kBorderOuter{105, 105, 110};     // rings 3 and 4
constexpr Colour kGreyedButton{190, 190, 190};    // a group row without faces
constexpr Colour kGreyedButtonChosen{160, 160, 160};
constexpr Colour kRecordButton{200, 0, 0};
constexpr Colour kRecordButtonPressed{255, 0, 0};

// The four sides and the fill of each bevelled box (light from the top left on raised
// boxes, from the bottom right on sunken ones).
struct BevelColours {
    Colour fill, top, right, bottom, left;
};
constexpr BevelColours kRaisedBevel{kRaisedFill, kSunkenFill, kPanelFill, kDarkEdge, kLitFill};
constexpr BevelColours kRaisedLitBevel{kLitFill, kSunkenFill, kPanelFill, kDarkEdge, kLitFill};
constexpr BevelColours kSunkenBevel{kSunkenFill, kDarkEdge, kPanelFill, kSunkenFill, kMidEdge};
constexpr BevelColours kSunkenLitBevel{kLitFill, kDarkEdge, kPanelFill, kSunkenFill, kMidEdge};

// A triangular button's fill and its base, upper and lower edges.
struct ArrowColours {
    Colour fill, base, upper, lower;
};
constexpr ArrowColours kArrowButton{kRaisedFill, kSunkenFill, kBrightEdge, kMidEdge};
constexpr ArrowColours kArrowButtonPressed{kPanelFill, kMidEdge, kDarkEdge, kBrightEdge};

// [SECTION] texts and bands
constexpr Colour kLabelText{50, 50, 55};          // menu titles, timeline and group labels
constexpr Colour kItemText{50, 50, 52};           // menu items; the strip's current-frame column
constexpr Colour kItemMarkerSunken{55, 55, 50};   // a lit item's marker when sunken; key boxes
constexpr Colour kItemMarker{80, 80, 128};        // a lit item's marker otherwise
constexpr Colour kBuildBand{30, 90, 155};
constexpr Colour kBuildText{250, 250, 255};
constexpr Colour kStatusBox{80, 80, 128};
constexpr Colour kStatusText{255, 255, 0};
constexpr Colour kBlack{0, 0, 0};

// [SECTION] the phoneme strip and the pose panel
constexpr Colour kTrackLine{80, 80, 100};         // track lines and key ticks
constexpr Colour kHeldBand{140, 140, 205};        // a track's first or last key held to the range's edge
constexpr Colour kHeldName{120, 120, 130};
constexpr Colour kKeyBox = kItemMarkerSunken;
constexpr Colour kTrackTabLabel{0, 128, 0};
constexpr Colour kPoseName{0, 255, 255};
constexpr Colour kPoseNumber{255, 255, 55};
constexpr Colour kChosenGroupLabel{0, 0, 155};

// [SECTION] the 3D view
constexpr Colour kViewBackground = kDarkEdge;
constexpr Colour kShadedFace{255, 255, 255};
constexpr Colour kPlainFace{155, 155, 155};       // the pose pictures' plain draw
constexpr Colour kWire{220, 220, 220};
constexpr Colour kLockedGroup{0, 150, 160};
constexpr Colour kSelected{228, 168, 128};        // full select weight; faces blend from white towards it
constexpr Colour kSelectionCircle{155, 155, 255};
constexpr Colour kPadGuide{240, 200, 80};         // the pad square while performing: apart from grey and skin
