/*
 * Builds and drives the firmware upgrade window. Picking a file runs choosePackage, which shows
 * the file's facts, checks the package and either stores its type or refuses it. The upgrade
 * button hands that type and a fresh device link to the firmware worker and emits Updata. The
 * worker's runProgressBar reports then fill the bar, the state label and the notices. storedType_
 * gates the upgrade, while transferring_ and the worker's flags block closing until a verdict
 * arrives; opening the window, or a camera connecting while it is open, reads the camera's version
 * through the device's command queue.
 */
#include "tools/UpdataFirmwareForm.h"

#include "chrome/FramelessWindow.h"
#include "chrome/ToolWindows.h"
#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "tools/FirmwareLink.h"
#include "tools/ToolTexts.h"
#include "tools/UpdataThread.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>
#include <memory>

using namespace kor910;

namespace {

// Shared by the browse and upgrade buttons; the disabled rule greys the upgrade button while a
// transfer runs.
const char* const kButtonStyle =
    "QPushButton{border:none;border-radius:3px;color:white;font-size:15px;min-height:28px;min-width:90px;"
    "background-color:rgb(70,70,70);}"
    "QPushButton:hover{background-color:rgb(82,82,85);}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}"
    "QPushButton:disabled{color:rgb(150,150,150);background-color:rgb(55,55,55);}";

}  // namespace

UpdataFirmwareForm::UpdataFirmwareForm(GlobalParams* params, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), params_(params) {
    setWindowModality(Qt::WindowModal);
    resize(570, 450);
    setMinimumSize(570, 450);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 44, 20, 16);
    layout->setSpacing(10);

    auto* fileRow = new QHBoxLayout;
    sourceFileLine_ = new QLineEdit(this);
    sourceFileLine_->setObjectName(QStringLiteral("sourceFileLine"));
    sourceFileLine_->setReadOnly(true);
    browseBtn_ = new QPushButton(this);
    browseBtn_->setObjectName(QStringLiteral("browseBtn"));
    browseBtn_->setStyleSheet(QLatin1String(kButtonStyle));
    fileRow->addWidget(sourceFileLine_, 1);
    fileRow->addWidget(browseBtn_);
    layout->addLayout(fileRow);

    auto* info = new QGridLayout;
    // Value labels are selectable so the user can copy a name or a version.
    const auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    firmwareName_ = value("firmwareName");
    firmwareTime_ = value("firmwareTime");
    firmwareSize_ = value("firmwareSize");
    firmwareType_ = value("firmwareType");
    labelFirmwareVersion_ = value("labelFirmwareVersion");
    labelBuildTime_ = value("LabelBuildTime");
    QLabel* values[6] = {firmwareName_, firmwareTime_, firmwareSize_, firmwareType_, labelFirmwareVersion_,
                         labelBuildTime_};
    // Row i pairs captions_[i] with values[i], and retranslate fills the captions in the same
    // order, so both arrays must stay aligned.
    for (int i = 0; i < 6; ++i) {
        captions_[i] = new QLabel(this);
        captions_[i]->setMinimumWidth(90);
        info->addWidget(captions_[i], i, 0);
        info->addWidget(values[i], i, 1);
    }
    info->setColumnStretch(1, 1);
    layout->addLayout(info);

    auto* types = new QHBoxLayout;
    radioFirmware_ = new QRadioButton(this);
    radioFirmware_->setObjectName(QStringLiteral("radioButton"));
    radioScript_ = new QRadioButton(this);
    radioScript_->setObjectName(QStringLiteral("radioButton_3"));
    radioAlgorithm_ = new QRadioButton(this);
    radioAlgorithm_->setObjectName(QStringLiteral("radioButton_2"));
    radioDriver_ = new QRadioButton(this);
    radioDriver_->setObjectName(QStringLiteral("radioButton_4"));
    for (QRadioButton* r : {radioFirmware_, radioScript_, radioAlgorithm_, radioDriver_}) {
        // They show what the package is; the package decides, not the user.
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->setFocusPolicy(Qt::NoFocus);
        types->addWidget(r);
    }
    layout->addLayout(types);

    upDataState_ = new QLabel(this);
    upDataState_->setObjectName(QStringLiteral("upDataState"));
    upDataState_->setStyleSheet(QStringLiteral("color:red;font-size:15px;"));
    layout->addWidget(upDataState_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setAlignment(Qt::AlignCenter);
    layout->addWidget(progress_);
    layout->addStretch();
    upDataBtn_ = new QPushButton(this);
    upDataBtn_->setObjectName(QStringLiteral("upDataBtn"));
    upDataBtn_->setStyleSheet(QLatin1String(kButtonStyle));
    layout->addWidget(upDataBtn_, 0, Qt::AlignHCenter);

    // The frame's close button goes through onButtonCloseClicked, so closeEvent's guard applies to
    // it too.
    frame_ = new FramelessWindow(this, {tr("固件升级")});
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    connect(browseBtn_, &QPushButton::clicked, this, &UpdataFirmwareForm::on_browseBtn_clicked);
    connect(upDataBtn_, &QPushButton::clicked, this, &UpdataFirmwareForm::on_upDataBtn_clicked);
    // Both connections are automatic, so with the worker on its own thread Updata runs there and
    // its reports arrive queued on the window's thread; without a worker nothing is wired, and the
    // upgrade click returns early.
    if (UpdataThread* worker = params_->firmwareWorker()) {
        connect(this, &UpdataFirmwareForm::Updata, worker, &UpdataThread::Updata);
        connect(worker, &UpdataThread::runProgressBar, this, &UpdataFirmwareForm::runProgressBar);
    }
    // A camera connected while the window is open shows its version too.
    connect(params_, &GlobalParams::setConnectOK, this, [this] {
        if (isVisible()) readVersion();
    });
    browseBtn_->setFocus();
    retranslate();
}

