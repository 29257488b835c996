#include "PlyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kor910::ply {
namespace {

constexpr uint8_t kHead[2] = {0xF5, 0x5F};
constexpr uint8_t kTail[2] = {0x5F, 0xF5};
constexpr unsigned long kWaitMs = 1;  // the writer's poll interval while it waits for bytes

void putBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Held inside 32 bits first (a value that is no number ends at the upper limit); the conversion
// then truncates toward zero. Written without branches for the per-point loop.
inline int32_t millimetres(double metres) {
    const double mm = std::max(-2147483648.0, std::min(2147483647.0, metres * 1000.0));
    return int32_t(mm);
}

// v in big-endian byte order, as a word to store with memcpy.
uint32_t bigEndian(uint32_t v) {
    uint8_t b[4];
    putBigEndian32(b, v);
    uint32_t out;
    std::memcpy(&out, b, 4);
    return out;
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Splits at "/" the way the recording paths are built: every piece, empty ones included.
std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return out;
        start = slash + 1;
    }
}

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return (std::fclose(f) == 0) && wrote;
}

}  // namespace

int32_t toMillimetres(double metres) { return millimetres(metres); }

void encodePacket(const KOR3D_Point3D* points, uint32_t n, bool negateX, bool negateY, std::vector<uint8_t>& out) {
    if (points == nullptr) n = 0;
    const uint32_t length = 12 * n + 2;
    out.resize(size_t(length) + 6);
    uint8_t* p = out.data();
    p[0] = kHead[0];
    p[1] = kHead[1];
    putBigEndian32(p + 2, length);
    uint8_t* c = p + 6;
    const double sx = negateX ? -1.0 : 1.0;
    const double sy = negateY ? -1.0 : 1.0;
    // One 4-byte store per coordinate, straight into the packet.
    auto put = [](uint8_t* at, double metres) {
        const uint32_t v = bigEndian(uint32_t(millimetres(metres)));
        std::memcpy(at, &v, 4);
    };
    for (uint32_t i = 0; i < n; ++i, c += 12) {
        put(c, points[i].x * sx);
        put(c + 4, points[i].y * sy);
        put(c + 8, points[i].z);
    }
    c[0] = kTail[0];
    c[1] = kTail[1];
}

void PlyRecorder::start(uint32_t target) {
    target_ = target;
    collected_ = 0;
    storing_ = true;
}

void PlyRecorder::finished() {
    storing_ = false;
    collected_ = 0;
}

bool PlyRecorder::frameShown(const KOR3D_Point3D* points, uint32_t n, bool negateX, bool negateY,
                             FrameQueue<uint8_t>& queue) {
    if (!storing_ || collected_ >= target_) return false;
    encodePacket(points, n, negateX, negateY, packet_);
    if (!queue.push(packet_.data(), packet_.size())) return false;
    ++collected_;
    return true;
}

uint32_t clampTarget(int64_t typed) {
    if (typed <= 0) return 1;
    return uint32_t(std::min<int64_t>(typed, kMaxFrames));
}

uint64_t memoryBudget(uint64_t availableBytes) { return uint64_t(double(availableBytes) * 0.7); }

uint64_t memoryFrames(uint64_t budget) { return (budget / 4) / kMemoryFrameDivisor; }

uint64_t diskUnits(uint64_t freeBytes) { return uint64_t(double(freeBytes / kDiskUnit) * 0.9); }

std::string storagePath(const std::string& chosen, const std::string& serialText) {
    std::vector<std::string> parts = pieces(chosen);
    const std::string serial = serialText.size() > 7 ? serialText.substr(7) : std::string();
    parts.back() = serial + "+" + parts.back();
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "/") + parts[i];
    return out;
}

std::string plyFolder(const std::string& storage) {
    const std::vector<std::string> parts = pieces(storage);
    std::string folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) folder += parts[i] + "/";
    return folder + "PointCloud";
}

