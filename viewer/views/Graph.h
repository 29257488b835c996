// The curve window: the newest samples of one distance of the current camera (average, minimum
// or the selected pixel) plotted with Qwt every 50 ms, with their standard deviation. The
// samples are collected by the device while its curve recording flag is set; the window chooses
// the source, reads them and resets them. The logic lives in CurveModel.
#pragma once

#include "CurveStatistics.h"

#include <QDialog>
#include <QString>

class FramelessWindow;
class GlobalParams;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;

class Graph : public QDialog {
    Q_OBJECT

public:
    explicit Graph(GlobalParams* params, QWidget* parent = nullptr);
    ~Graph() override;

    const kor910::curve::CurveModel& model() const { return model_; }
    QString deviationText() const;

signals:
    void closeGraph();

public slots:
    void onButtonCloseClicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_spinBox_valueChanged(int arg1);
    void onButtonMinClicked();
    void on_BtnClear_clicked();
    void qwtTimerOut();
    void ChangeLanguge(QString code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void resetHistory();
    void retranslate();

    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
    QString language_ = QStringLiteral("ZH");
    kor910::curve::CurveModel model_;
    bool closing_ = false;
    uint8_t deviceHandle_ = 0x63;  // the device whose samples are plotted

    QComboBox* comboBox = nullptr;
    QSpinBox* spinBox = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* BtnClear = nullptr;
    QLabel* qwtTitle = nullptr;
    QLabel* typeCaption_ = nullptr;
    QLabel* countCaption_ = nullptr;
    QLabel* deviationCaption_ = nullptr;
    QwtPlot* qwtPlot = nullptr;
    QwtPlotCurve* curve_ = nullptr;
    QwtPlotGrid* grid_ = nullptr;
    QTimer* timer_ = nullptr;
};
