// Opening a camera connection from a window, in the order every window uses: the connect on
// the library worker (it may take seconds), then on the GUI thread the new device object,
// addDevice(), RegisterOutput() (the device is removed again when it fails), the log line and
// GlobalParams::setConnectOK(), after which the main window starts the device.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class GlobalParams;

namespace kor910 {

struct ConnectSteps {
    // Runs after the link is up and before the device is added (e.g. stop continuous measurement).
    std::function<void()> beforeAdd;
    // The end: true when the device was added and announced. Not called when receiver is gone.
    std::function<void(bool ok)> done;
};

// receiver: the window that asked; when it is gone before the link is up, the link is closed
// again and nothing is added.
void connectDevice(GlobalParams* params, const QString& ip, uint16_t port, QObject* receiver, ConnectSteps steps);

}  // namespace kor910
