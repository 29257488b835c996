/*
 * Builds the local adapter window and runs its two ways of moving an adapter into the camera's
 * subnet. The static way copies the chosen adapter and the typed address into a job queued onto
 * worker_, which lives on workerThread_; the job runs applyStaticAddress there and queues the
 * translated failures back to the GUI thread. The automatic way first scans for cameras on the
 * library's worker. With exactly one camera found, it sends that camera's address to worker_
 * through SendIP, and worker_ answers through workFinished, Sucess, Failed and commandFailed.
 * working_ and setWaiting keep both buttons disabled and the dots running while a job is out.
 */
#include "tools/ChangeLocalIP.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyMessageBox.h"
#include "chrome/ToolWindows.h"
#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "tools/IpConfigChange.h"
#include "tools/ToolTexts.h"
#include "tools/myThread.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <array>
#include <cstring>

using namespace kor910;
using namespace kor910::netcfg;

namespace {

// Shared by both buttons; the disabled look shows while setWaiting has them switched off.
const char* const kButtonStyle =
    "QPushButton{border:none;border-radius:3px;color:white;font-size:15px;min-height:28px;min-width:110px;"
    "background-color:rgb(70,70,70);}"
    "QPushButton:hover{background-color:rgb(82,82,85);}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}"
    "QPushButton:disabled{color:rgb(150,150,150);background-color:rgb(55,55,55);}";

// Hands every command to the real runner and says when a program is missing, so that the
// window can tell the user once (the commands fall back to ip when nmcli is missing).
class MissingProgramRunner : public CommandRunner {
public:
    MissingProgramRunner(std::shared_ptr<CommandRunner> next, std::function<void(const QString&)> onMissing)
        : next_(std::move(next)), onMissing_(std::move(onMissing)) {}
    // Runs on the caller's thread, which is the worker's here; the result is passed on unchanged,
    // and onMissing_ is called only when the program did not start.
    kor910::netcfg::CommandResult run(const QString& program, const QStringList& args, int timeoutMs) override {
        kor910::netcfg::CommandResult r = next_->run(program, args, timeoutMs);
        if (!r.started) onMissing_(program);
        return r;
    }

private:
    std::shared_ptr<CommandRunner> next_;
    std::function<void(const QString&)> onMissing_;
};

}  // namespace

