/*
 * A dialog that finds a camera by its announcement and then connects to it. A search binds the
 * AnnouncementListener, which was given the shared UdpFifoThread parser, and runs two timers. The
 * dots timer animates the caption and ends the search after kGiveUpTicks; the progress timer
 * advances a tenths-of-percent value. The parser's FindIP ends a search, shows the address and
 * offers the connect button. searching_ and connecting_ hold the dialog's state; reset(),
 * stopSearch() and closeEvent() each stop the dots timer and release the socket.
 */
#include "tools/ScanIP.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyMessageBox.h"
#include "chrome/ToolWindows.h"
#include "core/DeviceConnect.h"
#include "core/GlobalParams.h"
#include "tools/AnnouncementListener.h"
#include "tools/ToolTexts.h"
#include "tools/UdpFifoThread.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace kor910;

namespace {

const char* const kButtonStyle =
    "QPushButton{border:none;border-radius:3px;color:white;font-size:15px;min-height:28px;min-width:110px;"
    "background-color:rgb(70,70,70);}"
    "QPushButton:hover{background-color:rgb(82,82,85);}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}"
    "QPushButton:disabled{color:rgb(150,150,150);}";

}  // namespace

UdpFifoThread* ScanIP::fifo() {
    // One parser for the whole program: it is created and started on first use and shared by every
    // ScanIP, and the dialogs only pause, resume and clear it.
    static UdpFifoThread* instance = nullptr;
    if (instance == nullptr) {
        // Child of the application object: its destructor stops and joins the thread at exit.
        instance = new UdpFifoThread(QCoreApplication::instance());
        instance->start();
    }
    return instance;
}

ScanIP::ScanIP(GlobalParams* params, QWidget* parent, const QHostAddress& address, quint16 port)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      params_(params),
      listenAddress_(address),
      requestedPort_(port) {
    setModal(true);
    resize(480, 330);
    setMinimumSize(480, 330);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 44, 24, 20);
    layout->setSpacing(12);

    description_ = new QLabel(this);
    description_->setWordWrap(true);
    layout->addWidget(description_);

    searchPanel_ = new QWidget(this);
    auto* searchRow = new QHBoxLayout(searchPanel_);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchCaption_ = new QLabel(searchPanel_);
    dotsFormer_ = new QLabel(searchPanel_);
    dotsFormer_->setObjectName(QStringLiteral("lable_former"));
    dotsFormer_->setStyleSheet(QStringLiteral("color:rgb(247,105,0);"));
    dotsLater_ = new QLabel(searchPanel_);
    dotsLater_->setObjectName(QStringLiteral("lable_later"));
    searchRow->addWidget(searchCaption_);
    searchRow->addWidget(dotsFormer_);
    searchRow->addWidget(dotsLater_);
    searchRow->addStretch();
    layout->addWidget(searchPanel_);

    // Builds a caption and a selectable value label on a new panel, and hands both back through
    // the reference parameters.
    const auto resultRow = [this](QWidget*& panel, QLabel*& value, const QString& caption) {
        panel = new QWidget(this);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        auto* captionLabel = new QLabel(caption, panel);
        captionLabel->setMinimumWidth(60);
        value = new QLabel(panel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(QStringLiteral("color:rgb(170,255,127);font-size:16px;"));
        row->addWidget(captionLabel);
        row->addWidget(value, 1);
    };
    resultRow(ipPanel_, ipLabel_, QStringLiteral("IP："));
    resultRow(portPanel_, portLabel_, QStringLiteral("Port："));
    layout->addWidget(ipPanel_);
    layout->addWidget(portPanel_);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setAlignment(Qt::AlignCenter);
    layout->addWidget(progress_);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    searchButton_ = new QPushButton(this);
    searchButton_->setObjectName(QStringLiteral("pushButton"));
    connectButton_ = new QPushButton(this);
    connectButton_->setObjectName(QStringLiteral("BtnConnect"));
    for (QPushButton* b : {searchButton_, connectButton_}) b->setStyleSheet(QLatin1String(kButtonStyle));
    buttons->addStretch();
    buttons->addWidget(searchButton_);
    buttons->addWidget(connectButton_);
    buttons->addStretch();
    layout->addLayout(buttons);

    frame_ = new FramelessWindow(this, {tr("自动搜索设备")});
    // The frame's close goes through onButtonCloseClicked, so it reaches closeEvent like any other
    // close.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    connect(searchButton_, &QPushButton::clicked, this, &ScanIP::on_pushButton_clicked);
    connect(connectButton_, &QPushButton::clicked, this, &ScanIP::on_BtnConnect_clicked);
    dotsTimer_.setInterval(search::kDotsIntervalMs);
    progressTimer_.setInterval(search::kProgressIntervalMs);
    connect(&dotsTimer_, &QTimer::timeout, this, &ScanIP::dynamicTimerOut);
    connect(&progressTimer_, &QTimer::timeout, this, &ScanIP::TimerOut);

    UdpFifoThread* parser = fifo();
    // Queued, so HasFind always runs on the dialog's thread, whatever thread the parser emits
    // from.
    connect(parser, &UdpFifoThread::FindIP, this, &ScanIP::HasFind, Qt::QueuedConnection);
    listener_ = new AnnouncementListener(parser, this);

    // A replaceable confirmation; answer 0 from the message box counts as OK.
    confirm_ = [this](const QString& title, const QString& text) {
        return MyMessageBox::ask(this, title, text, MyMessageBox::Question, MyMessageBox::OkCancel) == 0;
    };
    retranslate();
    reset();
}

