// The viewer's own question and message box: a small frameless box with the title bar, an icon,
// the text, an optional input line and "确定" / "取消". ask() runs it modally and returns 0 for
// "确定", 1 for "取消" or when the box was closed.
#pragma once

#include <QWidget>

#include <memory>

class MyTitleBar;
class QEventLoop;

namespace Ui {
class MyMessageBox;
}

class MyMessageBox : public QWidget {
    Q_OBJECT

public:
    enum IconKind { Information = 0, Warning = 1, Question = 2, Input = 3 };
    enum ButtonKind { OkOnly = 0, OkCancel = 1 };

    explicit MyMessageBox(QWidget* parent = nullptr);
    ~MyMessageBox() override;

    // Modal: 0 "确定", 1 "取消" or closed. Not modal: the box is only shown and -1 returned. With
    // the input line (icon kind 3) its text lands in *input when given.
    static int ask(QWidget* parent, const QString& title, const QString& text, int iconKind, int buttonKind,
                   bool modal = true, QString* input = nullptr);

    void setWindowTitleText(const QString& title);
    void setContent(const QString& text);
    void setIconKind(int kind);
    void setButtonKind(int kind);
    QString inputText() const;
    int result() const { return result_; }
    MyTitleBar* titleBar() const { return titleBar_; }

public slots:
    void onOkClicked();
    void onCancelClicked();
    void onButtonCloseClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::MyMessageBox> ui_;
    MyTitleBar* titleBar_ = nullptr;
    QEventLoop* loop_ = nullptr;      // the nested loop that waits for the answer, while it runs
    int* resultSink_ = nullptr;       // where ask() wants the answer when the box closes
    QString* inputSink_ = nullptr;    // where ask() wants the typed text
    int result_ = 1;
};
