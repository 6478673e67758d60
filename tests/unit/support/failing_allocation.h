// Makes an allocation of the given kind fail, as a full memory would, for
// the life of the object; afterwards no allocation is made to fail.
#pragma once

#include "core/allocation_points.h"

namespace kalv::test_support {

class FailingAllocation {
public:
    explicit FailingAllocation(core::AllocationPoint point, int successes = 0) {
        core::fail_allocation_at(point, successes);
    }
    ~FailingAllocation() { core::clear_allocation_failures(); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace kalv::test_support
