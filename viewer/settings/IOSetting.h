// The I/O settings window: function and polarity of the camera's three digital inputs and three
// digital outputs, each side read and written at once.
#pragma once

#include "settings/SettingsWindow.h"

#include <array>
#include <memory>

class QComboBox;

namespace Ui {
class IOSetting;
}

class IOSetting : public SettingsWindow {
    Q_OBJECT

public:
    explicit IOSetting(GlobalParams* params, QWidget* parent = nullptr);
    ~IOSetting() override;

    // Reads the inputs, then the outputs, from the current device (continuous measurement paused
    // around it).
    Q_INVOKABLE void reload();

signals:
    void closeIOSetting();

public slots:
    void on_readINTypeBtn_clicked();
    void on_writeINTypeBtn_clicked();
    void on_readOutTypeBtn_clicked();
    void on_writeOutTypeBtn_3_clicked();

protected:
    void retranslate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct RowBoxes {
        QComboBox* function;
        QComboBox* polarity;
    };
    std::array<RowBoxes, 3> rows(kor910::settings::PortSide side) const;
    void read(kor910::settings::PortSide side);
    void write(kor910::settings::PortSide side);
    void showRows(kor910::settings::PortSide side, const kor910::settings::PortRows& values);

    std::unique_ptr<Ui::IOSetting> ui_;
};
