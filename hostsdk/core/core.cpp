// Host SDK, core library: the SDK's own classes (references, objects, parameter
// blocks, resources) and the calls it forwards to the host program's services.
// Depends on the geometry and utility libraries.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hostsdk/core/host_services.h"
#include "hostsdk/core/scene.h"
#include "hostsdk/sdk_state.h"

// Backs the SDK's calls with shared code that plug-ins link against. Clock, panel and window calls
// go through one host record, with a fallback for each when the record or its entry is unset,
// while string and dialog lookups read the module's own tables. References are kept in two
// directions: the maker holds the target in a slot, and the target lists the maker as a dependent.
// That list decides who hears of a change and when a target may be deleted. Parameter blocks use
// the same path, so setting a value reaches whatever depends on the block.
const Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
const Interval NEVER;
const Class_ID triObjectClassID(9, 0);
const Class_ID defObjectClassID(0x0E01, 0);

namespace {
ParamDimension g_identityDim;
}  // namespace
ParamDimension* defaultDim = &g_identityDim;
// Constant-initialised, so code that runs while a library is still loading finds null here and
// gets the fallbacks.
const HostServices* g_hostServices = nullptr;

void SetHostServices(const HostServices* services) { g_hostServices = services; }

// ---- clock and window services

int GetTicksPerFrame() {
    // The record and its entry are tested separately, so a partly filled record works. The
    // fallback matches the other defaults: 4800 ticks per second / 30 frames = 160.
    return g_hostServices && g_hostServices->ticks_per_frame ? g_hostServices->ticks_per_frame() : 160;
}

int GetFrameRate() { return g_hostServices && g_hostServices->frame_rate ? g_hostServices->frame_rate() : 30; }

IParamMap* CreateCPParamMap(ParamUIDesc* desc, int count, IParamBlock* block, Interface* ip, HINSTANCE module,
                            int dialogId, const char* title, unsigned flags) {
    if (!g_hostServices || !g_hostServices->create_param_map) return nullptr;
    return g_hostServices->create_param_map(desc, count, block, ip, module, dialogId, title, flags);
}

void DestroyCPParamMap(IParamMap* map) {
    if (map && g_hostServices && g_hostServices->destroy_param_map) g_hostServices->destroy_param_map(map);
}

void SetDlgItemText(HWND window, int id, const char* text) {
    if (window && g_hostServices && g_hostServices->set_dlg_item_text)
        g_hostServices->set_dlg_item_text(window, id, text);
}

int GetOpenFileName(OpenFileName* request) {
    // Without a host dialog the answer is 0, which callers read as a cancelled choice.
    if (!request || !g_hostServices || !g_hostServices->get_open_file_name) return 0;
    return g_hostServices->get_open_file_name(request);
}

void InitCommonControls() {
    if (g_hostServices && g_hostServices->init_common_controls) g_hostServices->init_common_controls();
}

void InitCustomControls(HINSTANCE module) {
    if (g_hostServices && g_hostServices->init_custom_controls) g_hostServices->init_custom_controls(module);
}

int LoadStringA(HINSTANCE module, unsigned id, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    // Cleared before the lookup, so a failed one leaves an empty string rather than old text.
    buf[0] = '\0';
    if (!module) return 0;
    for (int i = 0; i < module->stringCount; ++i) {
        if (module->strings[i].id != static_cast<int>(id)) continue;
        // One byte is kept for the NUL: with size 4, "Parlimod" is stored as "Par" and the answer
        // is 3.
        const size_t n = std::min(std::strlen(module->strings[i].text), static_cast<size_t>(size - 1));
        std::memcpy(buf, module->strings[i].text, n);
        buf[n] = '\0';
        return static_cast<int>(n);
    }
    return 0;
}

const DialogResource* FindDialogResource(HINSTANCE module, int id) {
    if (!module) return nullptr;
    for (int i = 0; i < module->dialogCount; ++i)
        if (module->dialogs[i].id == id) return &module->dialogs[i];
    return nullptr;
}

// ---- references

RefResult ReferenceMaker::MakeRefByID(Interval, int index, RefTargetHandle target) {
    if (index < 0 || index >= NumRefs()) return REF_FAIL;
    SetReference(index, target);
    if (target) target->AddDependent(this);
    return REF_SUCCEED;
}

RefResult ReferenceMaker::ReplaceReference(int index, RefTargetHandle target, int deleteOld) {
    if (index < 0 || index >= NumRefs()) return REF_FAIL;
    RefTargetHandle old = GetReference(index);
    // Setting the same target again must not touch its dependents or send it towards deletion.
    if (old == target) return REF_SUCCEED;
    SetReference(index, target);
    if (target) target->AddDependent(this);
    if (old) {
        // The count is read only after this maker is off the list; otherwise it could not reach 0
        // here and the old target would never be deleted.
        old->RemoveDependent(this);
        if (deleteOld && old->DependentCount() == 0) old->DeleteMe();
    }
    return REF_SUCCEED;
}

