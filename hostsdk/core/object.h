// Host SDK, core library: the objects of the host's geometry pipeline (the triangle
// mesh, deformable objects, the state a node evaluates to) and the modifier class.
// Depends on reference.h and the geometry library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostsdk/core/reference.h"
#include "hostsdk/geom/point3.h"

class INode;

// One triangle: three 0-based vertex indices, a word the plug-ins leave alone, and
// flags (bit k: edge k from corner k to corner (k + 1) mod 3 is visible; bits 16-31:
// the material ID).
struct Face {
    uint32_t v[3] = {0, 0, 0};
    uint32_t smGroup = 0;   // kept: the word the record holds between the indices and the flags
    uint32_t flags = 0;

    int getEdgeVis(int edge) const { return (flags >> edge) & 1u; }
    int getMatID() const { return static_cast<int>(flags >> 16); }
    void setEdgeVisFlags(int e0, int e1, int e2) {
        flags = (flags & ~7u) | (e0 ? 1u : 0u) | (e1 ? 2u : 0u) | (e2 ? 4u : 0u);
    }
    void setMatID(int id) { flags = (flags & 0xFFFFu) | (static_cast<uint32_t>(id) << 16); }
};
static_assert(sizeof(Face) == 20, "a face is five 32-bit words");

class TriMesh {
public:
    int getNumVerts() const { return static_cast<int>(verts.size()); }
    int getNumFaces() const { return static_cast<int>(faces.size()); }
    std::vector<Point3> verts;
    std::vector<Face> faces;
};

// Moves points one at a time.
class Deformer {
public:
    virtual ~Deformer() = default;
    virtual Point3 Map(int i, Point3 p) = 0;
};

class BaseObject : public ReferenceTarget {
public:
    virtual const char* GetObjectName() { return ""; }
};

class Object : public BaseObject {
public:
    virtual int IsSubClassOf(Class_ID id) { return id == ClassID(); }
    virtual int CanConvertToType(Class_ID id) { return id == ClassID(); }
    // This object when it already is of that class; a new one (to delete) otherwise.
    virtual Object* ConvertToType(TimeValue, Class_ID id) { return id == ClassID() ? this : nullptr; }
    virtual int NumPoints() = 0;
    virtual Point3 GetPoint(int i) = 0;
    virtual void SetPoint(int i, const Point3& p) = 0;
    // Every point i becomes deformer.Map(i, point i).
    virtual void Deform(Deformer* deformer, int useSelection = 0);
    void UpdateValidity(int channelNum, Interval valid);
    Interval ChannelValidity(int channelNum) const { return validity_[channelNum & 1]; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override { return REF_SUCCEED; }

private:
    Interval validity_[2] = {FOREVER, FOREVER};  // topology, geometry
};

class TriObject : public Object {
public:
    TriMesh mesh;
    Class_ID ClassID() override { return triObjectClassID; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    const char* GetObjectName() override { return "Mesh"; }
    int NumPoints() override { return mesh.getNumVerts(); }
    Point3 GetPoint(int i) override { return mesh.verts[static_cast<size_t>(i)]; }
    void SetPoint(int i, const Point3& p) override { mesh.verts[static_cast<size_t>(i)] = p; }
    ReferenceTarget* Clone(RemapDir&) override;
};

// What a node evaluates to: the object at the end of its pipeline.
class ObjectState {
public:
    ObjectState();
    explicit ObjectState(Object* o);
    ObjectState(const ObjectState& other);
    ObjectState& operator=(const ObjectState& other);
    ~ObjectState();
    Object* obj;
};

class ModContext {};

class Modifier : public BaseObject {
public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    virtual Interval LocalValidity(TimeValue t) = 0;
    virtual uint32_t ChannelsUsed() = 0;
    virtual uint32_t ChannelsChanged() = 0;
    virtual Class_ID InputType() = 0;
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
};
