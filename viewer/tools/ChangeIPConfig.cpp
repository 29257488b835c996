/*
 * Implements the camera address dialog, with fields for address, fixed mask and port that are
 * prefilled from the remembered config file when one exists. The write button checks the idle
 * state, parses the fields and asks for confirmation. It then starts a ChangeSequence and queues
 * the library send on the current device's command worker, whose result code goes back to the
 * sequence. The sequence's signals drop the device, report the file store, tell the user, or
 * re-enable the button on failure. The dialog registers itself as the tool window "ip".
 */
#include "tools/ChangeIPConfig.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyMessageBox.h"
#include "chrome/ToolWindows.h"
#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "tools/IpConfigChange.h"

#include <QDir>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace kor910;

namespace {

const char* const kWriteStyle =
    "QPushButton{border:none;border-radius:3px;color:white;font-size:15px;min-height:28px;min-width:110px;"
    "background-color:rgb(70,70,70);}"
    "QPushButton:hover{background-color:rgb(82,82,85);}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}"
    "QPushButton:disabled{color:rgb(150,150,150);background-color:rgb(55,55,55);}";

}  // namespace

ChangeIPConfig::ChangeIPConfig(GlobalParams* params, QWidget* parent, const QString& configFile)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      params_(params),
      configFile_(configFile.isEmpty() ? ipconfig::configPath(QDir::currentPath()) : configFile) {
    resize(420, 300);
    setMinimumSize(420, 300);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 44, 30, 20);
    formTitle_ = new QLabel(this);
    formTitle_->setStyleSheet(QStringLiteral("font-size:16px;"));
    layout->addWidget(formTitle_);

    auto* form = new QFormLayout;
    // Shown until readRemembered replaces it below.
    lineIP_ = new QLineEdit(QStringLiteral("192.168.30.202"), this);
    lineIP_->setObjectName(QStringLiteral("LineIP"));
    lineIP_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(
            "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b")),
        this));
    linePort_ = new QLineEdit(QStringLiteral("12345"), this);
    linePort_->setObjectName(QStringLiteral("LinePort"));
    linePort_->setValidator(new QIntValidator(0, 100000000, this));
    mask_ = new QLineEdit(QStringLiteral("255.255.255.0"), this);
    // The mask is read-only yet still passed to parseRequest with the other fields.
    mask_->setEnabled(false);
    maskCaption_ = new QLabel(this);
    form->addRow(QStringLiteral("IP："), lineIP_);
    form->addRow(maskCaption_, mask_);
    form->addRow(QStringLiteral("Port："), linePort_);
    layout->addLayout(form);

    progress_ = new QProgressBar(this);
    progress_->hide();
    layout->addWidget(progress_);
    layout->addStretch();
    writeButton_ = new QPushButton(this);
    writeButton_->setObjectName(QStringLiteral("pushButton"));
    writeButton_->setStyleSheet(QLatin1String(kWriteStyle));
    layout->addWidget(writeButton_, 0, Qt::AlignHCenter);
    // Wired by hand; the object name alone connects nothing without connectSlotsByName.
    connect(writeButton_, &QPushButton::clicked, this, &ChangeIPConfig::on_pushButton_clicked);

    frame_ = new FramelessWindow(this, {tr("修改IP")});
    // The frame's close button goes through close(), so closeEvent still emits
    // closeChangeIPConfig.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    // The library call goes on the device's worker; the sequence only gets its result.
    sequence_ = new ipconfig::ChangeSequence(configFile_, nullptr, this);
    // Marks the current device disconnected by its handle; with no current device nothing happens.
    connect(sequence_, &ipconfig::ChangeSequence::dropDevice, this, [this] {
        if (KOR910Device* device = params_->currentDevice()) emit device->setDisconnected(device->handle());
    });
    connect(sequence_, &ipconfig::ChangeSequence::stored, this, [this](bool written) {
        // A failed store only warns; the change itself is not undone.
        if (!written) params_->showWarning(tr("无法写入文件：%1").arg(configFile_));
    });
    connect(sequence_, &ipconfig::ChangeSequence::tellUser, this, [this] {
        // With question false the box has only OK, and the result is ignored.
        ask_(params_->promptTitle(), tr("成功修改ip，请重新上电连接!"), false);
        emit changeFinished();
    });
    connect(sequence_, &ipconfig::ChangeSequence::failed, this, [this] {
        params_->showWarning(MessageId::WriteFailed);
        // Only failure re-enables the button; after success it stays disabled.
        writeButton_->setEnabled(true);
    });

    // Returns true when the first button, OK, is chosen; as a member function object it can be
    // replaced.
    ask_ = [this](const QString& title, const QString& text, bool question) {
        return MyMessageBox::ask(this, title, text, question ? MyMessageBox::Question : MyMessageBox::Information,
                                 question ? MyMessageBox::OkCancel : MyMessageBox::OkOnly) == 0;
    };

    const ipconfig::Remembered remembered = ipconfig::readRemembered(configFile_);
    // Both fields are overwritten only when a remembered entry was found.
    if (remembered.found) {
        lineIP_->setText(remembered.ip);
        linePort_->setText(remembered.port);
    }
    // Called last because it sets the texts of every widget created above and the frame's title.
    retranslate();
}

