// Point-cloud recording to PLY, without windows: the packet a displayed frame becomes in the
// point-cloud queue, the recording budgets, the file naming, the millimetre formatting and the
// writer that drains the queue into one ASCII PLY file per packet (run by the file worker on its
// own thread).
//
// Packet (all multi-byte fields big-endian): F5 5F, L = 12 N + 2 (u32), N points of x, y, z as
// signed 32-bit millimetres, 5F F5. The largest, 307,200 points, is 3,686,408 bytes.
#pragma once

#include "FrameQueue.h"

#include "KOR3D_SDK.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kor910::ply {

constexpr uint32_t kMaxFrames = 2000;
constexpr size_t kLargestPacket = 3686408;        // 307,200 points
constexpr uint32_t kLengthLimit = 3686500;        // a length field of this or more is no packet
constexpr uint64_t kDiskUnit = 1044480;           // bytes
constexpr uint64_t kDiskUnitsPerFrame = 6;
constexpr uint64_t kMemoryFrameDivisor = 921600;  // the offer of the memory question: (A / 4) / this

// ---- Packet ------------------------------------------------------------------------------------

// Whole millimetres of a coordinate in metres, truncated toward zero (held inside 32 bits).
int32_t toMillimetres(double metres);

// Encodes n points, as displayed (x negated with negateX, y with negateY), into out (replaced).
// The window pushes the packet into the queue in one piece, so a full queue drops it whole.
void encodePacket(const KOR3D_Point3D* points, uint32_t n, bool negateX, bool negateY, std::vector<uint8_t>& out);

// The GUI side of a recording: while storing and below the target, each displayed frame becomes
// one packet in the queue. Lives on the GUI thread; the storing flag is read by the status timer.
class PlyRecorder {
public:
    // Starts storing `target` frames (the queue has been sized for them by the caller).
    void start(uint32_t target);
    // The user stopped: no more frames are pushed (the caller then sets the writer's stop request).
    void stop() { storing_ = false; }
    // The writer reported: back to idle.
    void finished();

    bool storing() const { return storing_; }
    uint32_t collected() const { return collected_; }
    uint32_t target() const { return target_; }

    // The recording step at the end of a displayed frame. True when a packet was queued; a packet
    // that does not fit is dropped whole and not counted.
    bool frameShown(const KOR3D_Point3D* points, uint32_t n, bool negateX, bool negateY, FrameQueue<uint8_t>& queue);

private:
    bool storing_ = false;
    uint32_t target_ = 0;
    uint32_t collected_ = 0;
    std::vector<uint8_t> packet_;  // reused, so a frame allocates nothing once the first is done
};

// ---- Budgets and names -------------------------------------------------------------------------

// The frames typed into the count field: 0 (or less) becomes 1, above 2000 becomes 2000.
uint32_t clampTarget(int64_t typed);
// A: 70 % of the available physical memory, truncated.
uint64_t memoryBudget(uint64_t availableBytes);
// Frames offered when the target does not fit in memory: (A / 4) / 921,600.
uint64_t memoryFrames(uint64_t budget);
// D: 90 % of the free disk space in units of 1,044,480 bytes, truncated; frames = D / 6.
uint64_t diskUnits(uint64_t freeBytes);

// The chosen path with the serial text (without its first 7 characters) and "+" in front of the
// file name: "D:/data/scan.ply" with "ABCDEFG12345" gives "D:/data/12345+scan.ply".
std::string storagePath(const std::string& chosen, const std::string& serialText);
// "PointCloud" beside the file of the storage path: "D:/data/PointCloud".
std::string plyFolder(const std::string& storage);
// The file of frame `index`: folder + "/" + file name up to its first "." + "_" + index + ".ply".
std::string plyFilePath(const std::string& storage, uint32_t index);

// ---- Text ----------------------------------------------------------------------------------------

// m millimetres as metres with three decimals, digit by digit (1234 → "1.234", -5 → "-0.005",
// 0 → "0.000"); any number of whole metres. Writes at most 13 characters at out; returns the end.
char* formatMillimetres(int32_t m, char* out);
std::string formatMillimetres(int32_t m);

// The whole PLY text of n points given as big-endian 32-bit millimetre triples (packet order).
void plyText(const uint8_t* coordinates, uint32_t n, std::string& out);

// ---- Writer --------------------------------------------------------------------------------------

struct PlyJob {
    FrameQueue<uint8_t>* queue = nullptr;
    std::string storage;                          // storage path (see storagePath)
    uint32_t target = 1;                          // files to write before finishing
    const std::atomic<bool>* stopRequest = nullptr;  // set by the GUI when the user stops
    const std::atomic<bool>* abort = nullptr;        // optional
    std::atomic<uint32_t>* written = nullptr;        // optional: files written so far, for the status line
};

struct PlyResult {
    uint32_t written = 0;  // files written
    uint32_t failed = 0;   // packets whose file could not be created or written
};

// Takes packets out of the queue and writes one file per packet until `target` packets were
// taken, or the stop request is set and no whole packet is left, or abort is set. Bytes that are
// no packet are skipped (2 at a time where no head is, 1 at a time after a bad length or tail).
// Afterwards the queue is emptied and shrunk to one byte. Call on the file worker's thread.
PlyResult drainPlyQueue(const PlyJob& job);

}  // namespace kor910::ply