UpdataFirmwareForm::~UpdataFirmwareForm() = default;

// Uses the same context as tr(), so catalog entries for literal texts also translate strings that
// only exist at run time, such as the stored state text or a refusal notice.
QString UpdataFirmwareForm::translated(const QString& chinese) const {
    return QCoreApplication::translate("UpdataFirmwareForm", chinese.toUtf8().constData());
}

void UpdataFirmwareForm::retranslate() {
    sourceFileLine_->setPlaceholderText(tr("固件绝对路径：只读"));
    browseBtn_->setText(tr("浏览"));
    const QString captions[6] = {tr("文件名:  "), tr("生成时间:"), tr("文件大小:"), tr("文件类型:"), tr("固件版本："),
                                 tr("生成时间：")};
    for (int i = 0; i < 6; ++i) captions_[i]->setText(captions[i]);
    radioFirmware_->setText(tr("固件    "));
    radioScript_->setText(tr("脚本    "));
    radioAlgorithm_->setText(tr("算法    "));
    radioDriver_->setText(tr("驱动程序"));
    upDataBtn_->setText(tr("升级"));
    // The state label keeps its Chinese source in the "source" property, so a language change can
    // translate it again; an empty label stays empty.
    if (!upDataState_->text().isEmpty()) upDataState_->setText(translated(upDataState_->property("source").toString()));
    frame_->setTitle(params_->isChinese() ? QStringLiteral("固件升级") : QStringLiteral("Firmware Upgrade"));
}

void UpdataFirmwareForm::ChangeLanguge(QString language) {
    Q_UNUSED(language);
    retranslate();
}

void UpdataFirmwareForm::readVersion() {
    KOR910Device* device = params_->currentDevice();
    // Without a device or its command queue only a warning appears, and versionShown is not
    // emitted.
    if (device == nullptr || device->commands() == nullptr) {
        params_->showWarning(tr("设备未连接!"));
        return;
    }
    // Shared so the buffer outlives this call: the query fills it, and the completion callback
    // reads it later.
    auto version = std::make_shared<std::array<uint8_t, 6>>();
    device->commands()->submit(
        QStringLiteral("firmware version"),
        [version](const CommandContext& c) {
            const uint8_t r = KOR3D_GetDeviceVersion(c.handle(), version->data());
            return CommandResult{r == KOR3D_OK, r, {}};
        },
        this, [this, version](const CommandResult& result) {
            if (!result.ok) {
                params_->showWarning(tr("读取数据失败，请重试!"));
                emit versionShown(false);
                return;
            }
            uint8_t v[6];
            // Copied into a plain array because the text helpers take a reference to uint8_t[6].
            std::copy(version->begin(), version->end(), v);
            // Example: bytes {23,6,12,1,3,2} show "2023/06/12" and " V1.3.2".
            labelBuildTime_->setText(firmware::buildTimeText(v));
            labelFirmwareVersion_->setText(firmware::versionLabelText(v));
            emit versionShown(true);
        });
}

void UpdataFirmwareForm::on_browseBtn_clicked() {
    // A cancelled dialog gives an empty path; choosePackage then clears path_ but keeps
    // storedType_ and the labels, so a later upgrade stops at the file-exists check.
    choosePackage(QFileDialog::getOpenFileName(this, tr("读取文件")));
}

void UpdataFirmwareForm::setChoice(firmware::Choice choice) {
    // Exclusive buttons cannot all be cleared while exclusive.
    for (QRadioButton* r : {radioFirmware_, radioScript_, radioAlgorithm_, radioDriver_}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
    }
    radioFirmware_->setChecked(choice == firmware::Choice::Firmware);
    radioDriver_->setChecked(choice == firmware::Choice::Driver);
    radioScript_->setChecked(choice == firmware::Choice::Script);
    for (QRadioButton* r : {radioFirmware_, radioScript_, radioAlgorithm_, radioDriver_}) r->setAutoExclusive(true);
}