std::string plyFilePath(const std::string& storage, uint32_t index) {
    const std::string name = pieces(storage).back();
    const std::string stem = name.substr(0, name.find('.'));
    return plyFolder(storage) + "/" + stem + "_" + std::to_string(index) + ".ply";
}

char* formatMillimetres(int32_t m, char* out) {
    int64_t a = m;
    if (a < 0) {
        *out++ = '-';
        a = -a;
    }
    // Whole metres, most significant digit first (at least the digit 0).
    char digits[10];
    int64_t whole = a / 1000;
    int n = 0;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) *out++ = digits[--n];
    const int64_t frac = a % 1000;
    *out++ = '.';
    *out++ = char('0' + frac / 100);
    *out++ = char('0' + frac / 10 % 10);
    *out++ = char('0' + frac % 10);
    return out;
}

std::string formatMillimetres(int32_t m) {
    char buf[16];
    return std::string(buf, formatMillimetres(m, buf));
}

void plyText(const uint8_t* coordinates, uint32_t n, std::string& out) {
    out.clear();
    out += "ply\nformat ascii 1.0\nelement vertex " + std::to_string(n) +
           "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
    const size_t headerSize = out.size();
    out.resize(headerSize + size_t(n) * 40);  // 3 x 13 characters and a line break at most
    char* p = out.data() + headerSize;
    for (uint32_t i = 0; i < n; ++i, coordinates += 12) {
        p = formatMillimetres(int32_t(bigEndian32(coordinates)), p);
        *p++ = ' ';
        p = formatMillimetres(int32_t(bigEndian32(coordinates + 4)), p);
        *p++ = ' ';
        p = formatMillimetres(int32_t(bigEndian32(coordinates + 8)), p);
        *p++ = '\n';
    }
    out.resize(size_t(p - out.data()));
}

PlyResult drainPlyQueue(const PlyJob& job) {
    FrameQueue<uint8_t>& queue = *job.queue;
    auto aborted = [&] { return job.abort != nullptr && job.abort->load(); };
    auto stopped = [&] { return job.stopRequest != nullptr && job.stopRequest->load(); };
    // Waits for n queued bytes; false when the writer is to finish instead. Once the user has
    // stopped, nothing more is pushed, so bytes that are not there by then never come (a
    // remainder shorter than a packet does not keep the writer waiting forever).
    auto await = [&](size_t n) {
        for (;;) {
            if (aborted()) return false;
            if (stopped()) return queue.count() >= n;
            if (queue.waitFor(n, kWaitMs)) return true;
        }
    };

    PlyResult result;
    uint32_t taken = 0;
    std::vector<uint8_t> packet(6);
    std::string text;
    while (job.target == 0 || taken < job.target) {
        if (!await(2)) break;
        queue.peek(packet.data(), 2);
        if (packet[0] != kHead[0] || packet[1] != kHead[1]) {
            queue.pop(2);
            continue;
        }
        if (!await(6)) break;
        queue.peek(packet.data(), 6);
        const uint32_t length = bigEndian32(packet.data() + 2);
        if (length >= kLengthLimit || length < 2) {
            queue.pop(1);
            continue;
        }
        const size_t size = size_t(length) + 6;
        if (!await(size)) break;
        packet.resize(size);
        queue.peek(packet.data(), size);
        if (packet[size - 2] != kTail[0] || packet[size - 1] != kTail[1]) {
            queue.pop(1);
            continue;
        }
        queue.pop(size);

        const uint32_t n = (length - 2) / 12;
        plyText(packet.data() + 6, n, text);
        std::error_code ec;
        std::filesystem::create_directories(plyFolder(job.storage), ec);
        // A file that cannot be written is counted apart, so the report says what is on disk.
        if (writeFile(plyFilePath(job.storage, taken), text)) {
            ++result.written;
            if (job.written != nullptr) job.written->store(result.written);
        } else {
            ++result.failed;
        }
        ++taken;
    }
    queue.resize(1);
    return result;
}

}  // namespace kor910::ply
