// What the viewer asks of the machine it runs on: memory and processors for the start-up check,
// the network adapters for the bandwidth check, free disk space for the recording budgets.
// Read-only: nothing here changes the network or the system.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kor910 {

struct NetAdapter {
    QString name;             // interface name, e.g. "eth0"
    QString hardwareAddress;  // "AA:BB:CC:DD:EE:FF", empty when the interface has none
    bool ethernet = false;    // wired Ethernet (not loopback, not wireless, not a tunnel)
    int64_t speedMbps = -1;   // link speed in Mb/s; -1 when unknown or the link is down
    QStringList ipv4;         // dotted IPv4 addresses of the interface
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual uint64_t totalPhysicalMemory() const = 0;  // bytes
    // Physical memory available now, in bytes; nullopt when unknown.
    virtual std::optional<uint64_t> availableMemory() const { return std::nullopt; }
    virtual unsigned processorCount() const = 0;       // logical processors
    virtual std::optional<uint64_t> freeDiskSpace(const QString& path) const = 0;  // bytes
    virtual std::vector<NetAdapter> adapters() const = 0;
};

// Linux: /proc/meminfo (through the one MemInfo reader) and sysconf, statvfs, and /sys/class/net for the link of each adapter.
// The roots can be moved for tests.
class LinuxPlatform final : public Platform {
public:
    explicit LinuxPlatform(QString procRoot = QStringLiteral("/proc"),
                           QString netRoot = QStringLiteral("/sys/class/net"));
    uint64_t totalPhysicalMemory() const override;
    std::optional<uint64_t> availableMemory() const override;
    unsigned processorCount() const override;
    std::optional<uint64_t> freeDiskSpace(const QString& path) const override;
    std::vector<NetAdapter> adapters() const override;

    // Type and speed of one interface from <netRoot>/<name>/{type,speed,wireless}.
    void readLink(NetAdapter& adapter) const;

private:
    QString procRoot_;
    QString netRoot_;
};

// The start-up check: memory / 1,044,480 below 3584, or fewer than 2 processors, is too low.
bool hardwareTooLow(uint64_t totalMemoryBytes, unsigned processors);

// The bandwidth check of a camera: passes when an Ethernet adapter with an address on the
// camera's /24 subnet (first three octets equal) runs at 1000 Mb/s or more.
bool bandwidthSufficient(const QString& cameraIp, const std::vector<NetAdapter>& adapters);

}  // namespace kor910
