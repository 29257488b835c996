// The password dialog in front of the debug settings window.
#pragma once

#include <QWidget>

#include <memory>

class FramelessWindow;
class GlobalParams;

namespace Ui {
class SuperUser;
}

class SuperUser : public QWidget {
    Q_OBJECT

public:
    explicit SuperUser(GlobalParams* params, QWidget* parent = nullptr);
    ~SuperUser() override;

    QString titleText() const;

signals:
    void closeSuperUser();
    // The password was right: the main window shows the debug settings window.
    void accepted();

public slots:
    void on_pushButton_clicked();
    void ChangeLanguge(const QString& language);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::unique_ptr<Ui::SuperUser> ui_;
    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
};
