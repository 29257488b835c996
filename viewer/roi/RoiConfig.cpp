/*
 * A sensitive-area configuration dialog: a table with one row per ROI of the current group,
 * showing its reference distance, range limits and alarm threshold. The editable values sit in
 * spin boxes, and a display cell is coloured by the alarm state. Device reads and writes go
 * through submitRoiJob, whose finish callback updates the widgets and emits jobDone. Edited values
 * are kept in the model's UserRole data, and the send reads them back from there rather than from
 * the spin boxes. A 50 ms timer recolours the display column until the dialog closes.
 */
#include "RoiConfig.h"

#include "RoiJobs.h"
#include "RoiSequences.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyTitleBar.h"
#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

using namespace kor910;
using namespace kor910::roi;

namespace {

constexpr int kAlarmMs = 50;
// The background of each cell of a disabled ROI's row.
const QColor kDisabledRow(80, 80, 80);

// Maps a job failure to its warning. A range-check failure uses its own text in the current
// language, and None shows nothing.
void showFailure(GlobalParams* params, Failure f) {
    switch (f) {
    case Failure::ReadFailed: params->showWarning(MessageId::ReadFailed); break;
    case Failure::WriteFailed: params->showWarning(MessageId::WriteFailed); break;
    case Failure::RangeCheck: params->showWarning(rangeCheckText(params->language())); break;
    case Failure::None: break;
    }
}

}  // namespace

RoiConfig::RoiConfig(GlobalParams* params, QWidget* parent) : QDialog(parent), params_(params) {
    setObjectName(QStringLiteral("RoiConfig"));
    resize(830, 552);
    setWindowModality(Qt::WindowModal);
    FramelessWindow::Style style;
    style.title = tr("敏感区域配置");
    style.buttons = MyTitleBar::OnlyCloseButton;
    frame_ = new FramelessWindow(this, style);
    // The title bar's close button goes through close(), so closeEvent stops the timer and emits
    // closeRoiConfig.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 40, 10, 10);
    auto* bar = new QHBoxLayout;
    groupLabel_ = new QLabel(QStringLiteral("Group:"), this);
    comboBox_RoiGroupIndex = new QComboBox(this);
    comboBox_RoiGroupIndex->setObjectName(QStringLiteral("comboBox_RoiGroupIndex"));
    // Only groups 0 and 1 are offered; the combo index is passed straight to changeConfigGroup.
    comboBox_RoiGroupIndex->addItems({QStringLiteral("0"), QStringLiteral("1")});
    pushButton_refreshSolidRoi = new QPushButton(this);
    pushButton_refreshSolidRoi->setObjectName(QStringLiteral("pushButton_refreshSolidRoi"));
    pushButton_refreshSolidRoi->setIcon(QIcon(QStringLiteral(":/image/resources/reset.png")));
    pushButton_sendSolidRoiConfig = new QPushButton(this);
    pushButton_sendSolidRoiConfig->setObjectName(QStringLiteral("pushButton_sendSolidRoiConfig"));
    bar->addWidget(groupLabel_);
    bar->addWidget(comboBox_RoiGroupIndex);
    bar->addWidget(pushButton_refreshSolidRoi);
    bar->addStretch(1);
    bar->addWidget(pushButton_sendSolidRoiConfig);
    root->addLayout(bar);

    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    model_ = new QStandardItemModel(kRoisPerGroup, column::Count, this);
    tableView->setModel(model_);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->verticalHeader()->hide();
    // fillModel makes every item non-editable, so values change only through the spin boxes placed
    // over the cells.
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked);
    root->addWidget(tableView, 1);

    connect(comboBox_RoiGroupIndex, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RoiConfig::on_comboBox_RoiGroupIndex_currentIndexChanged);
    connect(pushButton_refreshSolidRoi, &QPushButton::clicked, this, &RoiConfig::on_pushButton_refreshSolidRoi_clicked);
    connect(pushButton_sendSolidRoiConfig, &QPushButton::clicked, this,
            &RoiConfig::on_pushButton_sendSolidRoiConfig_clicked);

    // fillModel first fills the table from the tables already held, so rows show before the read
    // started by buildTable finishes.
    retranslate();
    fillModel();
    buildTable();
    alarmTimer_.setInterval(kAlarmMs);
    connect(&alarmTimer_, &QTimer::timeout, this, &RoiConfig::TimerOut);
    alarmTimer_.start();
}

