/*
 * Gathers the computer's adapters from QNetworkInterface, provides the address arithmetic of the
 * local IP window, and changes an adapter's IPv4 setup through external commands run by
 * CommandRunner. LinuxNetworkConfig is used in order. inspect() chooses between nmcli and ip and
 * finds whether DHCP was on, setStatic() applies the camera subnet, and restore() undoes it with
 * the same state. Each checked command that fails adds a CommandFailure to failures_, which
 * takeFailures() hands over and empties.
 */
#include "LocalNetwork.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace kor910::netcfg {

QList<AdapterInfo> systemAdapters() {
    QList<AdapterInfo> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        AdapterInfo a;
        a.name = iface.humanReadableName();
        a.device = iface.name();
        a.running = iface.flags().testFlag(QNetworkInterface::IsRunning);
        a.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        // Every IPv4 entry overwrites the previous one, so an adapter with several keeps the last;
        // other protocols are skipped.
        for (const QNetworkAddressEntry& e : iface.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            a.address = e.ip().toString();
            a.mask = e.netmask().toString();
            a.broadcast = e.broadcast().toString();
        }
        out << a;
    }
    return out;
}

bool isOffered(const AdapterInfo& adapter) {
    return !adapter.loopback && !adapter.name.contains("VMware") && !adapter.name.contains("Loopback");
}

QStringList adapterNames(const QList<AdapterInfo>& adapters) {
    QStringList names;
    for (const AdapterInfo& a : adapters)
        if (isOffered(a)) names << a.name;
    return names;
}

bool splitAddress(const QString& address, QStringList* parts) {
    const QStringList p = address.split('.');
    // E.g. "10.0.0" or "10.0.0." is refused; the parts themselves are not checked as numbers.
    if (p.size() != 4 || p[3].isEmpty()) return false;
    if (parts != nullptr) *parts = p;
    return true;
}

QString gatewayOf(const QString& address) {
    QStringList p;
    if (!splitAddress(address, &p)) return {};
    return p[0] + "." + p[1] + "." + p[2] + ".1";
}

QString suggestedAddress(const QString& remembered) {
    QStringList p;
    if (!splitAddress(remembered, &p)) return QStringLiteral("192.168.30.100");
    p[3] = p[3] == QLatin1String("100") ? QStringLiteral("99") : QStringLiteral("100");
    return p.join('.');
}

int drawHostNumber(std::vector<int>& used, const std::function<unsigned()>& random) {
    int h = 0;
    do {
        // random() % 252 is 0..251, so h is 2..253: 0 gives 2 and 251 gives 253. The loop draws
        // again while h is already in used.
        h = static_cast<int>(random() % 252u) + 2;
    } while (std::find(used.begin(), used.end(), h) != used.end());
    used.push_back(h);
    return h;
}

int prefixLength(const QString& mask) {
    QHostAddress m;
    if (!m.setAddress(mask) || m.protocol() != QAbstractSocket::IPv4Protocol) return -1;
    const quint32 bits = m.toIPv4Address();
    int n = 0;
    while (n < 32 && (bits & (0x80000000u >> n))) ++n;
    // Only a run of ones followed by zeros is a mask.
    if (n < 32 && (bits & ((0xFFFFFFFFu >> n)))) return -1;
    return n;
}

QString CommandFailure::text(const QString& language) const {
    if (language == QLatin1String("EN")) return QStringLiteral("Command failed: %1 (%2)").arg(command, reason);
    return QStringLiteral("命令执行失败：%1（%2）").arg(command, reason);
}

bool LinuxNetworkConfig::runChecked(const QString& program, const QStringList& args, int timeoutMs,
                                    CommandResult* out) {
    const CommandResult r = runner_.run(program, args, timeoutMs);
    if (out != nullptr) *out = r;
    if (r.ok()) return true;
    CommandFailure f{commandLine(program, args), {}};
    // The reason is chosen in this order: the program did not start, the limit was reached, then
    // the trimmed output, or the exit code when that output is empty.
    if (!r.started)
        f.reason = QStringLiteral("%1 not found").arg(program);
    else if (r.timedOut)
        f.reason = QStringLiteral("timed out after %1 ms").arg(timeoutMs);
    else
        f.reason = r.output.trimmed().isEmpty() ? QStringLiteral("exit code %1").arg(r.exitCode) : r.output.trimmed();
    failures_ << f;
    return false;
}

QList<CommandFailure> LinuxNetworkConfig::takeFailures() {
    QList<CommandFailure> out;
    // swap leaves failures_ empty, so each failure is handed out once.
    out.swap(failures_);
    return out;
}

