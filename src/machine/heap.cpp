// The program's heap: an 8,000-byte arena taken from the bottom, with mark and release.
// Running out is run-time error 203.
#include <array>

#include "machine/core.h"
#include "machine/heap.h"

namespace {

constexpr std::uint16_t kGranule = 8;  // blocks start on 8-byte boundaries
constexpr std::uint16_t kHeapOverflow = 203;

alignas(16) std::array<std::uint8_t, kHeapSize> heap{};
std::uint16_t heapTop = 0;

}  // namespace

void ResetHeap() {
    heap.fill(0);
    heapTop = 0;
}

HeapMarker HeapMark() { return heapTop; }

void* HeapAlloc(std::uint16_t size) {
    const std::uint32_t rounded = (static_cast<std::uint32_t>(size) + kGranule - 1) / kGranule * kGranule;
    if (heapTop + rounded > kHeapSize) RunError(kHeapOverflow);
    void* block = heap.data() + heapTop;
    heapTop = static_cast<std::uint16_t>(heapTop + rounded);
    return block;
}

void HeapRelease(HeapMarker mark) {
    if (mark < heapTop) heapTop = mark;
}
