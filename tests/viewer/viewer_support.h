// Helpers shared by the viewer tests: a notice recorder and simulated cameras on 127.0.0.1.
#pragma once

#include "core/GlobalParams.h"
#include "sim/camera.h"

#include <QList>
#include <QString>
#include <QtTest>

#include <memory>
#include <string>

struct Notice {
    QString title;
    QString body;
    QString icon;
};

// Records every notice; optionally hands it on (to the real toast queue).
class RecordingNotifier : public kor910::Notifier {
public:
    explicit RecordingNotifier(kor910::Notifier* next = nullptr) : next_(next) {}
    void notify(const QString& title, const QString& body, const QString& icon, const QString& link) override {
        notices.append(Notice{title, body, icon});
        if (next_ != nullptr) {
            next_->notify(title, body, icon, link);
        }
    }
    bool sawBody(const QString& body) const {
        for (const Notice& n : notices) {
            if (n.body == body) {
                return true;
            }
        }
        return false;
    }
    QList<Notice> notices;

private:
    kor910::Notifier* next_;
};

// A simulated camera on a free loopback port, silent on UDP.
inline std::unique_ptr<kor3d::sim::Camera> startCamera(const std::string& serial = "KOR3D910SIM00001") {
    kor3d::sim::Options options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.announce = false;
    auto camera = std::make_unique<kor3d::sim::Camera>(options);
    std::string error;
    if (!camera->start(&error)) {
        qWarning("simulator did not start: %s", error.c_str());
        return nullptr;
    }
    camera->updateState([&serial](kor3d::sim::CameraState& state) { state.serialNumber = serial; });
    return camera;
}
