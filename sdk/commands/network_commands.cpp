// Exports of the network, digital I/O and profile commands.
#include "commands/command_shell.h"
#include "commands/filter_codec.h"
#include "commands/network_codec.h"

using namespace kor3d;
using namespace kor3d::cmd;

namespace {

uint8_t runOp(uint8_t id, const Op& op) {
    return bracketed(id, [&](Device& dev) { return transact(dev, Request(op, addressOf(dev))); });
}

// Reads a port's function and polarity.
uint8_t readPort(uint8_t id, const Command<Fields<uint8_t>>& read, uint8_t port, uint8_t* function,
                 uint8_t* polarity) {
    return bracketed(id, [&](Device& dev) {
        io::PortReply::Values v{};
        const Result r = query(dev, read.encode(addressOf(dev), port), [](View d) { return io::PortReply::read(d); }, &v);
        if (r == Result::Ok) std::tie(*function, *polarity) = v;
        return r;
    });
}

}  // namespace

extern "C" {

uint8_t KOR3D_ConfigEthernet(uint8_t deviceId, const uint8_t* address, const uint8_t* mask, const uint8_t* gateway,
                             uint16_t port) try {
    if (ArgCheck()
            .device(deviceId)
            .notNull(address, msg::kSecondNull)
            .notNull(mask, msg::kThirdNull)
            .notNull(gateway, msg::kFourthNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        const Result r = transact(dev, ethernet::configWrite(addressOf(dev), address, mask, gateway, port));
        // A camera that takes its new address at once may never answer from the old one: a
        // request that left the host counts as done. Only a request that could not be sent fails.
        return r == Result::SocketError ? r : Result::Ok;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_ConfigEthernet");
}

uint8_t KOR3D_SaveTransportConf(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return runOp(deviceId, ethernet::kSave);
} catch (...) {
    return exceptionAtEdge("KOR3D_SaveTransportConf");
}

uint8_t KOR3D_SetComInConf(uint8_t deviceId, uint8_t port, uint8_t function, uint8_t polarity) try {
    if (ArgCheck()
            .device(deviceId)
            .require(io::polarityValid(polarity), msg::kSecondBounds)
            .require(io::inputPortValid(port), msg::kThirdBounds)
            .require(io::inputFunctionValid(function), msg::kFourthBounds)
            .failed())
        return code(Result::Failed);
    return sendCommand(deviceId, io::kInputWrite, port, function, polarity);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetComInConf");
}

uint8_t KOR3D_GetComInConf(uint8_t deviceId, uint8_t port, uint8_t* function, uint8_t* polarity) try {
    if (ArgCheck()
            .device(deviceId)
            .require(io::inputPortValid(port), msg::kSecondBounds)
            .notNull(function, msg::kThirdNull)
            .notNull(polarity, msg::kFourthNull)
            .failed())
        return code(Result::Failed);
    return readPort(deviceId, io::kInputRead, port, function, polarity);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetComInConf");
}

uint8_t KOR3D_SetComOutConf(uint8_t deviceId, uint8_t port, uint8_t function, uint8_t polarity) try {
    if (ArgCheck()
            .device(deviceId)
            .require(io::polarityValid(polarity), msg::kSecondBounds)
            .require(io::outputPortValid(port), msg::kThirdBounds)
            .require(io::outputFunctionValid(function), msg::kFourthBounds)
            .failed())
        return code(Result::Failed);
    return sendCommand(deviceId, io::kOutputWrite, port, function, polarity);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetComOutConf");
}

uint8_t KOR3D_GetComOutConf(uint8_t deviceId, uint8_t port, uint8_t* function, uint8_t* polarity) try {
    if (ArgCheck()
            .device(deviceId)
            .require(io::outputPortValid(port), msg::kSecondBounds)
            .notNull(function, msg::kThirdNull)
            .notNull(polarity, msg::kFourthNull)
            .failed())
        return code(Result::Failed);
    return readPort(deviceId, io::kOutputRead, port, function, polarity);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetComOutConf");
}

uint8_t KOR3D_ProfileSaveToUser(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return runOp(deviceId, profile::kSaveUser);
} catch (...) {
    return exceptionAtEdge("KOR3D_ProfileSaveToUser");
}

uint8_t KOR3D_ProfileSaveToFactory(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return runOp(deviceId, profile::kSaveFactory);
} catch (...) {
    return exceptionAtEdge("KOR3D_ProfileSaveToFactory");
}

uint8_t KOR3D_ProfileClearUser(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return runOp(deviceId, profile::kClearUser);
} catch (...) {
    return exceptionAtEdge("KOR3D_ProfileClearUser");
}

uint8_t KOR3D_ProfileClearFactory(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return runOp(deviceId, profile::kClearFactory);
} catch (...) {
    return exceptionAtEdge("KOR3D_ProfileClearFactory");
}

uint8_t KOR3D_ProfileRestoreFactory(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // Every step always runs; the result is the first that failed, so a restore the camera
        // refused is not reported as done because the final save went through.
        const Result restored = transact(dev, Request(profile::kRestoreFactory, addressOf(dev)));
        sleepMs(profile::kRestorePauseMs);
        const Result smoothed = transact(dev, filter::kSmooth.encodeWrite(addressOf(dev), filter::kFactorySmoothType,
                                                                          filter::kFactorySmoothArgument));
        sleepMs(profile::kRestorePauseMs);
        const Result saved = transact(dev, Request(profile::kSaveUser, addressOf(dev)));
        return firstFailure(restored, firstFailure(smoothed, saved));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_ProfileRestoreFactory");
}

}  // extern "C"
