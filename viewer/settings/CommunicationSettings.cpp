/*
 * Runs the connection window. Construction immediately starts a device scan on the library worker.
 * The scan writes into shared buffers whose lifetime covers both the worker and the GUI callback,
 * and the callback lists the found addresses or a default one. The connect button checks the
 * address shape and port on the GUI side, disables itself, and hands the attempt to connectDevice.
 * The done callback re-enables the button, emits connectFinished, and closes the window on
 * success. connectTo drives the same path by clicking the button.
 */
#include "settings/CommunicationSettings.h"

#include "core/ConnectionLog.h"
#include "core/DeviceConnect.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "chrome/FramelessWindow.h"
#include "chrome/ToolWindows.h"
#include "ui_CommunicationSettings.h"

#include <QCloseEvent>
#include <QIntValidator>
#include <QPointer>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <array>
#include <cstring>
#include <memory>

namespace {

const char* const kConnectStyle =
    "QPushButton{border:none;border-radius:3px;color:white;font-size:16px;background-color:rgb(40,160,80);}"
    "QPushButton:hover{background-color:rgb(60,180,100);}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}"
    "QPushButton:disabled{color:rgb(150,150,150);background-color:rgb(70,70,70);}";

}  // namespace

CommunicationSettings::CommunicationSettings(GlobalParams* params, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::CommunicationSettings>()),
      params_(params) {
    ui_->setupUi(this);

    // The frame must exist before applyTitle, which dereferences frame_.
    frame_ = new FramelessWindow(this, {tr("通信设置")});
    applyTitle();

    // A dotted quad, each part 0..255.
    const QRegularExpression ipPattern(QStringLiteral(
        "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    ui_->comboBoxIP->setValidator(new QRegularExpressionValidator(ipPattern, this));
    // This validator admits values far above 65535; the port conversion in the connect handler is
    // what limits them.
    ui_->lineEditPort->setValidator(new QIntValidator(0, 100000000, this));
    ui_->connectBtn->setStyleSheet(QLatin1String(kConnectStyle));

    // The scan starts at once, so the list is empty and Refresh is disabled until the result
    // arrives.
    on_pushButton_Refresh_clicked();
}

CommunicationSettings::~CommunicationSettings() = default;

QStringList CommunicationSettings::offeredAddresses() const {
    QStringList addresses;
    for (int i = 0; i < ui_->comboBoxIP->count(); ++i) {
        addresses << ui_->comboBoxIP->itemText(i);
    }
    return addresses;
}

MyTitleBar* CommunicationSettings::titleBar() const {
    return frame_->titleBar();
}

void CommunicationSettings::applyTitle() {
    frame_->setTitle(tr("通信设置"));
}

void CommunicationSettings::on_pushButton_Refresh_clicked() {
    // Listening for announcements takes two seconds: on the library worker.
    ui_->comboBoxIP->clear();
    ui_->pushButton_Refresh->setEnabled(false);
    // Both buffers are shared_ptr copies held by the worker lambda and the callback, so they
    // outlive this function until both have run.
    auto found = std::make_shared<std::array<KOR3D_IPText, KOR3D_SCAN_MAX_DEVICES>>();
    auto count = std::make_shared<uint8_t>(0);
    QPointer<CommunicationSettings> self(this);
    params_->library()->submit(
        QStringLiteral("device search"),
        [found, count](const kor910::CommandContext&) {
            *found = {};
            const uint8_t result = KOR3D_ScanDeviceIP(found->data(), count.get());
            // Only KOR3D_OK counts as success; the raw code travels along with it.
            return kor910::CommandResult{result == KOR3D_OK, result, {}};
        },
        this, [this, found, count](const kor910::CommandResult& result) {
            ui_->pushButton_Refresh->setEnabled(true);
            if (!result.ok) {
                params_->showWarning(tr("设备信息获取失败，请重试!"));
                // After a failed scan the default address is offered, so the list is never empty.
                ui_->comboBoxIP->addItem(QLatin1String(kDefaultAddress));
                return;
            }
            // The reported count is clamped to the array size: a count above
            // KOR3D_SCAN_MAX_DEVICES lists only that many entries.
            const int listed = std::min<int>(*count, KOR3D_SCAN_MAX_DEVICES);
            for (int i = 0; i < listed; ++i) {
                // Bounded: an entry without its terminating zero must not run into the next one.
                const size_t length = strnlen((*found)[i], sizeof((*found)[i]));
                ui_->comboBoxIP->addItem(QString::fromLatin1((*found)[i], static_cast<int>(length)));
            }
            // An empty but successful scan also falls back to the default address.
            if (listed == 0) {
                ui_->comboBoxIP->addItem(QLatin1String(kDefaultAddress));
            }
        });
}

void CommunicationSettings::connectTo(const QString& ip, const QString& port) {
    ui_->comboBoxIP->setEditText(ip);
    ui_->lineEditPort->setText(port);
    ui_->connectBtn->click();
}

void CommunicationSettings::on_connectBtn_clicked() {
    // The connection log is created before any check, even for attempts that are refused below.
    const kor910::ConnectionLog log;
    log.ensureExists();

    const QString ip = ui_->comboBoxIP->currentText().trimmed();
    const QString portText = ui_->lineEditPort->text().trimmed();
    if (ip.isEmpty() || portText.isEmpty()) {
        params_->showWarning(params_->message(kor910::MessageId::ParameterError));
        emit connectFinished(false);
        return;
    }
    const QStringList parts = ip.split(QLatin1Char('.'));
    // Only the shape is checked here: "10.0.0" has three parts and "10.0.0." has an empty fourth,
    // so both are refused.
    if (parts.size() != 4 || parts[3].isEmpty()) {
        params_->showWarning(tr("请输入正确的ip格式!"));
        emit connectFinished(false);
        return;
    }
    // The field takes numbers past 65535; those are refused rather than sent as port 0.
    bool portOk = false;
    // toUShort fails above 65535, so "70000" sets portOk to false.
    const uint16_t port = portText.toUShort(&portOk);
    if (!portOk) {
        params_->showWarning(params_->message(kor910::MessageId::ParameterError));
        emit connectFinished(false);
        return;
    }

    // The connect may take seconds (time-outs): on the library worker. The button waits.
    ui_->connectBtn->setEnabled(false);
    kor910::ConnectSteps steps;
    steps.done = [this](bool ok) {
        ui_->connectBtn->setEnabled(true);
        if (!ok) {
            params_->showWarning(tr("设备连接失败，请重试!"));
            emit connectFinished(false);
            return;
        }
        // connectFinished(true) is emitted before close(), so listeners hear of the success before
        // closeCommunicationSetting arrives.
        emit connectFinished(true);
        close();
    };
    kor910::connectDevice(params_, ip, port, this, std::move(steps));
}

void CommunicationSettings::ChangeLanguge(const QString& language) {
    // The argument is ignored; the texts come from whatever translator is installed.
    Q_UNUSED(language);
    ui_->retranslateUi(this);
    applyTitle();
}

void CommunicationSettings::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closeCommunicationSetting();
}

void CommunicationSettings::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // The frameless window paints its own background, and the default painting is not called.
    FramelessWindow::paintBackground(this);
}

namespace {

// The window registers as the "connection" tool window during static initialisation.
[[maybe_unused]] const bool registered = kor910::ToolWindows::add(
    {QStringLiteral("connection"), QStringLiteral("connection settings: address, port, connect"),
     [](const kor910::ToolWindowContext& context) { return new CommunicationSettings(context.params, context.parent); }});

}  // namespace
