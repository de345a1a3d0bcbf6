// Parlimod: the scene modifier the host applies to a head object, its class
// descriptor and the library's entry points. Depends on the host SDK and the core.
#pragma once

#include "hostsdk/core/params.h"
#include "hostsdk/core/plugin.h"

constexpr Class_ID kParlimodClassID(0x6B4084A1, 0x4C0AA4BF);
constexpr unsigned long kLibVersion = 0x07D00500;

// Chunk ids of the modifier's data in the host's scene file.
enum : unsigned short {
    kSceneLengthChunk = 1000,
    kModelLengthChunk = 1001,
    kPoseLengthChunk = 1002,
    kScenePathChunk = 1003,
    kModelPathChunk = 1004,
    kPosePathChunk = 1005,
};

class ParlimodModifier final : public Modifier {
public:
    ParlimodModifier();

    // Identity and pipeline answers.
    Class_ID ClassID() override { return kParlimodClassID; }
    void GetClassName(CStr& s) override;
    const char* GetObjectName() override;
    Interval LocalValidity(TimeValue) override { return NEVER; }
    uint32_t ChannelsUsed() override { return TOPO_CHANNEL | GEOM_CHANNEL; }
    uint32_t ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return defObjectClassID; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;

    // References and sub-animatables: the parameter block.
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    CStr SubAnimName(int i) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID& partID, RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // The panel (hostplug/panel.cpp).
    void BeginEditParams(Interface* ip, unsigned flags, Animatable* prev) override;
    void EndEditParams(Interface* ip, unsigned flags, Animatable* next) override;

    IParamBlock* pblock = nullptr;  // reference 0: the frame offset
};

ClassDesc* parlimod_class_desc();
