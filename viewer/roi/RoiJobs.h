// Runs a ROI command sequence as a job on the current device's command worker: the sequence gets
// a copy of the ROI tables, and the copy comes back into GlobalParams with the answer on the GUI
// thread (the live results that frames brought meanwhile are kept). False when there is no
// device to run it on.
#pragma once

#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"

#include <QPointer>

#include <memory>

namespace kor910::roi {

// body: Result(uint8_t handle, RoiTables& copy), on the worker thread.
// done: void(const Result&), on the GUI thread, after the tables were taken back.
template <typename Result, typename Body, typename Done>
bool submitRoiJob(GlobalParams* params, const QString& name, QObject* receiver, Body body, Done done) {
    KOR910Device* device = params->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return false;
    struct State {
        RoiTables tables;
        Result result{};
    };
    auto state = std::make_shared<State>();
    state->tables = params->roiTables();
    QPointer<KOR910Device> target(device);
    QPointer<GlobalParams> owner(params);
    device->commands()->submit(
        name,
        [state, body](const CommandContext& c) {
            state->result = body(c.handle(), state->tables);
            return CommandResult{true, KOR3D_OK, {}};
        },
        receiver,
        [state, target, owner, done](const CommandResult&) {
            if (target == nullptr || owner == nullptr) return;
            owner->takeRoiTables(state->tables);
            done(state->result);
        });
    return true;
}

}  // namespace kor910::roi
