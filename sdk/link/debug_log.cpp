#include "link/debug_log.h"

#include <cstdio>
#include <exception>
#include <new>
#include <mutex>

namespace kor3d {
namespace {

// Callback and user pointer change together, so they share a lock; the call itself runs
// outside it (callbacks must be reentrant, and may register another callback).
std::mutex g_debugMutex;
KOR3D_DebugCallBack g_debugCallback = nullptr;  // guarded by g_debugMutex
void* g_debugUser = nullptr;                     // guarded by g_debugMutex

}  // namespace

std::string formatDebugLine(const char* format, const DebugArg* args, size_t argCount) {
    std::string line;
    if (format == nullptr) return line;
    size_t next = 0;
    char number[32];
    for (const char* p = format; *p != '\0' && line.size() < kDebugLineMax; ++p) {
        if (*p != '%') {
            line.push_back(*p);
            continue;
        }
        const char conv = *++p;
        if (conv == '\0') break;
        if (conv != 'c' && conv != 'd' && conv != 'x' && conv != 'X' && conv != 's') continue;
        if (next >= argCount) continue;
        const DebugArg& a = args[next++];
        switch (conv) {
        case 'c':
            if (a.kind == DebugArg::Kind::Int) line.push_back(char(a.i));
            break;
        case 'd':
            std::snprintf(number, sizeof number, "%lld", a.kind == DebugArg::Kind::Int ? a.i : 0LL);
            line += number;
            break;
        case 'x':
        case 'X':
            // Both print lower case, as the library always has.
            std::snprintf(number, sizeof number, "%llx",
                          (unsigned long long)(a.kind == DebugArg::Kind::Int ? (unsigned)a.i : 0U));
            line += number;
            break;
        case 's':
            if (a.kind == DebugArg::Kind::Text && a.s != nullptr) line += a.s;
            break;
        }
    }
    if (line.size() > kDebugLineMax) line.resize(kDebugLineMax);
    return line;
}

void setDebugCallback(KOR3D_DebugCallBack callback, void* user) {
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugCallback = callback;
    g_debugUser = user;
}

uint8_t emitDebug(const char* format, const DebugArg* args, size_t argCount) {
    KOR3D_DebugCallBack callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(g_debugMutex);
        callback = g_debugCallback;
        user = g_debugUser;
    }
    if (callback == nullptr) return 2;
    const std::string line = formatDebugLine(format, args, argCount);
    callback(line.c_str(), user);
    return 1;
}

uint8_t exceptionAtEdge(const char* exportName) noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            debugMessage("%s: out of memory\n", exportName);
        } catch (const std::exception& e) {
            debugMessage("%s: %s\n", exportName, e.what());
        } catch (...) {
            debugMessage("%s: unknown exception\n", exportName);
        }
    } catch (...) {
        // Not even the report could be made (no memory for the line): the result still says so.
    }
    return KOR3D_FAILED;
}

}  // namespace kor3d
