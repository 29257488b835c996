/*
 * Runs one encoded request through the exchange its op names. Send-only requests are framed into a
 * stack packet and sent with no reply, while short and long exchanges fill a reply payload. The
 * static asserts hold the codecs' buffer sizes equal to the exchange's.
 */
#include "commands/command_shell.h"

namespace kor3d::cmd {

static_assert(kShortReplyBuffer == kShortReplyCapacity && kLongReplyBuffer == kLongReplyCapacity,
              "the codecs and the exchange agree on the reply buffers");
static_assert(sizeof(ReplyPayload::bytes) == kMaxReplyPayload, "a reply payload fits the long buffer");

Result transact(Device& dev, const Request& request, ReplyPayload* reply) {
    if (!request.valid()) return Result::Failed;
    const Op& op = request.op();
    if (op.exchange == Exchange::SendOnly) {
        uint8_t packet[kMaxCommandPayload + kCommandOverhead];
        const size_t n = buildCommandPacket(op.code, request.data(), request.size(), packet, sizeof packet);
        // A zero length means the packet could not be built, so the request fails without anything
        // being sent.
        if (n == 0) return Result::Failed;
        return sendOnly(dev, packet, n);
    }
    ReplyPayload scratch;
    // Short and long exchanges always need somewhere to put the payload, so callers that want no
    // reply get a discarded scratch buffer.
    ReplyPayload* out = reply != nullptr ? reply : &scratch;
    // Only long exchanges use the op's own timeout.
    if (op.exchange == Exchange::Long)
        return longTransaction(dev, op.code, request.data(), request.size(), out, op.timeoutMs);
    return shortTransaction(dev, op.code, request.data(), request.size(), out);
}

}  // namespace kor3d::cmd
