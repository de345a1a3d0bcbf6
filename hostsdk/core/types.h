// Host SDK, core library: the plain values every host call passes (time, validity
// intervals, class identities, messages and results). Depends on nothing.
#pragma once

#include <cstdint>

using TimeValue = int;  // host ticks
constexpr TimeValue TIME_TICKSPERSEC = 4800;
constexpr TimeValue TIME_NegInfinity = INT32_MIN;
constexpr TimeValue TIME_PosInfinity = INT32_MAX;

class Interval {
public:
    Interval() : start_(TIME_NegInfinity + 1), end_(TIME_NegInfinity + 1) {}  // empty
    Interval(TimeValue s, TimeValue e) : start_(s), end_(e) {}
    bool Empty() const { return end_ < start_ || (start_ == TIME_NegInfinity + 1 && end_ == start_); }
    bool InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }
    bool operator==(const Interval& b) const { return start_ == b.start_ && end_ == b.end_; }

private:
    TimeValue start_, end_;
};

extern const Interval FOREVER;
extern const Interval NEVER;  // the empty interval

using SClass_ID = uint32_t;
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID OSM_CLASS_ID = 0x0810;
constexpr SClass_ID SCENE_EXPORT_CLASS_ID = 0x0A20;

class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(uint32_t a, uint32_t b) : a_(a), b_(b) {}
    constexpr uint32_t PartA() const { return a_; }
    constexpr uint32_t PartB() const { return b_; }
    constexpr bool operator==(const Class_ID& o) const { return a_ == o.a_ && b_ == o.b_; }

private:
    uint32_t a_ = 0, b_ = 0;
};

extern const Class_ID triObjectClassID;  // the host's triangle-mesh object
extern const Class_ID defObjectClassID;  // any deformable object

// Object channels as masks (what a modifier uses and changes) and by number (validity).
constexpr uint32_t TOPO_CHANNEL = 1;
constexpr uint32_t GEOM_CHANNEL = 2;
constexpr int GEOM_CHAN_NUM = 1;

using PartID = uintptr_t;
constexpr PartID PART_ALL = ~PartID{0};

enum RefMessage : int {
    REFMSG_CHANGE = 1,
    REFMSG_GET_PARAM_DIM = 2,  // partID points at a GetParamDim record to fill
};

enum RefResult : int { REF_FAIL = 0, REF_SUCCEED = 1, REF_STOP = 3 };

enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

// How a parameter's value is shown; the host's default shows it as it is.
class ParamDimension {
public:
    virtual ~ParamDimension() = default;
};
extern ParamDimension* defaultDim;

struct GetParamDim {
    ParamDimension* dim = nullptr;  // the answer
};