void RoiConfig::retranslate() {
    // Only the title has a separate English text; the other labels go through tr().
    frame_->setTitle(params_->language() == QLatin1String("EN") ? QStringLiteral(" Sensitive Area Configuration")
                                                                 : tr("敏感区域配置"));
    pushButton_sendSolidRoiConfig->setText(tr("发送设定"));
    pushButton_refreshSolidRoi->setToolTip(tr("从相机重新读取"));
    model_->setHorizontalHeaderLabels({tr("区域ID"), tr("参考距离"), tr("最大范围"), tr("最小范围"), tr("报警阈值"), tr("显示区域")});
}

void RoiConfig::ChangeLanguge(const QString&) { retranslate(); }

void RoiConfig::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }

void RoiConfig::closeEvent(QCloseEvent* event) {
    alarmTimer_.stop();
    emit closeRoiConfig();
    QDialog::closeEvent(event);
}

void RoiConfig::onButtonCloseClicked() { close(); }

// Blocks the combo's signals, so setting the index from code does not start another group-change
// job.
void RoiConfig::selectGroupQuietly(int g) {
    const QSignalBlocker block(comboBox_RoiGroupIndex);
    comboBox_RoiGroupIndex->setCurrentIndex(g);
}

void RoiConfig::buildTable() {
    // Opened before the connection (the command line): the table is read once a device started.
    QObject* main = parent();
    // Waits only when there is no device and the parent declares deviceStarted(int). Otherwise the
    // read is submitted at once, even without a device.
    if (!params_->hasDevice() && main != nullptr && main->metaObject()->indexOfSignal("deviceStarted(int)") >= 0) {
        // The flag keeps repeated refreshes from connecting the slot more than once.
        if (!waitingForDevice_) {
            waitingForDevice_ = true;
            connect(main, SIGNAL(deviceStarted(int)), this, SLOT(onDeviceStarted()));
        }
        return;
    }
    // The running state is taken when the job is submitted and captured by value.
    const bool running = params_->continuousRunning();
    submitRoiJob<bool>(
        params_, QStringLiteral("ROI configuration table"), this,
        [running](uint8_t handle, RoiTables& t) {
            refreshConfigTable(handle, t, running);
            return true;
        },
        [this](const bool&) {
            // The job may leave another group current; the combo follows currentGroup without
            // starting a change.
            selectGroupQuietly(params_->roiTables().currentGroup);
            fillModel();
            emit jobDone();
        });
}

void RoiConfig::onDeviceStarted() {
    // The flag and the disconnect make the wait one-shot, so a later deviceStarted does not
    // rebuild the table.
    if (!waitingForDevice_) return;
    waitingForDevice_ = false;
    disconnect(parent(), SIGNAL(deviceStarted(int)), this, SLOT(onDeviceStarted()));
    buildTable();
}