// runner_ wraps the given runner before worker_ is built from it, so every command the worker runs
// also passes the missing-program check.
ChangeLocalIP::ChangeLocalIP(GlobalParams* params, QWidget* parent, std::shared_ptr<CommandRunner> runner,
                             AdapterSource adapters, const QString& configFile)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), params_(params) {
    // Called on the worker's thread; the notice is shown on the GUI thread, once per window.
    runner_ = std::make_shared<MissingProgramRunner>(std::move(runner), [this](const QString& program) {
        // Only a missing nmcli is announced; exchange returns the previous flag, so the first miss
        // sets it and queues the notice while every later one returns here.
        if (program != QLatin1String("nmcli") || nmcliNoticeGiven_.exchange(true)) return;
        // Queued onto this window because the lambda runs on the worker's thread and the warning
        // is shown on the GUI thread.
        QMetaObject::invokeMethod(
            this, [this] { params_->showWarning(tr("未找到nmcli：网卡地址改用ip命令设置（需要管理员权限，重启后失效）")); },
            Qt::QueuedConnection);
    });
    resize(460, 300);
    setMinimumSize(460, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 50, 30, 20);
    auto* form = new QFormLayout;
    netCaption_ = new QLabel(this);
    cbNetName_ = new QComboBox(this);
    cbNetName_->setObjectName(QStringLiteral("cb_NetName"));
    lineIP_ = new QLineEdit(this);
    lineIP_->setObjectName(QStringLiteral("Line_IP"));
    lineIP_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(
            "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b")),
        this));
    form->addRow(netCaption_, cbNetName_);
    form->addRow(QStringLiteral("IP："), lineIP_);
    layout->addLayout(form);

    auto* waitRow = new QHBoxLayout;
    waitLabel_ = new QLabel(this);
    waitLabel_->setObjectName(QStringLiteral("label_WaitImg"));
    waitLabel_->setStyleSheet(QStringLiteral("color:rgb(247,105,0);"));
    dotsFormer_ = new QLabel(this);
    dotsFormer_->setObjectName(QStringLiteral("lable_former"));
    dotsFormer_->setStyleSheet(QStringLiteral("color:rgb(247,105,0);"));
    dotsLater_ = new QLabel(this);
    dotsLater_->setObjectName(QStringLiteral("lable_later"));
    waitRow->addWidget(waitLabel_);
    waitRow->addWidget(dotsFormer_);
    waitRow->addWidget(dotsLater_);
    waitRow->addStretch();
    layout->addLayout(waitRow);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    btnStatic_ = new QPushButton(this);
    btnStatic_->setObjectName(QStringLiteral("btn_Set_staticIP"));
    btnAuto_ = new QPushButton(this);
    btnAuto_->setObjectName(QStringLiteral("btn_AutoSet_IP"));
    buttons->addStretch();
    for (QPushButton* b : {btnStatic_, btnAuto_}) {
        b->setStyleSheet(QLatin1String(kButtonStyle));
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    frame_ = new FramelessWindow(this, {tr("修改本地IP")});
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    // adapters() is read here, before it is moved into worker_ further down; adapters_ keeps only
    // those isOffered accepts, in combo order, because selectedAdapter uses the combo index as the
    // index into adapters_.
    adapters_.clear();
    for (const AdapterInfo& a : adapters()) {
        if (isOffered(a)) adapters_ << a;
    }
    cbNetName_->addItems(adapterNames(adapters_));
    // The index is turned back into the item text because the handler looks the adapter up by
    // name.
    connect(cbNetName_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_cb_NetName_currentIndexChanged(cbNetName_->itemText(index)); });
    connect(btnStatic_, &QPushButton::clicked, this, &ChangeLocalIP::on_btn_Set_staticIP_clicked);
    connect(btnAuto_, &QPushButton::clicked, this, &ChangeLocalIP::on_btn_AutoSet_IP_clicked);

    // An empty configFile means the file under the current working directory; only the remembered
    // ip is used, through suggestedAddress, as the field's starting text.
    const QString file = configFile.isEmpty() ? ipconfig::configPath(QDir::currentPath()) : configFile;
    lineIP_->setText(suggestedAddress(ipconfig::readRemembered(file).ip));

    // worker_ has no parent so that moveToThread can take it; the finished connection below
    // deletes it on its own thread, not this window.
    worker_ = new myThread(runner_);
    worker_->setAdapterSource(std::move(adapters));
    worker_->setLanguage(params_->language());
    worker_->moveToThread(&workerThread_);
    workerThread_.setObjectName(QStringLiteral("local ip"));
    connect(&workerThread_, &QThread::finished, worker_, &QObject::deleteLater);
    // SendIP crosses threads, so getIP runs queued on workerThread_; workFinished then ends the
    // waiting state that startAutomatic set.
    connect(this, &ChangeLocalIP::SendIP, worker_, &myThread::getIP);
    connect(worker_, &myThread::workFinished, this, [this] {
        setWaiting(false);
        emit automaticFinished();
    });
    connect(worker_, &myThread::Sucess, this, &ChangeLocalIP::Notice_sucess);
    connect(worker_, &myThread::Failed, this, &ChangeLocalIP::Notice_failed);
    connect(worker_, &myThread::commandFailed, this, [this](const QString& message) { showFailures({message}); });
    // Started only after every connection is made, so no reply from the worker can arrive
    // unconnected.
    workerThread_.start();

    dotsTimer_.setInterval(search::kDotsIntervalMs);
    connect(&dotsTimer_, &QTimer::timeout, this, &ChangeLocalIP::TimerOut);
    // An answer of 0 from the message box counts as confirmation; setConfirm replaces this.
    confirm_ = [this](const QString& title, const QString& text) {
        return MyMessageBox::ask(this, title, text, MyMessageBox::Question, MyMessageBox::OkCancel) == 0;
    };
    // Hides the wait labels and enables the buttons before the window is first shown.
    setWaiting(false);
    retranslate();
}

