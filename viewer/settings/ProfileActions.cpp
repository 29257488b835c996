/*
 * Runs the profile actions on the current device. run checks the busy state, stops continuous
 * measurement when it is running, requires a device with a command worker and asks for
 * confirmation. It then submits the action as a job. The job stores its Notice in a shared object
 * that the completion lambda reads to show a prompt or a warning.
 */
#include "settings/ProfileActions.h"

#include "chrome/MyMessageBox.h"
#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"

#include <memory>

using namespace kor910;
using namespace kor910::settings;

ProfileActions::ProfileActions(GlobalParams* params, QWidget* window, std::function<void()> stopRun, QObject* parent)
    : QObject(parent), params_(params), window_(window), stopRun_(std::move(stopRun)) {
    confirm_ = [this](const QString& title, const QString& question) {
        // Confirmed only when the box answers 0, which is the OK choice of an OkCancel box.
        return MyMessageBox::ask(window_, title, question, MyMessageBox::Question, MyMessageBox::OkCancel) == 0;
    };
}

QString ProfileActions::question(ProfileAction action) {
    switch (action) {
    case ProfileAction::SaveNetwork: return tr("确定保存当前网络配置吗?");
    case ProfileAction::SaveUser: return tr("确定将当前配置保存为用户配置吗?");
    case ProfileAction::SaveFactory: return tr("确定将当前配置保存为出厂配置吗?");
    case ProfileAction::ClearUser: return tr("确定清除用户配置吗?");
    case ProfileAction::RestoreFactory: return tr("确定恢复出厂设置吗?");
    }
    // Reached only by a value outside the listed actions, which then gets an empty question.
    return {};
}

void ProfileActions::run(ProfileAction action) {
    const uint8_t code = params_->busyState(guard::Everything);
    if (code == busy::kContinuous) {
        // Continuous measurement does not block the action. It is stopped and the action goes on,
        // while every other busy code aborts with its message.
        if (stopRun_) stopRun_();
    } else if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) {
        params_->showBusy(busy::kNoDevice);
        return;
    }
    // An empty confirm_ runs the action without asking.
    if (confirm_ && !confirm_(params_->promptTitle(), question(action))) return;
    // Shared because the job writes the notice and the completion lambda, a separate closure,
    // reads it afterwards.
    auto notice = std::make_shared<Notice>(Notice::None);
    GlobalParams* params = params_;
    device->commands()->submit(
        QStringLiteral("profile action %1").arg(static_cast<int>(action)),
        [notice, action](const CommandContext& c) {
            *notice = runProfileAction(c.handle(), action);
            // The notice is turned into a CommandResult: success maps to KOR3D_OK and every other
            // notice to KOR3D_FAILED.
            return CommandResult{*notice == Notice::Success, uint8_t(*notice == Notice::Success ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this, [params, notice](const CommandResult&) {
            // The library's answer decides: a refused save is not reported as done.
            const QString text = params->message(static_cast<int>(*notice));
            if (*notice == Notice::Success) params->showPrompt(text);
            else params->showWarning(text);
        });
}
