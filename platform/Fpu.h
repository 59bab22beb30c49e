#pragma once

namespace platform {

// Floating-point control word the browser-hosting windows set: all exceptions masked,
// 64-bit mantissa, round to nearest.
constexpr unsigned short BrowserFpuControlWord = 0x133F;

// Clears pending floating-point exceptions, loads `word` into the calling thread's control word
// and records it as the process's default word; a no-op where there is no such word.
void setFpuControlWord(unsigned short word);

} // namespace platform
