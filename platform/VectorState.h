#pragma once
// The processor's wide-vector state. Qt's AVX2 fill of an image (every QImage::fill, so every
// paint of a widget's backing store) returns without VZEROUPPER, and the upper halves of the YMM
// registers stay marked in use on that thread until something clears them. While they are, each
// SSE instruction of the thread (the compiler's copies and moves in our code, SQLite's, the C
// library's) waits on them: a scan of a million rows that takes about 250 ms then takes
// 400-500 ms. The program clears the state after every event it delivers and before its long
// scans of the database.
namespace lq {

// Marks the upper halves of the vector registers clear (VZEROUPPER) on processors with AVX;
// nothing elsewhere. Safe anywhere outside code that keeps 256-bit values in registers, which
// this program's own code never does. Costs about a cycle.
void ClearUpperVectorState();

// Whether this thread's upper vector state is marked in use now (XGETBV with ECX = 1, where the
// processor offers it; false elsewhere). For tests and measurements.
bool UpperVectorStateInUse();

}  // namespace lq
