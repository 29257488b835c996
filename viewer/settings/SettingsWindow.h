// What the basic, filter, I/O and debug settings windows share: the frameless frame and its title,
// the busy check before anything is sent, the notices, and running a window's camera conversation
// as a job on the current device's command worker (optionally with continuous measurement paused
// around it). Each window keeps only its form and turns fields into arguments and results into
// widgets; the conversations themselves are the plain functions of SettingsJobs.
#pragma once

#include "SettingsJobs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FramelessWindow;
class GlobalParams;
class KOR910Device;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(GlobalParams* params, QWidget* parent);

    // The frame's title, as shown.
    QString titleText() const;

signals:
    // Continuous measurement could not be resumed after a reload: the main window stops it.
    void StopRun();

public slots:
    // The main window's language change: every text of the window at once.
    void ChangeLanguge(const QString& language);

protected:
    using Pause = kor910::settings::Pause;
    using Notice = kor910::settings::Notice;

    // The busy check every read and write makes first (no device, recording, firmware upgrade,
    // point-cloud storage; continuous measurement is bracketed by the library). A refusal is shown
    // and false returned.
    bool ready();
    // "设置成功!" as a prompt, every other notice as a warning; None shows nothing.
    void notify(Notice notice);

    // Runs body(handle, pause) on the current device's command worker and done(result) back on
    // the GUI thread, unless this window has gone. With pauseMeasurement and continuous
    // measurement running, the camera is put to standby for the body and resumed after it.
    template <typename R>
    void run(const QString& name, std::function<R(uint8_t, const Pause&)> body, std::function<void(const R&)> done,
             bool pauseMeasurement = false) {
        auto result = std::make_shared<R>();
        submit(name, [result, body](uint8_t handle, const Pause& pause) { *result = body(handle, pause); },
               [result, done] { done(*result); }, pauseMeasurement);
    }

    // The window's texts in the current language: the form, the title, and what the window set
    // in code. Called at construction and on every language change.
    virtual void retranslate() = 0;
    // Puts the frame on the window; called by each window after its form is set up (the title bar
    // takes the form's width).
    void setupFrame();
    void setTitle(const QString& title);
    bool english() const;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    GlobalParams* params_;

private:
    void submit(const QString& name, std::function<void(uint8_t, const Pause&)> body, std::function<void()> done,
                bool pauseMeasurement);

    FramelessWindow* frame_ = nullptr;
};