// Zeroing storedType_ is what makes the upgrade click refuse; the path field is cleared, but path_
// still names the file.
void UpdataFirmwareForm::refuse(const QString& notice, bool uncheck) {
    firmwareType_->setText(QStringLiteral("Error"));
    storedType_ = 0;
    sourceFileLine_->clear();
    if (uncheck) setChoice(firmware::Choice::None);
    params_->showWarning(notice);
}

void UpdataFirmwareForm::choosePackage(const QString& path) {
    path_ = path;
    if (path.isEmpty()) return;
    const QFileInfo fileInfo(path);
    sourceFileLine_->setText(path);
    firmwareName_->setText(fileInfo.fileName());
    // A creation time is not recorded on every file system, so an invalid birthTime falls back to
    // the last modification.
    const QDateTime created = fileInfo.birthTime().isValid() ? fileInfo.birthTime() : fileInfo.lastModified();
    firmwareTime_->setText(created.toString(QStringLiteral("yyyy/MM/d  hh:mm:ss")));
    firmwareSize_->setText(QString::number(fileInfo.size()) + tr("字节"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The type label from an earlier package stays shown, but the zero type keeps this file
        // from being sent.
        storedType_ = 0;
        params_->showWarning(tr("无法打开该文件!"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const firmware::PackageInfo info =
        firmware::checkPackage(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    if (!info.accepted()) {
        // Only a wrong type or a too-short file also unchecks the type buttons; other refusals
        // leave the previous choice shown.
        refuse(translated(QString::fromStdString(firmware::refusalNotice(info))),
               info.verdict == firmware::PackageInfo::Verdict::WrongType ||
                   info.verdict == firmware::PackageInfo::Verdict::TooShort);
        return;
    }
    firmwareType_->setText(QString::fromStdString(info.typeText));
    setChoice(info.choice);
    storedType_ = info.storedType;
}

void UpdataFirmwareForm::on_upDataBtn_clicked() {
    if (storedType_ == 0) {
        params_->showWarning(tr("请选择正确的固件包!"));
        return;
    }
    if (!params_->idle(guard::Everything)) return;
    // Checked again at click time because the file may have been moved since it was chosen; the
    // worker rereads and rechecks it itself.
    if (!QFileInfo::exists(path_)) {
        params_->showWarning(tr("无法打开该文件!"));
        return;
    }
    UpdataThread* worker = params_->firmwareWorker();
    KOR910Device* device = params_->currentDevice();
    if (worker == nullptr || device == nullptr) return;
    upDataBtn_->setEnabled(false);
    // A new link for each upgrade, bound to the current device's handle; the worker keeps it until
    // setLink is called again.
    auto link = std::make_shared<SdkFirmwareLink>(device->handle());
    worker->setLink(link);
    worker->setFirmwareType(storedType_);
    // The heartbeat is stopped before Updata is emitted; the worker's finish gives it back on
    // every ending.
    link->stopHeartbeat();
    // Set before the emit, so closing is refused even before the worker's first report.
    transferring_ = true;
    emit Updata(path_);
}

void UpdataFirmwareForm::runProgressBar(double progress, ERR_CODE_ENUM code) {
    // Example: 0.5 with ERR_CODE_PROGRESS gives bar 50, no state change, no notice and a disabled
    // button; ERR_CODE_SUCCESS gives 100, a state text, the success prompt and an enabled button.
    const firmware::ProgressView view = firmware::progressView(progress, code);
    progress_->setValue(view.barValue);
    if (view.setState) {
        upDataState_->setProperty("source", view.stateText);
        upDataState_->setText(translated(view.stateText));
    }
    if (!view.notice.isEmpty()) {
        if (view.successNotice)
            params_->showPrompt(translated(view.notice));
        else
            params_->showWarning(translated(view.notice));
    }
    upDataBtn_->setEnabled(view.enableButton);
    // Any code other than progress is a verdict, so closing is allowed again.
    if (code != ERR_CODE_PROGRESS) transferring_ = false;
}

void UpdataFirmwareForm::onButtonCloseClicked() { close(); }

void UpdataFirmwareForm::showEvent(QShowEvent* event) {
    // Each opening from the device tree shows the camera's version as it is now.
    if (!event->spontaneous()) readVersion();
    QWidget::showEvent(event);
}

void UpdataFirmwareForm::closeEvent(QCloseEvent* event) {
    const UpdataThread* worker = params_->firmwareWorker();
    // Three flags are checked: the window's own, set from the click to the verdict; the
    // program-wide one; and the worker's, set from the announcement to the end.
    if (transferring_ || params_->firmwareUpgrading() || (worker != nullptr && worker->isUpgrading())) {
        params_->showWarning(tr("请先等待固件升级完成!"));
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit closeUpdataFirmwareForm();
}

void UpdataFirmwareForm::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}

namespace {

// Registers the window with ToolWindows during static initialisation under the key "firmware",
// with a factory that receives the context's params and parent.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("firmware"), QStringLiteral("firmware upgrade: check a package and send it to the camera"),
     [](const ToolWindowContext& c) { return new UpdataFirmwareForm(c.params, c.parent); }});

}  // namespace
