// minihost: the host's scene: nodes with a base object, a transform, a material and
// at most one modifier, the main interface the plug-ins are handed, and the
// deformable non-mesh object the host also has. Depends on the host SDK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostsdk/core/scene.h"

class HostMaterial final : public Mtl {
public:
    explicit HostMaterial(std::string n) : name(std::move(n)) {}
    CStr GetName() override { return CStr(name.c_str()); }
    int NumSubMtls() override { return static_cast<int>(subs.size()); }
    Mtl* GetSubMtl(int i) override { return i >= 0 && i < NumSubMtls() ? subs[static_cast<size_t>(i)].get() : nullptr; }
    std::string name;
    std::vector<std::unique_ptr<HostMaterial>> subs;  // null entries are missing sub-materials
};

// A deformable object that is no triangle mesh (the host's point cloud).
class PointCloudObject final : public Object {
public:
    std::vector<Point3> points;
    Class_ID ClassID() override { return Class_ID(0x0E02, 0); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int IsSubClassOf(Class_ID id) override { return id == ClassID() || id == defObjectClassID; }
    int CanConvertToType(Class_ID id) override { return id == ClassID(); }
    int NumPoints() override { return static_cast<int>(points.size()); }
    Point3 GetPoint(int i) override { return points[static_cast<size_t>(i)]; }
    void SetPoint(int i, const Point3& p) override { points[static_cast<size_t>(i)] = p; }
    ReferenceTarget* Clone(RemapDir&) override;
};

class HostNode final : public INode, public ReferenceMaker {
public:
    explicit HostNode(std::string n) : name(std::move(n)) {}
    ~HostNode() override;

    int NumberOfChildren() override { return static_cast<int>(children.size()); }
    INode* GetChildNode(int i) override;
    const char* GetName() override { return name.c_str(); }
    Mtl* GetMtl() override { return material.get(); }
    Matrix3 GetObjTMAfterWSM(TimeValue) override { return transform; }
    // The base object through the modifier, evaluated again whenever the modifier's
    // validity or that of the geometry it wrote does not cover t, or a dependent
    // notification came in.
    ObjectState EvalWorldState(TimeValue t) override;

    Class_ID ClassID() override { return Class_ID(0x0001, 0); }
    SClass_ID SuperClassID() override { return 0x0001; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? modifier : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) override;

    // Makes the modifier the node's (reference 0); the node deletes it with itself.
    void apply_modifier(Modifier* m);

    std::string name;
    Matrix3 transform;
    std::unique_ptr<HostMaterial> material;
    std::unique_ptr<Object> base;
    std::vector<std::unique_ptr<HostNode>> children;
    Modifier* modifier = nullptr;
    int evaluations = 0;  // modifier runs so far
    bool changed = true;  // a notification came in since the last evaluation

private:
    std::unique_ptr<Object> result_;
    TimeValue resultTime_ = 0;
};

class HostInterface final : public Interface {
public:
    INode* GetRootNode() override { return &root; }
    TimeValue GetTime() override;
    int GetCancel() override { return cancelAfter >= 0 && ++cancelQueries > cancelAfter; }
    HostNode root{"Scene Root"};
    int cancelAfter = -1;  // the user cancels after this many queries (-1: never)
    int cancelQueries = 0;
};
