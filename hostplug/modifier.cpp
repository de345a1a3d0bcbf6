// Parlimod: the modifier's evaluation (host time to scene time, the core's evaluation,
// the points replaced), its chunks in the host's scene file, its class descriptor and
// the four entry points. Depends on the host SDK and the core (mesh/, anim/).
#include "hostplug/modifier.h"

#include <cstring>

#include "anim/scene.h"
#include "hostplug/panel.h"
#include "hostplug/performance_set.h"
#include "hostplug/plugin_state.h"
#include "hostplug/resources.h"
#include "hostsdk/util/assert1.h"

// Replaces the points of a host object with the shape the linked core computes for the current
// time. ModifyObject turns host time into scene time, runs the core's evaluation on its global
// state and lets a deformer copy the working shape into the object. The paths, loaded flag and
// scene rate live in g_plug, which all modifier instances share; an instance itself holds just the
// parameter block with the frame offset. Save and Load carry the paths in chunks, and an
// evaluation that finds nothing loaded tries those paths first.
PlugState g_plug;
PanelState g_panel;

namespace {

// Position 0 is the index that both GetValue in ModifyObject and the panel's spinner description
// use, so the three must agree.
ParamBlockDesc kOffsetParam[] = {{TYPE_INT, nullptr, 1}};

// The working shape in the file's axis order; points beyond the model stay where the
// host has them (the model has nothing to say about them).
class WorkingShapeDeformer final : public Deformer {
public:
    // The y and z axes swap on the way out: a working vertex (1, 2, 3) reaches the host as (1, 3,
    // 2). With 100 model vertices, index 100 gives p back unchanged.
    Point3 Map(int i, Point3 p) override {
        Vec3 v;
        return working_vertex_in_file_order(i, &v) ? Point3{v.x, v.y, v.z} : p;
    }
};

// A result of 0 leaves the flag and the rate alone, so evaluations keep coming back here until the
// files can be read.
void load_paths_into_core() {
    const int vertices = load_performance_set(g_plug.scenePath, g_plug.modelPath, g_plug.posePath);
    if (vertices > 0) {
        g_plug.loaded = 1;
        g_plug.sceneRate = g_scene.frameRate;
    }
}

// The chunk is closed even when the write fails, and a short write counts as an error although the
// call itself answered IO_OK.
IOResult write_chunk(ISave* isave, unsigned short id, const void* bytes, unsigned long size) {
    isave->BeginChunk(id);
    unsigned long written = 0;
    const IOResult r = isave->Write(bytes, size, &written);
    isave->EndChunk();
    return r == IO_OK && written == size ? IO_OK : IO_ERROR;
}

}  // namespace

ParlimodModifier::ParlimodModifier() {
    IParamBlock* block = CreateParameterBlock(kOffsetParam, 1, 1);
    if (!block) assert1(__LINE__, __FILE__);
    // The block reaches pblock through SetReference, not by assignment here, so the host's
    // reference bookkeeping and the field stay in step.
    MakeRefByID(FOREVER, 0, block);
}

void ParlimodModifier::GetClassName(CStr& s) { s = load_string(3); }

const char* ParlimodModifier::GetObjectName() {
    const char* name = load_string(3);
    return name ? name : "";
}

CStr ParlimodModifier::SubAnimName(int i) { return i == 0 ? CStr(load_string(4)) : CStr(); }

void ParlimodModifier::SetReference(int i, RefTargetHandle target) {
    if (i == 0) pblock = static_cast<IParamBlock*>(target);
}

RefResult ParlimodModifier::NotifyRefChanged(Interval, RefTargetHandle, PartID& partID, RefMessage message) {
    if (message == REFMSG_CHANGE) {
        // The panel is redrawn only when it shows this modifier's block; another instance may be
        // the one being edited.
        if (g_panel.map && pblock && g_panel.map->GetParamBlock() == pblock) g_panel.map->Invalidate();
    } else if (message == REFMSG_GET_PARAM_DIM) {
        if (auto* query = reinterpret_cast<GetParamDim*>(partID)) query->dim = defaultDim;
        return REF_STOP;
    }
    return REF_SUCCEED;
}

ReferenceTarget* ParlimodModifier::Clone(RemapDir& remap) {
    ParlimodModifier* copy = new ParlimodModifier;
    // The constructor has already given the copy a default block; replacing reference 0 swaps in
    // the cloned one with the source's offset.
    if (pblock) copy->ReplaceReference(0, static_cast<RefTargetHandle>(pblock->Clone(remap)), 1);
    return copy;
}