void ReferenceMaker::DeleteAllRefsFromMe() {
    for (int i = 0; i < NumRefs(); ++i) {
        RefTargetHandle old = GetReference(i);
        if (!old) continue;
        // The slot is emptied before the target can be deleted, so this maker never holds a
        // pointer to a deleted object.
        SetReference(i, nullptr);
        old->RemoveDependent(this);
        if (old->DependentCount() == 0) old->DeleteMe();
    }
}

void ReferenceMaker::DeleteMe() {
    // Must come before DeleteThis, which by default frees this object; the slots are reached
    // through its virtual methods.
    DeleteAllRefsFromMe();
    DeleteThis();
}

ReferenceTarget::~ReferenceTarget() = default;

RefResult ReferenceTarget::NotifyDependents(Interval changeInt, PartID partID, RefMessage message) {
    // A dependent may drop its reference while it is told; tell a snapshot.
    const std::vector<ReferenceMaker*> told = dependents_;
    for (ReferenceMaker* d : told) {
        // Each dependent gets a fresh copy, since it may alter the part by reference. An altered
        // part travels on up that branch only.
        PartID part = partID;
        const RefResult r = d->NotifyRefChanged(changeInt, this, part, message);
        // A change travels on up to whatever depends on the dependent (a block's change
        // reaches the node through its modifier), unless the dependent stops it.
        if (message == REFMSG_CHANGE && r == REF_SUCCEED)
            if (auto* target = dynamic_cast<ReferenceTarget*>(d)) target->NotifyDependents(changeInt, part, message);
    }
    return REF_SUCCEED;
}

// Duplicates are kept on purpose of the count: a maker holding one target in two slots is listed
// twice, and RemoveDependent takes off one entry per slot dropped.
void ReferenceTarget::AddDependent(ReferenceMaker* maker) { dependents_.push_back(maker); }

void ReferenceTarget::RemoveDependent(ReferenceMaker* maker) {
    auto it = std::find(dependents_.begin(), dependents_.end(), maker);
    if (it != dependents_.end()) dependents_.erase(it);
}

// ---- objects

void Object::Deform(Deformer* deformer, int) {
    const int n = NumPoints();
    for (int i = 0; i < n; ++i) SetPoint(i, deformer->Map(i, GetPoint(i)));
}

// Channel 0 is topology and 1 geometry; the mask keeps the index inside the two-entry array, so 2
// would land on 0.
void Object::UpdateValidity(int channelNum, Interval valid) { validity_[channelNum & 1] = valid; }

ReferenceTarget* TriObject::Clone(RemapDir&) {
    TriObject* copy = new TriObject;
    // Vertices and faces are copied by value. Dependents and channel validity are not carried
    // over.
    copy->mesh = mesh;
    return copy;
}

ObjectState::ObjectState() : obj(nullptr) {}
// The pointer is borrowed: copies of a state share the object, and destroying a state does not
// delete it.
ObjectState::ObjectState(Object* o) : obj(o) {}
ObjectState::ObjectState(const ObjectState& other) = default;
ObjectState& ObjectState::operator=(const ObjectState& other) = default;
ObjectState::~ObjectState() = default;

// ---- parameter blocks

namespace {

class ParamBlock final : public IParamBlock {
public:
    // values_ is sized from desc_, so desc_ must stay declared first; members are initialised in
    // declaration order.
    explicit ParamBlock(std::vector<ParamBlockDesc> desc) : desc_(std::move(desc)), values_(desc_.size(), 0) {}
    Class_ID ClassID() override { return Class_ID(0x0B01, 0); }
    SClass_ID SuperClassID() override { return 0x0082; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override { return REF_SUCCEED; }
    int GetValue(int i, TimeValue, int& v, Interval&) override {
        // A bad index leaves v untouched. The validity interval is not written in either case.
        if (!valid(i)) return 0;
        v = values_[i];
        return 1;
    }
    int SetValue(int i, TimeValue, int v) override { return set(i, v); }
    ReferenceTarget* Clone(RemapDir&) override {
        ParamBlock* copy = new ParamBlock(desc_);
        copy->values_ = values_;
        return copy;
    }

private:
    bool valid(int i) const { return i >= 0 && i < static_cast<int>(desc_.size()); }
    int set(int i, int v) {
        if (!valid(i)) return 0;
        values_[i] = v;
        // Sent after the value is stored, so a dependent that reads the block while being told
        // sees the new one. It is sent even when the value did not change.
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        return 1;
    }
    std::vector<ParamBlockDesc> desc_;
    std::vector<int> values_;  // one value per parameter, constant over time
};

}  // namespace

IParamBlock* CreateParameterBlock(const ParamBlockDesc* desc, int count, int version) {
    if (!desc || count <= 0 || version < 1) return nullptr;
    // The descriptions are copied, so the caller's array need not outlive the call. Every value
    // starts at 0.
    return new ParamBlock(std::vector<ParamBlockDesc>(desc, desc + count));
}

ParamUIDesc::ParamUIDesc(int index_, EditSpinnerType, int idEdit_, int idSpin_, float lowLimit_, float highLimit_,
                         float, ParamDimension*)
    : index(index_), idEdit(idEdit_), idSpin(idSpin_), lowLimit(lowLimit_), highLimit(highLimit_) {}