ScanIP::~ScanIP() {
    // The parser outlives the dialog, so it is paused here rather than stopped.
    fifo()->setPaused(true);
}

quint16 ScanIP::listenPort() const { return listener_->port(); }

bool ScanIP::bindSocket() {
    // Closing first lets a repeated search bind again to the same port.
    listener_->close();
    if (listener_->bind(listenAddress_, requestedPort_)) return true;
    params_->showWarning(tr("无法监听UDP端口%1：%2").arg(requestedPort_).arg(listener_->errorString()));
    return false;
}

void ScanIP::releaseSocket() {
    listener_->setSearching(false);
    listener_->close();
}
QString ScanIP::foundIp() const { return ipLabel_->text(); }
QString ScanIP::foundPort() const { return portLabel_->text(); }

void ScanIP::retranslate() {
    description_->setText(tr("该功能用于忘记设备IP后自动找回。"));
    searchCaption_->setText(tr("搜索中"));
    connectButton_->setText(tr("立即连接"));
    searchButton_->setText(searching_ ? tr("停止搜索") : tr("开始搜索"));
    frame_->setTitle(params_->isChinese() ? QStringLiteral("自动搜索设备") : QStringLiteral("Auto Search Equipment"));
}

void ScanIP::ChangeLanguge(QString language) {
    Q_UNUSED(language);
    retranslate();
}

void ScanIP::resetDots() {
    dotsFormer_->clear();
    dotsLater_->setText(QStringLiteral(".........."));
}

// Back to idle: timers off, socket released, parser resumed, and only the search caption visible.
void ScanIP::reset() {
    dotsTimer_.stop();
    progressTimer_.stop();
    searching_ = false;
    releaseSocket();
    searchButton_->setText(tr("开始扫描"));
    resetDots();
    dotCounter_ = 0;
    progressValue_ = 0;
    fifo()->setPaused(false);
    searchPanel_->show();
    ipPanel_->hide();
    portPanel_->hide();
    connectButton_->hide();
    progress_->hide();
    progress_->setValue(0);
}

void ScanIP::stopSearch() {
    searching_ = false;
    releaseSocket();
    searchButton_->setText(tr("开始搜索"));
    dotsTimer_.stop();
    resetDots();
}

void ScanIP::on_pushButton_clicked() {
    if (searching_) {
        stopSearch();
        progressTimer_.stop();
        progress_->hide();
        return;
    }
    // The user must confirm first; a cancel or a failed bind leaves the dialog idle with nothing
    // started.
    if (!confirm_(tr("提示"), tr("请将设备重新上电后，点击确定"))) return;
    if (!bindSocket()) return;
    searchPanel_->show();
    progress_->show();
    ipPanel_->hide();
    portPanel_->hide();
    connectButton_->hide();
    searchButton_->setText(tr("停止搜索"));
    progressValue_ = 0;
    progress_->setValue(0);
    // Starts at 0.0 with one decimal, the same format TimerOut uses.
    progress_->setFormat(tr("搜索中：%1%").arg(0.0, 0, 'f', 1));
    // What the parser still holds from an earlier search is old news.
    fifo()->clear();
    // searching_ is set only after the socket is bound and the parser cleared, just before the
    // listener and both timers start.
    searching_ = true;
    listener_->setSearching(true);
    dotsTimer_.start();
    progressTimer_.start();
}

