// Diagnostic lines of the library, delivered through the caller's debug callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "KOR3D_SDK.h"

namespace kor3d {

// One argument of a debug line: an integer (for %c, %d, %x, %X) or a text (for %s).
struct DebugArg {
    enum class Kind { Int, Text } kind;
    long long i = 0;
    const char* s = nullptr;
    DebugArg(int v) : kind(Kind::Int), i(v) {}
    DebugArg(unsigned v) : kind(Kind::Int), i(v) {}
    DebugArg(long v) : kind(Kind::Int), i(v) {}
    DebugArg(unsigned long v) : kind(Kind::Int), i((long long)v) {}
    DebugArg(long long v) : kind(Kind::Int), i(v) {}
    DebugArg(char v) : kind(Kind::Int), i(v) {}
    DebugArg(const char* v) : kind(Kind::Text), s(v) {}
};

constexpr size_t kDebugLineMax = 255;

// Formats like the camera SDK always has: %c, %d, %x, %X and %s each take the next argument;
// '%' with any other character drops both; the line is cut at 255 characters.
std::string formatDebugLine(const char* format, const DebugArg* args, size_t argCount);

// Registers the library-wide callback (null switches the messages off).
void setDebugCallback(KOR3D_DebugCallBack callback, void* user);

// Formats and delivers one line. Returns 1, or 2 when no callback is registered (nothing is
// formatted then).
uint8_t emitDebug(const char* format, const DebugArg* args, size_t argCount);

inline uint8_t debugMessage(const char* format) { return emitDebug(format, nullptr, 0); }
template <typename... A>
uint8_t debugMessage(const char* format, A... a) {
    static_assert(sizeof...(A) <= 3, "a debug line takes at most three arguments");
    const DebugArg args[] = {DebugArg(a)...};
    return emitDebug(format, args, sizeof...(A));
}

// The C edge's last line of defence: every export ends in `catch (...) { return
// exceptionAtEdge("KOR3D_Name"); }`, so no C++ exception reaches the host program. Called with
// the exception in flight; reports it as one debug line and returns 2 (failure). Never throws.
uint8_t exceptionAtEdge(const char* exportName) noexcept;

}  // namespace kor3d