void ParlimodModifier::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
    if (!os || !os->obj) {
        assert1(__LINE__, __FILE__);
        return;
    }
    Object* obj = os->obj;
    if (!obj->IsSubClassOf(triObjectClassID)) assert1(__LINE__, __FILE__);

    int offset = 0;
    Interval valid = FOREVER;
    if (pblock) pblock->GetValue(0, t, offset, valid);
    g_plug.frameOffset = offset;

    if (!g_plug.loaded) load_paths_into_core();

    const int hostRate = GetFrameRate();
    // Whole seconds and the remaining ticks are converted separately: 1.5 seconds at 30 frames per
    // second gives 30 + 15 = 45.
    const float f = host_frame(t, hostRate, GetTicksPerFrame());
    if (g_plug.loaded) {
        // The offset counts scene frames, as it is subtracted after the rate conversion: host
        // frame 60 at 30 per second, scene rate 25 and offset 10 give 60 / 30 x 25 - 10 = 40.
        evaluate_at_time(scene_time(f, hostRate, g_plug.sceneRate, offset, g_scene.rangeStart, g_scene.rangeEnd));
        WorkingShapeDeformer deformer;
        obj->Deform(&deformer, 0);
    }
    // The points hold for this instant alone, so the host must evaluate again at another time.
    obj->UpdateValidity(GEOM_CHAN_NUM, Interval(t, t));
    show_evaluation_status(pblock, obj->NumPoints(), f, offset);
}

IOResult ParlimodModifier::Save(ISave* isave) {
    const int32_t length = kPathBytes;
    const struct {
        unsigned short lengthId, pathId;
        const char* path;
    } chunks[] = {
        {kSceneLengthChunk, kScenePathChunk, g_plug.scenePath},
        {kModelLengthChunk, kModelPathChunk, g_plug.modelPath},
        {kPoseLengthChunk, kPosePathChunk, g_plug.posePath},
    };
    // Each length goes out before its path because Load needs it to know how much to read. The
    // whole fixed-size buffer is written, not just the text.
    for (const auto& c : chunks) {
        if (write_chunk(isave, c.lengthId, &length, sizeof length) != IO_OK) return IO_ERROR;
        if (write_chunk(isave, c.pathId, c.path, kPathBytes) != IO_OK) return IO_ERROR;
    }
    return IO_OK;
}

IOResult ParlimodModifier::Load(ILoad* iload) {
    char* paths[3] = {g_plug.scenePath, g_plug.modelPath, g_plug.posePath};
    for (char* p : paths) std::memset(p, 0, kPathBytes);
    // A path chunk without its length chunk before it reads as empty.
    int32_t lengths[3] = {0, 0, 0};
    IOResult opened;
    while ((opened = iload->OpenChunk()) == IO_OK) {
        const unsigned short id = iload->CurChunkID();
        unsigned long got = 0;
        IOResult r = IO_OK;
        if (id >= kSceneLengthChunk && id <= kPoseLengthChunk) {
            // The ids are consecutive, so subtracting the first gives the slot: 1001 - 1000 = 1 is
            // the model's length, and 1004 - 1003 = 1 below is its path.
            int32_t& length = lengths[id - kSceneLengthChunk];
            r = iload->Read(&length, sizeof length, &got);
            // Hostile lengths read no more than the buffer holds.
            if (length < 0) length = 0;
            if (length > kPathBytes) length = kPathBytes;
        } else if (id >= kScenePathChunk && id <= kPosePathChunk) {
            const int k = id - kScenePathChunk;
            if (lengths[k] > 0) r = iload->Read(paths[k], static_cast<unsigned long>(lengths[k]), &got);
            // The buffer is used as a C text: a path that fills it is cut to keep its end.
            paths[k][kPathBytes - 1] = '\0';
        }
        iload->CloseChunk();
        if (r != IO_OK) return IO_ERROR;
    }
    // Any answer but IO_OK ends the loop; only IO_ERROR makes the load fail, the others being the
    // normal end of the chunks.
    if (opened == IO_ERROR) return IO_ERROR;

    const int vertices = load_performance_set(g_plug.scenePath, g_plug.modelPath, g_plug.posePath);
    // Missing files are no load error: the flag stays 0, the host's scene still opens, and
    // ModifyObject tries the stored paths again.
    g_plug.loaded = vertices != 0;
    g_plug.sceneRate = g_scene.frameRate;
    if (g_plug.loaded) evaluate_at_time(1.0f);
    return IO_OK;
}

// ---- class descriptor and entry points

namespace {

class ParlimodClassDesc final : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void* Create(int) override { return new ParlimodModifier; }
    int BeginCreate() override { return 0; }
    int EndCreate() override { return 0; }
    const char* ClassName() override { return load_string(3); }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return kParlimodClassID; }
    const char* Category() override { return load_string(2); }
    int OkToCreate() override { return 1; }
    int HasClassParams() override { return 0; }
    void EditClassParams() override {}
    void ResetClassParams() override {}
};

ParlimodClassDesc g_classDesc;  // lives as long as the library

}  // namespace

ClassDesc* parlimod_class_desc() { return &g_classDesc; }

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT const char* LibDescription() { return load_string(1); }
PLUGIN_EXPORT int LibNumberClasses() { return 1; }
PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? &g_classDesc : nullptr; }
PLUGIN_EXPORT unsigned long LibVersion() { return kLibVersion; }
