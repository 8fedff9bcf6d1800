// The global operator new and delete of the unit tests, with the failure
// switch of alloc_failure.h. Both go to malloc and free, so the sanitizers
// still see every block.
#include "unit/alloc_failure.h"

#include <cstdlib>
#include <new>

namespace {

size_t failFrom = 0; // 0: no failures
int refusedCount = 0;

void *allocate(size_t bytes)
{
    if (failFrom != 0 && bytes >= failFrom) {
        refusedCount++;
        return nullptr;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

} // namespace

FailLargeAllocations::FailLargeAllocations(size_t bytes) : previous_(failFrom), refusedBefore_(refusedCount)
{
    failFrom = bytes;
}

FailLargeAllocations::~FailLargeAllocations() { failFrom = previous_; }

int FailLargeAllocations::refused() const { return refusedCount - refusedBefore_; }

void *operator new(size_t bytes)
{
    void *block = allocate(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void *operator new[](size_t bytes)
{
    void *block = allocate(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void *operator new(size_t bytes, const std::nothrow_t &) noexcept { return allocate(bytes); }
void *operator new[](size_t bytes, const std::nothrow_t &) noexcept { return allocate(bytes); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
