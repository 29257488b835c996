// The help dialog of the ROI drawing window: how to draw, send and adjust sensitive areas.
#pragma once

#include <QDialog>

class FramelessWindow;
class GlobalParams;
class QTextBrowser;

class About : public QDialog {
    Q_OBJECT

public:
    About(const QString& language, QWidget* parent = nullptr);
    QString text() const;

signals:
    void closeAbout();

public slots:
    void ChangeLanguge(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    FramelessWindow* frame_ = nullptr;
    QTextBrowser* view_ = nullptr;
};
