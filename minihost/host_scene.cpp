// minihost: evaluating nodes (a fresh copy of the base object through the modifier)
// and the notifications that mark them for evaluation. Depends on the host SDK.
#include "minihost/host_scene.h"

#include "minihost/host_state.h"

ReferenceTarget* PointCloudObject::Clone(RemapDir&) {
    auto* copy = new PointCloudObject;
    copy->points = points;
    return copy;
}

HostNode::~HostNode() { DeleteAllRefsFromMe(); }

INode* HostNode::GetChildNode(int i) {
    return i >= 0 && i < NumberOfChildren() ? children[static_cast<size_t>(i)].get() : nullptr;
}

// Slot 0 holds the modifier and other indexes are ignored. The cast is unchecked, so the target
// must be a Modifier or null.
void HostNode::SetReference(int i, RefTargetHandle target) {
    if (i == 0) modifier = static_cast<Modifier*>(target);
}

// Only marks the node; the next EvalWorldState does the work, so several changes in a row cost one
// evaluation.
RefResult HostNode::NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) {
    if (message == REFMSG_CHANGE) changed = true;
    return REF_SUCCEED;
}

void HostNode::apply_modifier(Modifier* m) {
    if (modifier)
        ReplaceReference(0, m, 1);
    else
        MakeRefByID(FOREVER, 0, m);
    changed = true;
}

ObjectState HostNode::EvalWorldState(TimeValue t) {
    if (!base) return ObjectState();
    if (!modifier) return ObjectState(base.get());
    // The last result stands while both the modifier and the geometry it wrote say
    // they hold at t.
    const bool current = result_ && !changed && resultTime_ == t && modifier->LocalValidity(t).InInterval(t) &&
                         result_->ChannelValidity(GEOM_CHAN_NUM).InInterval(t);
    if (!current) {
        RemapDir remap;
        result_.reset(static_cast<Object*>(base->Clone(remap)));
        ObjectState os(result_.get());
        ModContext mc;
        changed = false;
        resultTime_ = t;
        ++evaluations;
        modifier->ModifyObject(t, mc, &os, this);
    }
    return ObjectState(result_.get());
}

TimeValue HostInterface::GetTime() { return g_host.clock.now; }
