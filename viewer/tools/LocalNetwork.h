// The computer's side of reaching a camera: the adapters, the address helpers of the local IP
// window, and the Linux commands that read and change an adapter's IPv4 configuration.
//
// An adapter that NetworkManager manages is changed with "nmcli device modify" (the change
// lives until the connection is activated again; nothing is written to the stored profile);
// any other adapter, or every adapter when nmcli is missing, is changed with "ip": the camera's
// subnet is added as a further address and taken away again on restore, so the adapter's own
// configuration is never lost. No default route is set by the "ip" way: the camera is on the
// link, and a default route into a camera subnet would cut the computer off its network.
#pragma once

#include "CommandRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kor910::netcfg {

struct AdapterInfo {
    QString name;         // human-readable name, shown in the adapter list
    QString device;       // kernel interface name, what ip and nmcli take
    bool running = false;
    bool loopback = false;
    QString address;      // last IPv4 entry; empty when the adapter has none
    QString mask;
    QString broadcast;
};

// The computer's interfaces in the system's order (QNetworkInterface).
QList<AdapterInfo> systemAdapters();
// Adapters the user may pick: not loopback, no "VMware" or "Loopback" in the name.
bool isOffered(const AdapterInfo& adapter);
QStringList adapterNames(const QList<AdapterInfo>& adapters);

// "a.b.c.d" split at "."; false unless there are four parts and the fourth is not empty.
bool splitAddress(const QString& address, QStringList* parts = nullptr);
// The first three parts followed by ".1"; empty when the address does not split.
QString gatewayOf(const QString& address);
// The address the window suggests: the remembered camera address with host number 100
// (99 when the camera's own is 100); "192.168.30.100" when none is remembered.
QString suggestedAddress(const QString& rememberedCameraAddress);
// Draws (random mod 252) + 2, i.e. 2..253, until it is none of used, and appends it.
int drawHostNumber(std::vector<int>& used, const std::function<unsigned()>& random);
// "255.255.255.0" -> 24; -1 when the mask is not one.
int prefixLength(const QString& mask);

// A failed or missing command, worded for the user.
struct CommandFailure {
    QString command;  // the command line
    QString reason;   // "not found", "timed out after N ms" or the program's own output
    QString text(const QString& language) const;
};

class LinuxNetworkConfig {
public:
    static constexpr int kPingLimitMs = 2500;
    static constexpr int kChangeLimitMs = 30000;
    static constexpr int kRestoreLimitMs = 5000;
    static constexpr int kStaticButtonLimitMs = 3000;

    enum class Method { NetworkManager, Ip };
    struct AdapterState {
        Method method = Method::Ip;
        bool dhcp = false;
    };

    explicit LinuxNetworkConfig(CommandRunner& runner) : runner_(runner) {}

    // One echo request with the 2.5 s limit; true when the camera answered.
    bool ping(const QString& address);
    // Who manages the adapter and whether it takes its address by DHCP.
    AdapterState inspect(const AdapterInfo& adapter);
    // Gives the adapter address/mask (gateway for NetworkManager).
    bool setStatic(const AdapterInfo& adapter, const AdapterState& state, const QString& address,
                   const QString& mask, const QString& gateway, int timeoutMs = kChangeLimitMs);
    // Undoes setStatic(addedAddress): DHCP (address, then DNS) or the old static address with
    // NetworkManager, removal of the added address with ip.
    bool restore(const AdapterInfo& adapter, const AdapterState& state, const QString& addedAddress,
                 const QString& addedMask);

    // Failures since the last take, oldest first.
    QList<CommandFailure> takeFailures();

private:
    bool runChecked(const QString& program, const QStringList& args, int timeoutMs, CommandResult* out = nullptr);

    CommandRunner& runner_;
    QList<CommandFailure> failures_;
};

// The window's static way: address with the mask 255.255.255.0 and its gateway on adapter,
// within 3 s. The failures met, none on success.
QList<CommandFailure> applyStaticAddress(CommandRunner& runner, const AdapterInfo& adapter, const QString& address);

}  // namespace kor910::netcfg
