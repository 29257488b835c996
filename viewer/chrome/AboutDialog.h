// The about dialog: logo, program name and version, and where it comes from.
#pragma once

#include <QDialog>

#include <memory>

class FramelessWindow;
class MyTitleBar;

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    MyTitleBar* titleBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::AboutDialog> ui_;
    FramelessWindow* frame_ = nullptr;
};
