// Host SDK, core library: the host's scene as plug-ins see it (the main interface,
// nodes, materials) and its clock. The host program implements these classes.
#pragma once

#include "hostsdk/core/object.h"
#include "hostsdk/geom/matrix3.h"

class Mtl {
public:
    virtual ~Mtl() = default;
    virtual CStr GetName() = 0;
    virtual int NumSubMtls() = 0;
    virtual Mtl* GetSubMtl(int i) = 0;  // may be null
};

class INode {
public:
    virtual ~INode() = default;
    virtual int NumberOfChildren() = 0;
    virtual INode* GetChildNode(int i) = 0;
    virtual const char* GetName() = 0;
    virtual Mtl* GetMtl() = 0;
    virtual Matrix3 GetObjTMAfterWSM(TimeValue t) = 0;
    virtual ObjectState EvalWorldState(TimeValue t) = 0;
};

class Interface {
public:
    virtual ~Interface() = default;
    virtual INode* GetRootNode() = 0;
    virtual TimeValue GetTime() = 0;
    virtual int GetCancel() = 0;
};

// Unused by the plug-ins here; handed to exporters beside the main interface.
class ExpInterface {
public:
    virtual ~ExpInterface() = default;
};

int GetTicksPerFrame();
int GetFrameRate();
