// The firmware upgrade window "固件升级": choose a package, see what it is and the camera's
// current version, and send it with a progress bar and a verdict. The transfer runs on the
// program's firmware worker (GlobalParams::firmwareWorker()); the window only starts it and
// shows its reports.
#pragma once

#include "tools/FirmwarePackage.h"

#include <QWidget>

class FramelessWindow;
class GlobalParams;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class UpdataFirmwareForm : public QWidget {
    Q_OBJECT

public:
    UpdataFirmwareForm(GlobalParams* params, QWidget* parent = nullptr);
    ~UpdataFirmwareForm() override;

public slots:
    // The file choice after the dialog: check the package at path and show what it is.
    void choosePackage(const QString& path);

public:
    // Reads the camera's version into the version labels (on opening).
    void readVersion();

    uint8_t storedType() const { return storedType_; }
    QLabel* typeLabel() const { return firmwareType_; }
    QLabel* versionLabel() const { return labelFirmwareVersion_; }
    QLabel* buildTimeLabel() const { return labelBuildTime_; }
    QLabel* stateLabel() const { return upDataState_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* upgradeButton() const { return upDataBtn_; }
    QLineEdit* pathField() const { return sourceFileLine_; }

signals:
    void closeUpdataFirmwareForm();
    void Updata(QString path);
    // The version labels were filled (or the read failed).
    void versionShown(bool ok);

public slots:
    void onButtonCloseClicked();
    void on_browseBtn_clicked();
    void on_upDataBtn_clicked();
    void runProgressBar(double progress, kor910::ERR_CODE_ENUM code);
    void ChangeLanguge(QString language);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void refuse(const QString& notice, bool uncheck);
    void setChoice(kor910::firmware::Choice choice);
    QString translated(const QString& chinese) const;

    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
    QString path_;
    uint8_t storedType_ = 0;
    bool transferring_ = false;  // from the start to the verdict

    QLineEdit* sourceFileLine_ = nullptr;
    QPushButton* browseBtn_ = nullptr;
    QLabel* captions_[6] = {};
    QLabel* firmwareName_ = nullptr;
    QLabel* firmwareTime_ = nullptr;
    QLabel* firmwareSize_ = nullptr;
    QLabel* firmwareType_ = nullptr;
    QLabel* labelFirmwareVersion_ = nullptr;
    QLabel* labelBuildTime_ = nullptr;
    QRadioButton* radioFirmware_ = nullptr;
    QRadioButton* radioScript_ = nullptr;
    QRadioButton* radioAlgorithm_ = nullptr;
    QRadioButton* radioDriver_ = nullptr;
    QLabel* upDataState_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* upDataBtn_ = nullptr;
};
