// The camera address window "修改IP": writes a new address, mask and port into the current
// camera, remembers address and port in "ipConfig/ipConfig.ini", drops the link at once and,
// after the camera's 5 s, asks the user to power-cycle the camera. The write runs on the
// device's command worker and the wait on a timer: the GUI thread never blocks.
#pragma once

#include <QWidget>

#include <functional>

class FramelessWindow;
class GlobalParams;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kor910::ipconfig {
class ChangeSequence;
}

class ChangeIPConfig : public QWidget {
    Q_OBJECT

public:
    // configFile: "<working directory>/ipConfig/ipConfig.ini" in the program.
    ChangeIPConfig(GlobalParams* params, QWidget* parent = nullptr, const QString& configFile = QString());
    ~ChangeIPConfig() override;

    // Questions and the final message; tests answer themselves. Returns true for "确定".
    using Ask = std::function<bool(const QString& title, const QString& text, bool question)>;
    void setAsk(Ask ask) { ask_ = std::move(ask); }
    // The camera's wait after the change (5000 ms).
    void setWaitMs(int ms);

    QLineEdit* addressField() const { return lineIP_; }
    QLineEdit* portField() const { return linePort_; }
    QPushButton* writeButton() const { return writeButton_; }
    QString configFile() const { return configFile_; }

signals:
    void closeChangeIPConfig();
    // The user has been told to power-cycle the camera.
    void changeFinished();

public slots:
    void onButtonCloseClicked();
    void on_pushButton_clicked();
    void ChangeLanguge(QString language);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    GlobalParams* params_;
    QString configFile_;
    FramelessWindow* frame_ = nullptr;
    kor910::ipconfig::ChangeSequence* sequence_ = nullptr;
    Ask ask_;

    QLabel* formTitle_ = nullptr;
    QLabel* maskCaption_ = nullptr;
    QLineEdit* lineIP_ = nullptr;
    QLineEdit* linePort_ = nullptr;
    QLineEdit* mask_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* writeButton_ = nullptr;
};