ChangeIPConfig::~ChangeIPConfig() = default;

void ChangeIPConfig::setWaitMs(int ms) { sequence_->setWaitMs(ms); }

void ChangeIPConfig::retranslate() {
    formTitle_->setText(tr("修改IP配置"));
    maskCaption_->setText(tr("子网掩码："));
    mask_->setToolTip(tr("只读"));
    writeButton_->setText(tr("设置"));
    // The frame title follows isChinese directly instead of going through tr.
    frame_->setTitle(params_->isChinese() ? QStringLiteral("修改IP") : QStringLiteral("Modify IP Configuration"));
}

void ChangeIPConfig::ChangeLanguge(QString language) {
    Q_UNUSED(language);
    retranslate();
}

void ChangeIPConfig::on_pushButton_clicked() {
    // When not idle the click simply returns.
    if (!params_->idle(guard::Everything)) return;
    // A click while a change is still running is ignored.
    if (sequence_->isRunning()) return;
    const ipconfig::Request request = ipconfig::parseRequest(lineIP_->text(), mask_->text(), linePort_->text());
    // An empty field gets the generic parameter error; every other refusal gets its own text in
    // the current language.
    if (request.refusal == ipconfig::Request::Refusal::EmptyField) {
        params_->showWarning(MessageId::ParameterError);
        return;
    }
    if (!request.ok()) {
        params_->showWarning(ipconfig::refusalText(request.refusal, params_->language()));
        return;
    }
    if (!ask_(params_->promptTitle(), tr("是否修改当前IP?"), true)) return;
    KOR910Device* device = params_->currentDevice();
    // Without a device this returns after the confirmation, leaving the button enabled.
    if (device == nullptr || device->commands() == nullptr) return;

    writeButton_->setEnabled(false);
    // The sequence is started before the job is queued, so it is running when sent arrives.
    sequence_->start(request);
    // Guards the completion against the sequence being destroyed with this dialog before the
    // worker finishes.
    QPointer<ipconfig::ChangeSequence> sequence(sequence_);
    device->commands()->submit(
        QStringLiteral("camera address"),
        [request](const CommandContext& c) {
            // The sender bound to the job's handle is applied to the request; only KOR3D_OK counts
            // as success.
            const uint8_t r = ipconfig::sdkSender(c.handle())(request);
            return CommandResult{r == KOR3D_OK, r, {}};
        },
        this, [sequence](const CommandResult& result) {
            // Only the result code is forwarded; the sequence decides what follows.
            if (sequence != nullptr) sequence->sent(result.code);
        });
}

void ChangeIPConfig::onButtonCloseClicked() { close(); }

void ChangeIPConfig::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closeChangeIPConfig();
}

void ChangeIPConfig::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}

namespace {

// Runs during static initialisation, so the window is listed before any tool window is opened.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("ip"), QStringLiteral("camera IP change: address, mask and port written into the camera"),
     [](const ToolWindowContext& c) { return new ChangeIPConfig(c.params, c.parent); }});

}  // namespace