// quit ends the worker's event loop after the call it is running returns, and wait joins the
// thread; worker_ is deleted through the finished connection.
ChangeLocalIP::~ChangeLocalIP() {
    // A command that runs now ends within its limit; then the thread stops.
    workerThread_.quit();
    workerThread_.wait();
}

void ChangeLocalIP::setSettleMs(int ms) {
    // BlockingQueuedConnection makes the caller wait until the worker has applied the value, so
    // this must be called from a thread other than workerThread_, or it never returns.
    QMetaObject::invokeMethod(worker_, [w = worker_, ms] { w->setSettleMs(ms); }, Qt::BlockingQueuedConnection);
}

void ChangeLocalIP::setRandomSource(std::function<unsigned()> random) {
    QMetaObject::invokeMethod(worker_, [w = worker_, random] { w->setRandomSource(random); },
                              Qt::BlockingQueuedConnection);
}

void ChangeLocalIP::retranslate() {
    netCaption_->setText(tr("网卡名称:"));
    btnStatic_->setText(tr("设置静态IP"));
    btnAuto_->setText(tr("自动设置IP"));
    waitLabel_->setText(tr("正在配置网卡"));
    frame_->setTitle(params_->isChinese() ? QStringLiteral("修改本地IP") : QStringLiteral("Change Local IP"));
}

void ChangeLocalIP::ChangeLanguge(QString language) {
    const QString code = language;
    // Queued without waiting; the lambda owns its copy of the code, and the worker uses it for
    // messages it builds afterwards.
    QMetaObject::invokeMethod(worker_, [w = worker_, code] { w->setLanguage(code); }, Qt::QueuedConnection);
    retranslate();
}

const AdapterInfo* ChangeLocalIP::selectedAdapter() const {
    const int i = cbNetName_->currentIndex();
    // Returns nullptr for an empty combo (index -1) or an index past adapters_.
    return i >= 0 && i < adapters_.size() ? &adapters_[i] : nullptr;
}

void ChangeLocalIP::on_cb_NetName_currentIndexChanged(QString arg1) {
    for (const AdapterInfo& a : adapters_) {
        // When several adapters share the name, the last one with an address wins; an adapter
        // without an address leaves the field as it is.
        if (a.name == arg1 && !a.address.isEmpty()) lineIP_->setText(a.address);
    }
}

// working_ is the guard that startAutomatic and the scan callback read; the dot count restarts at
// 0 on each start.
void ChangeLocalIP::setWaiting(bool on) {
    working_ = on;
    waitLabel_->setVisible(on);
    dotsFormer_->setVisible(on);
    dotsLater_->setVisible(on);
    btnStatic_->setEnabled(!on);
    btnAuto_->setEnabled(!on);
    if (on) {
        dotCounter_ = 0;
        dotsTimer_.start();
    } else {
        dotsTimer_.stop();
    }
}

void ChangeLocalIP::showFailures(const QStringList& messages) {
    for (const QString& m : messages) params_->showWarning(m);
}

