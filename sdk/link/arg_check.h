// Argument checks of the exported functions and the fixed lines they send to the debug callback.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "link/debug_log.h"
#include "link/device.h"

namespace kor3d {

// The ordinals are the camera SDK's own and do not always match the argument's position.
namespace msg {
inline constexpr const char* kIdAllowable = "The first parameter exceeds the maximum allowable value!\n";
inline constexpr const char* kIdLimit = "The first parameter exceeds the maximum limit!\n";
inline constexpr const char* kFirstNull = "The first parameter is not allowed to be NULL!\n";
inline constexpr const char* kFirstSetNull = "The first parameter is not allowed to be set to NULL!\n";
inline constexpr const char* kSecondNull = "The second parameter is not allowed to be NULL!\n";
inline constexpr const char* kThirdNull = "The third parameter is not allowed to be NULL!\n";
inline constexpr const char* kThreeNull = "The three parameter is not allowed to be NULL!\n";
inline constexpr const char* kFourthNull = "The fourth parameter is not allowed to be NULL!\n";
inline constexpr const char* kFifthNull = "The fifth parameter is not allowed to be NULL!\n";
inline constexpr const char* kSecondBounds = "The second parameter is out of bounds!\n";
inline constexpr const char* kThirdBounds = "The third parameter is out of bounds!\n";
inline constexpr const char* kFourthBounds = "The fourth parameter is out of bounds!\n";
inline constexpr const char* kSecondLimit = "The second parameter exceeds the maximum limit!\n";
}  // namespace msg

// Checks made in argument order: the first one that fails sends its line and the rest are
// skipped, so a caller sees exactly one message.
class ArgCheck {
public:
    ArgCheck& require(bool ok, const char* message) {
        if (!failed_ && !ok) {
            failed_ = true;
            debugMessage(message);
        }
        return *this;
    }
    ArgCheck& device(uint8_t id, const char* message = msg::kIdAllowable) {
        return require(id < kMaxDevices, message);
    }
    ArgCheck& notNull(const void* p, const char* message) { return require(p != nullptr, message); }
    // Null checks of consecutive pointer arguments, the first at argument position `first` (2..5).
    ArgCheck& notNullFrom(int first, std::initializer_list<const void*> pointers) {
        static constexpr const char* kByPosition[] = {nullptr, nullptr, msg::kSecondNull, msg::kThirdNull,
                                                      msg::kFourthNull, msg::kFifthNull};
        int position = first;
        for (const void* p : pointers) notNull(p, kByPosition[position++]);
        return *this;
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

}  // namespace kor3d
