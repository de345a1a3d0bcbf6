// Host SDK, core library: animatables, the references between them, dependents'
// notification and the chunked scene-file streams. Depends on types.h and CStr.
#pragma once

#include <vector>

#include "hostsdk/core/types.h"
#include "hostsdk/util/cstr.h"

class Interface;
class ReferenceTarget;
using RefTargetHandle = ReferenceTarget*;

class RemapDir {};

// Writing a host scene file: chunks may nest; Write answers IO_ERROR when the bytes
// did not all reach the stream.
class ISave {
public:
    virtual ~ISave() = default;
    virtual void BeginChunk(unsigned short id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, unsigned long bytes, unsigned long* written) = 0;
};

// Reading one: OpenChunk answers IO_OK with the next chunk of the current level,
// IO_END when the level has no more, IO_ERROR for a damaged header. Read answers
// IO_ERROR when the open chunk holds fewer bytes than asked (the ones there are read).
class ILoad {
public:
    virtual ~ILoad() = default;
    virtual IOResult OpenChunk() = 0;
    virtual unsigned short CurChunkID() = 0;
    virtual IOResult Read(void* buf, unsigned long bytes, unsigned long* read) = 0;
    virtual IOResult CloseChunk() = 0;
};

class Animatable {
public:
    virtual ~Animatable() = default;
    virtual void DeleteThis() { delete this; }
    virtual Class_ID ClassID() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual void GetClassName(CStr& s) { s = ""; }
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual CStr SubAnimName(int) { return CStr(); }
    virtual void BeginEditParams(Interface*, unsigned, Animatable*) {}
    virtual void EndEditParams(Interface*, unsigned, Animatable*) {}
};

class ReferenceMaker : public Animatable {
public:
    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int) { return nullptr; }
    virtual void SetReference(int, RefTargetHandle) {}
    virtual RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID& partID,
                                       RefMessage message) = 0;
    virtual IOResult Save(ISave*) { return IO_OK; }
    virtual IOResult Load(ILoad*) { return IO_OK; }

    // Reference `index` becomes `target`, and this maker one of its dependents.
    RefResult MakeRefByID(Interval validity, int index, RefTargetHandle target);
    // As MakeRefByID, dropping the old target; with deleteOld it is deleted once no
    // one depends on it any more.
    RefResult ReplaceReference(int index, RefTargetHandle target, int deleteOld = 1);
    // Drops every reference, deleting targets left without dependents.
    void DeleteAllRefsFromMe();
    // How the host deletes a maker: its references first, then the maker.
    void DeleteMe();
};

class ReferenceTarget : public ReferenceMaker {
public:
    ~ReferenceTarget() override;
    virtual ReferenceTarget* Clone(RemapDir& remap) = 0;
    // Sends `message` to every dependent.
    RefResult NotifyDependents(Interval changeInt, PartID partID, RefMessage message);
    void AddDependent(ReferenceMaker* maker);
    void RemoveDependent(ReferenceMaker* maker);
    int DependentCount() const { return static_cast<int>(dependents_.size()); }

private:
    std::vector<ReferenceMaker*> dependents_;
};