void ChangeLocalIP::on_btn_Set_staticIP_clicked() {
    // Refused while a device is connected.
    if (params_->hasDevice()) {
        params_->showWarning(tr("请断开设备后再设置ip!"));
        return;
    }
    const QString address = lineIP_->text();
    if (!splitAddress(address)) {
        params_->showWarning(tr("请输入正确的ip格式!"));
        return;
    }
    const AdapterInfo* selected = selectedAdapter();
    if (selected == nullptr) {
        params_->showWarning(tr("未找到网卡!"));
        return;
    }
    setWaiting(true);
    // Copied by value so the job on the worker's thread never holds a pointer into adapters_.
    const AdapterInfo adapter = *selected;
    const QString language = params_->language();
    // The job's own shared_ptr keeps the runner alive for as long as the commands run.
    std::shared_ptr<CommandRunner> runner = runner_;
    // The commands may take seconds: on the worker's thread; the answer comes back queued.
    QMetaObject::invokeMethod(
        worker_,
        [this, runner, adapter, address, language] {
            QStringList messages;
            // Failures are turned into text on the worker's thread, in the language read at the
            // time of the click.
            for (const CommandFailure& f : applyStaticAddress(*runner, adapter, address)) messages << f.text(language);
            QMetaObject::invokeMethod(
                this,
                [this, messages] {
                    setWaiting(false);
                    if (messages.isEmpty())
                        params_->showPrompt(tr("ip设置成功!"));
                    else
                        showFailures(messages);
                    // true exactly when at least one message came back, that is, some command
                    // failed or was missing.
                    emit staticFinished(!messages.isEmpty());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ChangeLocalIP::on_btn_AutoSet_IP_clicked() {
    if (params_->hasDevice()) {
        params_->showWarning(tr("请断开设备后再设置ip!"));
        return;
    }
    if (!confirm_(params_->promptTitle(), tr("自动配置将断开所有网卡，是否继续?"))) return;
    // Two seconds of listening for announcements: on the library worker.
    auto found = std::make_shared<std::array<KOR3D_IPText, KOR3D_SCAN_MAX_DEVICES>>();
    auto count = std::make_shared<uint8_t>(0);
    // Only the automatic button is switched off during the scan; working_ stays false, so the
    // static button remains usable.
    btnAuto_->setEnabled(false);
    params_->library()->submit(
        QStringLiteral("device search"),
        [found, count](const CommandContext&) {
            *found = {};
            const uint8_t r = KOR3D_ScanDeviceIP(found->data(), count.get());
            // This is the library's kor910::CommandResult, not netcfg::CommandResult: ok when the
            // scan returned KOR3D_OK.
            return kor910::CommandResult{r == KOR3D_OK, r, {}};
        },
        this, [this, found, count](const kor910::CommandResult& result) {
            // Turned back on unless a job started meanwhile and set working_.
            btnAuto_->setEnabled(!working_);
            if (!result.ok) {
                params_->showWarning(MessageId::WriteFailed);
                return;
            }
            if (*count > 1) {
                params_->showWarning(tr("暂不支持多台同时设备修改ip!"));
            } else if (*count == 0) {
                params_->showWarning(tr("未搜寻到设备，请检查网线!"));
            } else {
                // strnlen is bounded by the entry's size, so an entry without a terminator is read
                // only up to its end.
                const size_t length = strnlen((*found)[0], sizeof((*found)[0]));
                startAutomatic(QString::fromLatin1((*found)[0], static_cast<int>(length)));
            }
        });
}

void ChangeLocalIP::startAutomatic(const QString& cameraAddress) {
    // A second request while one is running is ignored, so the worker never gets two jobs at once.
    if (working_) return;
    setWaiting(true);
    emit SendIP(cameraAddress);
}

void ChangeLocalIP::TimerOut() {
    // Each tick advances the count from 0; search::dots gives both labels for it.
    ++dotCounter_;
    const search::DotLabels d = search::dots(dotCounter_);
    dotsFormer_->setText(d.former);
    dotsLater_->setText(d.later);
}

void ChangeLocalIP::Notice_sucess() { params_->showPrompt(tr("设置成功!")); }

void ChangeLocalIP::Notice_failed() { params_->showWarning(tr("设置失败,检查网线连接!")); }

void ChangeLocalIP::onButtonCloseClicked() { close(); }

void ChangeLocalIP::closeEvent(QCloseEvent* event) {
    // The base handler runs first; the signal is emitted after it in every case.
    QWidget::closeEvent(event);
    emit closeChangeLocalIP();
}

void ChangeLocalIP::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}

namespace {

// Registered during static initialisation under "local-ip"; a window made here uses the default
// ProcessRunner and systemAdapters.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("local-ip"), QStringLiteral("local adapter IP: move an adapter into the camera's subnet"),
     [](const ToolWindowContext& c) { return new ChangeLocalIP(c.params, c.parent); }});

}  // namespace
