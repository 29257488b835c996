/*
 * Answers host questions for a Linux machine: memory, processor count, free disk space, and the
 * network adapters with their link type and speed. The figures come from files under the proc and
 * net roots plus sysconf and statvfs. Both roots are constructor arguments, so the files can be
 * read from elsewhere. The free functions hardwareTooLow and bandwidthSufficient judge those
 * figures. The bandwidth check looks for a gigabit Ethernet adapter whose IPv4 address shares its
 * first three octets with the camera.
 */
#include "core/Platform.h"

#include "core/MemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <array>

#include <sys/statvfs.h>
#include <unistd.h>

namespace kor910 {

namespace {

// Reads at most 4096 bytes, trimmed. A file that cannot be opened gives an empty array, which
// every numeric parse below treats as failure.
QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(4096).trimmed();
}

constexpr int kArphrdEther = 1;  // <linux/if_arp.h>: the type of Ethernet (and Wi-Fi) links
constexpr int64_t kGigabitMbps = 1000;

}  // namespace

LinuxPlatform::LinuxPlatform(QString procRoot, QString netRoot)
    : procRoot_(std::move(procRoot)), netRoot_(std::move(netRoot)) {}

// Tries meminfo first. If that has no MemTotal, it falls back to page count × page size, and
// returns 0 when sysconf cannot report either.
uint64_t LinuxPlatform::totalPhysicalMemory() const {
    if (const std::optional<uint64_t> total = readMemInfo(procRoot_).totalBytes) {
        return *total;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<uint64_t> LinuxPlatform::availableMemory() const {
    return readMemInfo(procRoot_).availableBytes;
}

// Reports at least 1, even if sysconf fails.
unsigned LinuxPlatform::processorCount() const {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1U;
}

std::optional<uint64_t> LinuxPlatform::freeDiskSpace(const QString& path) const {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    // Space available to an unprivileged user, like the free space the user is offered.
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

// Reads <netRoot>/<name>/type and /speed. For example, type "1" with no wireless folder and speed
// "1000" gives ethernet true and speedMbps 1000. A Wi-Fi link with the same type gives ethernet
// false.
void LinuxPlatform::readLink(NetAdapter& adapter) const {
    const QString dir = netRoot_ + QLatin1Char('/') + adapter.name;
    bool ok = false;
    const int type = readSmallFile(dir + QStringLiteral("/type")).toInt(&ok);
    // Wi-Fi shares the Ethernet link type; only its "wireless" folder tells them apart.
    adapter.ethernet = ok && type == kArphrdEther && !QFileInfo::exists(dir + QStringLiteral("/wireless"));
    // Reading "speed" fails (EINVAL) while the link is down; virtual links report -1.
    const int64_t speed = readSmallFile(dir + QStringLiteral("/speed")).toLongLong(&ok);
    // -1 stands for an unknown speed, whether the file was unreadable, not numeric, or not
    // positive.
    adapter.speedMbps = ok && speed > 0 ? speed : -1;
}

// Lists every interface Qt reports, including those without IPv4 addresses; their ipv4 list stays
// empty.
std::vector<NetAdapter> LinuxPlatform::adapters() const {
    std::vector<NetAdapter> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        NetAdapter adapter;
        adapter.name = iface.name();
        adapter.hardwareAddress = iface.hardwareAddress();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                adapter.ipv4 << entry.ip().toString();
            }
        }
        readLink(adapter);
        result.push_back(std::move(adapter));
    }
    return result;
}

// True when either the memory figure falls under the threshold or there are fewer than two
// processors.
bool hardwareTooLow(uint64_t totalMemoryBytes, unsigned processors) {
    return totalMemoryBytes / 1044480U < 3584U || processors < 2;
}

namespace {

// The four octets of a dotted IPv4 text ("192.168.030.1" reads as 192.168.30.1); nullopt if malformed.
std::optional<std::array<int, 4>> octets(const QString& text) {
    // Each part is parsed as decimal, which is why a zero-padded part such as "030" reads as 30.
    // Empty parts fail.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<int, 4> result{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        result[i] = parts[i].toInt(&ok);
        if (!ok || result[i] < 0 || result[i] > 255) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace

bool bandwidthSufficient(const QString& cameraIp, const std::vector<NetAdapter>& adapters) {
    const auto camera = octets(cameraIp);
    if (!camera) {
        return false;
    }
    for (const NetAdapter& adapter : adapters) {
        for (const QString& address : adapter.ipv4) {
            const auto own = octets(address);
            const bool sameSubnet = own && (*own)[0] == (*camera)[0] && (*own)[1] == (*camera)[1] &&
                                    (*own)[2] == (*camera)[2];
            if (sameSubnet && adapter.ethernet && adapter.speedMbps >= kGigabitMbps) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace kor910
