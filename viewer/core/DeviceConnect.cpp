/*
 * connectDevice() runs the blocking library connect on the params' library worker and finishes on
 * the GUI thread. The handle passes between the two in a shared_ptr that the body fills and the
 * callback reads.
 */
#include "core/DeviceConnect.h"

#include "core/CommandWorker.h"
#include "core/ConnectionLog.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"

#include <QPointer>

#include <memory>

namespace kor910 {

void connectDevice(GlobalParams* params, const QString& ip, uint16_t port, QObject* receiver, ConnectSteps steps) {
    // kNoDevice until the library writes a handle; the body accepts only a handle below
    // KOR3D_MAX_DEVICES.
    auto handle = std::make_shared<uint8_t>(kNoDevice);
    const QByteArray address = ip.toLatin1();
    QPointer<QObject> asker(receiver);
    params->library()->submit(
        QStringLiteral("connect"),
        [handle, address, port](const CommandContext&) {
            const uint8_t result = KOR3D_ConnectByEthernet(address.constData(), port, handle.get());
            const bool ok = result == KOR3D_OK && *handle < KOR3D_MAX_DEVICES;
            return CommandResult{ok, result, {}};
        },
        params, [params, asker, handle, ip, port, steps](const CommandResult& result) {
            if (asker == nullptr) {
                // The window went while connecting: nobody wants this connection.
                if (result.ok) KOR3D_DisConnect(*handle);
                return;
            }
            // A failed link is logged; a failed RegisterOutput() is not.
            const ConnectionLog log;
            if (!result.ok) {
                log.append(QStringLiteral("Connect %1:%2: Error").arg(ip).arg(port));
                if (steps.done) steps.done(false);
                return;
            }
            if (steps.beforeAdd) steps.beforeAdd();
            auto* device = new KOR910Device;
            device->adopt(*handle, ip, port);
            params->addDevice(device);
            // On failure, the device just added is removed again by currentDeviceId(), and done
            // gets false.
            if (params->currentDevice()->RegisterOutput() != KOR3D_OK) {
                params->removeDevice(params->currentDeviceId());
                if (steps.done) steps.done(false);
                return;
            }
            log.append(QStringLiteral("Connect %1:%2: OK, ID: %3").arg(ip).arg(port).arg(params->currentDeviceId()));
            emit params->setConnectOK();
            if (steps.done) steps.done(true);
        });
}

}  // namespace kor910
