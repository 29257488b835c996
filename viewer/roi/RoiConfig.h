// The ROI configuration window ("敏感区域配置"): the eight ROIs of one group as read from the
// camera, the enabled ones editable (reference distance, range limits in m, alarm threshold) and
// sent back with "发送设定", and every 50 ms the alarm state of each enabled ROI in its
// "显示区域" cell. The camera calls run as jobs on the device's command worker.
#pragma once

#include "RoiConfigLogic.h"

#include <QDialog>
#include <QTimer>

class FramelessWindow;
class GlobalParams;
class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

class RoiConfig : public QDialog {
    Q_OBJECT

public:
    explicit RoiConfig(GlobalParams* params, QWidget* parent = nullptr);

    QStandardItemModel* model() const { return model_; }
    // The values of the eight rows as the model holds them.
    std::array<kor910::roi::RowValues, kor910::roi::kRoisPerGroup> rowValues() const;

signals:
    void closeRoiConfig();
    // A job of this window was answered (tests wait for it).
    void jobDone();

public slots:
    void onButtonCloseClicked();
    void on_pushButton_sendSolidRoiConfig_clicked();
    void on_pushButton_refreshSolidRoi_clicked();
    void on_comboBox_RoiGroupIndex_currentIndexChanged(int index);
    void changeItem();
    void TimerOut();
    void ChangeLanguge(const QString& code);

private slots:
    void onDeviceStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTable();   // read from the camera, then fill
    void fillModel();    // from the tables of GlobalParams
    void selectGroupQuietly(int g);
    void retranslate();

    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    QComboBox* comboBox_RoiGroupIndex = nullptr;
    QPushButton* pushButton_refreshSolidRoi = nullptr;
    QPushButton* pushButton_sendSolidRoiConfig = nullptr;
    QTableView* tableView = nullptr;
    QStandardItemModel* model_ = nullptr;
    QTimer alarmTimer_;
    bool waitingForDevice_ = false;  // opened without a device: read when one has started
};
