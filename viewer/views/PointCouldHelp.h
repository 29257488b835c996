// The point-cloud window's help: a frameless dialog with the operating instructions in the
// language it is given. It says it has closed with closePointCouldHelp(); its opener deletes it.
#pragma once

#include <QDialog>
#include <QString>

class FramelessWindow;
class QTextBrowser;

class PointCouldHelp : public QDialog {
    Q_OBJECT

public:
    explicit PointCouldHelp(QWidget* parent = nullptr);
    void setLanguage(const QString& code);
    QString text() const;

signals:
    void closePointCouldHelp();

public slots:
    void ChangeLanguge(QString code) { setLanguage(code); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    FramelessWindow* frame_;
    QTextBrowser* text_;
};