void RoiConfig::fillModel() {
    const RoiTables& t = params_->roiTables();
    for (int k = 0; k < kRoisPerGroup; ++k) {
        // Row k is ROI k of the current group. A disabled ROI gets greyed, read-only text and no
        // spin boxes.
        const KOR3D_SolidRoiConf& c = t.currentSolid(k);
        const bool enabled = c.enabled != 0;
        const RowValues v = rowValuesOf(c);
        const QString texts[column::Count] = {QString::number(k),        metresText(c.referenceDistance),
                                              metresText(c.rangeMax),    metresText(c.rangeMin),
                                              QString::number(c.alarmThreshold), QString()};
        for (int col = 0; col < column::Count; ++col) {
            auto* item = new QStandardItem(texts[col]);
            item->setTextAlignment(Qt::AlignCenter);
            item->setEditable(false);
            if (col == column::Id || col == column::Display || !enabled) item->setEnabled(false);
            if (!enabled) item->setBackground(kDisabledRow);
            model_->setItem(k, col, item);
            // setIndexWidget with nullptr drops any spin box left from a previous fill, so a ROI
            // that is now disabled keeps none.
            tableView->setIndexWidget(model_->index(k, col), nullptr);
        }
        // Numbers the model keeps for the send: the spin boxes write into them.
        model_->setData(model_->index(k, column::Reference), double(v.referenceM), Qt::UserRole);
        model_->setData(model_->index(k, column::RangeMax), double(v.rangeMaxM), Qt::UserRole);
        model_->setData(model_->index(k, column::RangeMin), double(v.rangeMinM), Qt::UserRole);
        model_->setData(model_->index(k, column::AlarmThreshold), uint(v.alarmThreshold), Qt::UserRole);
        // Disabled rows still get their UserRole numbers, so a send carries their current values.
        if (!enabled) continue;
        const float metres[3] = {v.referenceM, v.rangeMaxM, v.rangeMinM};
        for (int col = column::Reference; col <= column::RangeMin; ++col) {
            auto* box = new QDoubleSpinBox(tableView);
            box->setRange(0, 10);
            box->setDecimals(2);
            box->setSingleStep(0.1);
            box->setSuffix(QStringLiteral("m"));
            box->setValue(metres[col - column::Reference]);
            // The property name encodes the column and its value is the row plus one. changeItem
            // subtracts one and rejects any row outside 0 to kRoisPerGroup - 1.
            box->setProperty(spinBoxProperty(col), k + 1);
            connect(box, &QDoubleSpinBox::editingFinished, this, &RoiConfig::changeItem);
            tableView->setIndexWidget(model_->index(k, col), box);
        }
        auto* threshold = new QSpinBox(tableView);
        threshold->setRange(0, 65535);
        threshold->setValue(int(v.alarmThreshold));
        threshold->setProperty(spinBoxProperty(column::AlarmThreshold), k + 1);
        connect(threshold, &QSpinBox::editingFinished, this, &RoiConfig::changeItem);
        tableView->setIndexWidget(model_->index(k, column::AlarmThreshold), threshold);
    }
    // Colours the display cells at once, because the items were just replaced with ones that have
    // the default background.
    TimerOut();
}

void RoiConfig::changeItem() {
    QObject* box = sender();
    if (box == nullptr) return;
    // The column comes from the property's name and the row from its value; properties that name
    // no column are skipped.
    for (const QByteArray& name : box->dynamicPropertyNames()) {
        const int col = columnOfProperty(QString::fromLatin1(name));
        const int row = box->property(name.constData()).toInt() - 1;
        if (col < 0 || row < 0 || row >= kRoisPerGroup) continue;
        if (auto* d = qobject_cast<QDoubleSpinBox*>(box)) {
            const float value = float(d->value());
            model_->setData(model_->index(row, col), double(value), Qt::UserRole);
            // The shown text is rounded to two decimals, as in the spin box; the UserRole value is
            // what the send uses.
            model_->setData(model_->index(row, col), QString::number(double(value), 'f', 2), Qt::DisplayRole);
            static const char* const kLog[] = {"reference_range index =", "index_limitMax index =",
                                               "index_limitMin index ="};
            // kLog is indexed by col - Reference, which relies on Reference, RangeMax and RangeMin
            // being consecutive columns, as fillModel's loop does.
            qDebug() << kLog[col - column::Reference] << row << "value =" << value;
        } else if (auto* s = qobject_cast<QSpinBox*>(box)) {
            model_->setData(model_->index(row, column::AlarmThreshold), uint(s->value()), Qt::UserRole);
            model_->setData(model_->index(row, column::AlarmThreshold), QString::number(s->value()), Qt::DisplayRole);
            qDebug() << "index_alarmThreshold =" << row << "value =" << s->value();
        }
    }
}

