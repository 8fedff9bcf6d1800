// Allocation failure on demand: while a FailLargeAllocations object lives,
// every operator new of at least the given size throws std::bad_alloc, as it
// would when memory runs out. The unit tests replace the global operator new
// for this; outside such a scope it allocates as usual.
#pragma once

#include <cstddef>

class FailLargeAllocations {
public:
    explicit FailLargeAllocations(size_t bytes);
    ~FailLargeAllocations();
    FailLargeAllocations(const FailLargeAllocations &) = delete;
    FailLargeAllocations &operator=(const FailLargeAllocations &) = delete;

    // Requests refused so far in this scope.
    int refused() const;

private:
    size_t previous_;
    int refusedBefore_;
};
