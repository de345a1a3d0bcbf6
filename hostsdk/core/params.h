// Host SDK, core library: parameter blocks and the parameter maps that show them in a
// panel. The host program builds and runs the panels (CreateCPParamMap).
#pragma once

#include "hostsdk/core/reference.h"
#include "hostsdk/core/window.h"

enum ParamType : int { TYPE_INT = 1 };

struct ParamBlockDesc {
    ParamType type;
    void* user;  // unused by the host here
    int animatable;   // kept: given by the plug-ins' descriptions, which fill the record in order
};

class IParamBlock : public ReferenceTarget {
public:
    virtual int GetValue(int i, TimeValue t, int& v, Interval& valid) = 0;
    virtual int SetValue(int i, TimeValue t, int v) = 0;
};

// A block of `count` parameters, or null for a bad description.
IParamBlock* CreateParameterBlock(const ParamBlockDesc* desc, int count, int version);

enum EditSpinnerType : int { EDITTYPE_INT = 1 };

class ParamUIDesc {
public:
    // A spinner with its edit field for parameter `index`, kept within its limits. The
    // host's panels hold whole numbers and show them as they are: the type, scale and
    // dimension asked for change nothing there.
    ParamUIDesc(int index, EditSpinnerType spinType, int idEdit, int idSpin, float lowLimit, float highLimit,
                float scale, ParamDimension* dim = defaultDim);
    int index;
    int idEdit, idSpin;
    float lowLimit, highLimit;
};

class IParamMap;

// A plug-in's own handling of its panel's messages beside what the map manages.
class ParamMapUserDlgProc {
public:
    virtual ~ParamMapUserDlgProc() = default;
    virtual int DlgProc(TimeValue t, IParamMap* map, HWND window, unsigned message, uintptr_t wParam,
                        intptr_t lParam) = 0;
    virtual void DeleteThis() = 0;
};

class IParamMap {
public:
    virtual ~IParamMap() = default;
    // The map owns the procedure from now on (DeleteThis when replaced or destroyed).
    virtual void SetUserDlgProc(ParamMapUserDlgProc* proc) = 0;
    // Shows the block's values at the current time again.
    virtual void Invalidate() = 0;
    virtual IParamBlock* GetParamBlock() = 0;
    virtual HWND GetHWnd() = 0;
};

IParamMap* CreateCPParamMap(ParamUIDesc* desc, int count, IParamBlock* block, Interface* ip, HINSTANCE module,
                            int dialogId, const char* title, unsigned flags);
void DestroyCPParamMap(IParamMap* map);
