// The program's 8,000-byte heap with mark and release. Running out is run-time error 203.
#pragma once

#include <cstdint>

constexpr std::uint16_t kHeapSize = 8000;

using HeapMarker = std::uint16_t;  // the heap position

HeapMarker HeapMark();
void* HeapAlloc(std::uint16_t size);
void HeapRelease(HeapMarker mark);