// Reads each row's send values from UserRole, enabled or not; a cell holding no UserRole data
// reads as 0.
std::array<RowValues, kRoisPerGroup> RoiConfig::rowValues() const {
    std::array<RowValues, kRoisPerGroup> rows{};
    for (int k = 0; k < kRoisPerGroup; ++k) {
        rows[size_t(k)].referenceM = float(model_->index(k, column::Reference).data(Qt::UserRole).toDouble());
        rows[size_t(k)].rangeMaxM = float(model_->index(k, column::RangeMax).data(Qt::UserRole).toDouble());
        rows[size_t(k)].rangeMinM = float(model_->index(k, column::RangeMin).data(Qt::UserRole).toDouble());
        rows[size_t(k)].alarmThreshold = model_->index(k, column::AlarmThreshold).data(Qt::UserRole).toUInt();
    }
    return rows;
}

void RoiConfig::on_pushButton_sendSolidRoiConfig_clicked() {
    // While busy, the busy notice is shown and nothing is sent.
    const uint8_t code = params_->busyState(guard::SwitchAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    // rows is captured by value, so edits made after the click do not change what is sent.
    const auto rows = rowValues();
    const bool running = params_->continuousRunning();
    submitRoiJob<SequenceResult>(
        params_, QStringLiteral("ROI configuration send"), this,
        [rows, running](uint8_t handle, RoiTables& t) { return sendConfigTable(handle, t, rows, running); },
        [this](const SequenceResult& r) {
            showFailure(params_, r.failure);
            emit jobDone();
        });
}

void RoiConfig::on_pushButton_refreshSolidRoi_clicked() { buildTable(); }

// While busy, the combo snaps back to group 0 rather than the requested group.
void RoiConfig::on_comboBox_RoiGroupIndex_currentIndexChanged(int index) {
    const uint8_t code = params_->busyState(guard::SwitchAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        selectGroupQuietly(0);
        return;
    }
    const bool running = params_->continuousRunning();
    submitRoiJob<SequenceResult>(
        params_, QStringLiteral("ROI group"), this,
        [index, running](uint8_t handle, RoiTables& t) { return changeConfigGroup(handle, t, index, running); },
        [this](const SequenceResult& r) {
            if (!r.ok()) {
                showFailure(params_, r.failure);
                // On failure the combo shows group 0 and the table keeps its old rows.
                selectGroupQuietly(0);
            } else {
                selectGroupQuietly(params_->roiTables().currentGroup);
                fillModel();
            }
            emit jobDone();
        });
}

// Unchanged leaves the cell as it is, so a cell keeps its last red or black until alarmCells
// reports another state.
void RoiConfig::TimerOut() {
    const auto cells = alarmCells(params_->roiTables());
    for (int k = 0; k < kRoisPerGroup; ++k) {
        QStandardItem* item = model_->item(k, column::Display);
        if (item == nullptr) continue;
        switch (cells[size_t(k)]) {
        case AlarmCell::Red: item->setBackground(QColor(255, 0, 0)); break;
        case AlarmCell::Black: item->setBackground(QColor(0, 0, 0)); break;
        case AlarmCell::Unchanged: break;
        }
    }
}

namespace {
// Registers this window with ToolWindows under the name "roi-config", the name --open takes. Its
// factory parents the dialog to the context's parent, which buildTable checks for
// deviceStarted(int).
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("roi-config"), QStringLiteral("ROI configuration table"),
     [](const ToolWindowContext& c) { return new RoiConfig(c.params, c.parent); }});
}  // namespace
