// The program's heap: an 8,000-byte arena taken from the bottom, with mark and release.
// Running out is run-time error 203.
#include "machine/core.h"

namespace {

constexpr std::uint16_t kGranule = 8;  // blocks start on 8-byte boundaries
constexpr std::uint16_t kHeapOverflow = 203;

}  // namespace

HeapMarker HeapMark() { return TheMachine().heapTop; }

void* HeapAlloc(std::uint16_t size) {
    Machine& m = TheMachine();
    const std::uint32_t rounded = (static_cast<std::uint32_t>(size) + kGranule - 1) / kGranule * kGranule;
    if (m.heapTop + rounded > kHeapSize) RunError(kHeapOverflow);
    void* block = m.heap.data() + m.heapTop;
    m.heapTop = static_cast<std::uint16_t>(m.heapTop + rounded);
    return block;
}

void HeapRelease(HeapMarker mark) {
    Machine& m = TheMachine();
    if (mark < m.heapTop) m.heapTop = mark;
}