bool LinuxNetworkConfig::ping(const QString& address) {
    // An unanswered ping is the expected "no", not a failure to report.
    const CommandResult r = runner_.run("ping", {"-n", "-c", "1", "-W", "2", address}, kPingLimitMs);
    // Only a missing ping program is recorded, under a short command line that holds just the
    // address.
    if (!r.started) failures_ << CommandFailure{commandLine("ping", {address}), QStringLiteral("ping not found")};
    return r.ok();
}

LinuxNetworkConfig::AdapterState LinuxNetworkConfig::inspect(const AdapterInfo& adapter) {
    AdapterState state;
    // NetworkManager's connection on the device; no nmcli, or a device it does not manage,
    // leaves the adapter to ip.
    const CommandResult conn =
        runner_.run("nmcli", {"-t", "-g", "GENERAL.CONNECTION", "device", "show", adapter.device}, kChangeLimitMs);
    // These nmcli calls bypass runChecked, so their failure is not recorded. An empty connection
    // name sends the adapter the ip way.
    const QString connection = conn.ok() ? conn.output.trimmed() : QString();
    if (!connection.isEmpty()) {
        state.method = Method::NetworkManager;
        const CommandResult m =
            runner_.run("nmcli", {"-t", "-g", "ipv4.method", "connection", "show", connection}, kChangeLimitMs);
        // Only the method "auto" counts as DHCP; a failed query leaves dhcp false.
        state.dhcp = m.ok() && m.output.trimmed() == QLatin1String("auto");
        return state;
    }
    CommandResult addr;
    if (runChecked("ip", {"-o", "-4", "addr", "show", "dev", adapter.device}, kChangeLimitMs, &addr))
        state.dhcp = addr.output.contains(QLatin1String(" dynamic"));
    return state;
}

bool LinuxNetworkConfig::setStatic(const AdapterInfo& adapter, const AdapterState& state, const QString& address,
                                   const QString& mask, const QString& gateway, int timeoutMs) {
    const QString cidr = address + "/" + QString::number(prefixLength(mask));
    if (state.method == Method::NetworkManager)
        return runChecked("nmcli",
                          {"device", "modify", adapter.device, "ipv4.method", "manual", "ipv4.addresses", cidr,
                           "ipv4.gateway", gateway},
                          timeoutMs);
    return runChecked("ip", {"-4", "addr", "add", cidr, "dev", adapter.device}, timeoutMs);
}

bool LinuxNetworkConfig::restore(const AdapterInfo& adapter, const AdapterState& state, const QString& addedAddress,
                                 const QString& addedMask) {
    // The ip way only added an address, so deleting that same address and prefix undoes it and
    // leaves the adapter's own addresses.
    if (state.method == Method::Ip)
        return runChecked("ip",
                          {"-4", "addr", "del", addedAddress + "/" + QString::number(prefixLength(addedMask)), "dev",
                           adapter.device},
                          kRestoreLimitMs);
    if (state.dhcp) {
        // Both commands run before their results are combined, so a failed address reset still
        // lets the DNS reset run, and both failures are recorded.
        const bool address = runChecked("nmcli",
                                        {"device", "modify", adapter.device, "ipv4.method", "auto", "ipv4.addresses",
                                         "", "ipv4.gateway", ""},
                                        kRestoreLimitMs);
        const bool dns = runChecked(
            "nmcli", {"device", "modify", adapter.device, "ipv4.dns", "", "ipv4.ignore-auto-dns", "no"}, kRestoreLimitMs);
        return address && dns;
    }
    // No old address to put back: the connection's own settings are.
    if (adapter.address.isEmpty()) return runChecked("nmcli", {"device", "reapply", adapter.device}, kRestoreLimitMs);
    const QString oldCidr = adapter.address + "/" + QString::number(prefixLength(adapter.mask));
    return runChecked("nmcli",
                      {"device", "modify", adapter.device, "ipv4.method", "manual", "ipv4.addresses", oldCidr,
                       "ipv4.gateway", gatewayOf(adapter.broadcast)},
                      kRestoreLimitMs);
}

QList<CommandFailure> applyStaticAddress(CommandRunner& runner, const AdapterInfo& adapter, const QString& address) {
    LinuxNetworkConfig config(runner);
    // Each call uses a fresh config, so the returned list holds only this call's failures,
    // including one from inspect()'s ip query. setStatic's own result is not kept because an empty
    // list means success.
    const LinuxNetworkConfig::AdapterState state = config.inspect(adapter);
    config.setStatic(adapter, state, address, QStringLiteral("255.255.255.0"), gatewayOf(address),
                     LinuxNetworkConfig::kStaticButtonLimitMs);
    return config.takeFailures();
}

}  // namespace kor910::netcfg