void ScanIP::dynamicTimerOut() {
    ++dotCounter_;
    const search::DotLabels d = search::dots(dotCounter_);
    dotsFormer_->setText(d.former);
    dotsLater_->setText(d.later);
    // Until the limit, each tick only redraws the dots.
    if (dotCounter_ < search::kGiveUpTicks) return;
    // 50 s without an announcement of our model.
    dotCounter_ = 0;
    stopSearch();
    progressTimer_.stop();
    progressValue_ = 0;
    progress_->setValue(0);
    progress_->setFormat(tr("搜索中：0%"));
    params_->showWarning(tr("未搜索到有效设备，请重试!"));
}

void ScanIP::TimerOut() {
    // progressValue_ counts tenths of a percent: 457 is shown as "45.7%", while the bar gets its
    // own mapped value.
    progressValue_ = search::nextProgress(progressValue_);
    progress_->setValue(search::progressBarValue(progressValue_));
    progress_->setFormat(tr("搜索中：%1%").arg(progressValue_ / 10.0, 0, 'f', 1));
}

void ScanIP::HasFind(QString IP, ushort Port) {
    // The parser is paused and emptied before the panels change, and the progress timer stops so
    // that the 100% stays shown.
    fifo()->setPaused(true);
    fifo()->clear();
    stopSearch();
    searchPanel_->hide();
    ipPanel_->show();
    portPanel_->show();
    ipLabel_->setText(IP);
    portLabel_->setText(QString::number(Port));
    params_->showPrompt(tr("搜索成功!"));
    progress_->setFormat(tr("搜索完成：100%"));
    progress_->setValue(100);
    progressValue_ = 0;
    progressTimer_.stop();
    connectButton_->show();
}

void ScanIP::on_BtnConnect_clicked() {
    // connecting_ ignores further clicks until done() runs.
    if (connecting_) return;
    const uint8_t code = params_->busyState(guard::DeviceOptional);
    // Only an idle device or continuous measurement allows a connect; any other busy code is
    // reported and nothing changes.
    if (code != busy::kContinuous && code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    bool portOk = false;
    const uint16_t port = portLabel_->text().toUShort(&portOk);
    // toUShort rejects text outside 0..65535, so a port such as 70000 counts as a parameter error.
    if (ipLabel_->text().isEmpty() || portLabel_->text().isEmpty() || !portOk) {
        params_->showWarning(MessageId::ParameterError);
        return;
    }
    connecting_ = true;
    connectButton_->setEnabled(false);
    // Continuous measurement is stopped through StopRun only inside beforeAdd, so it keeps running
    // until connectDevice reaches the add step.
    const bool wasMeasuring = code == busy::kContinuous;
    ConnectSteps steps;
    steps.beforeAdd = [this, wasMeasuring] {
        if (wasMeasuring) emit StopRun();
    };
    // done() always enables the button again; the dialog closes only on success.
    steps.done = [this](bool ok) {
        connecting_ = false;
        connectButton_->setEnabled(true);
        if (!ok) {
            params_->showWarning(tr("设备连接失败，请重试!"));
            return;
        }
        close();
    };
    connectDevice(params_, ipLabel_->text(), port, this, std::move(steps));
}

void ScanIP::onButtonCloseClicked() { close(); }

void ScanIP::showEvent(QShowEvent* event) {
    // Every opening from the device tree starts from idle.
    if (!event->spontaneous()) reset();
    QDialog::showEvent(event);
}

void ScanIP::closeEvent(QCloseEvent* event) {
    // Stops everything a search started, whether the close comes from the frame, a successful
    // connect or the window system, then emits closeScanIP after the base handler.
    fifo()->setPaused(true);
    progressValue_ = 0;
    progressTimer_.stop();
    dotsTimer_.stop();
    searching_ = false;
    releaseSocket();
    QDialog::closeEvent(event);
    emit closeScanIP();
}

void ScanIP::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // The background is drawn by FramelessWindow instead of the default dialog paint.
    FramelessWindow::paintBackground(this);
}

namespace {

// Registered during static initialization under "search", with a factory that gives each new
// window the context's GlobalParams and parent.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("search"), QStringLiteral("device search: find a camera by its announcement and connect"),
     [](const ToolWindowContext& c) { return new ScanIP(c.params, c.parent); }});

}  // namespace
