// The file menu's profile actions: save the network configuration, save the user profile, clear
// the user profile, restore the factory profile. Each asks every busy state first (continuous
// measurement is stopped instead), asks the user to confirm, runs the command on the current
// device's worker and says how it went.
#pragma once

#include "SettingsJobs.h"

#include <QObject>

#include <functional>

class GlobalParams;
class QWidget;

class ProfileActions : public QObject {
    Q_OBJECT

public:
    // stopRun: stops continuous measurement (the main window's StopRun).
    ProfileActions(GlobalParams* params, QWidget* window, std::function<void()> stopRun, QObject* parent = nullptr);

    // The confirmation; by default a question box. Tests answer it themselves.
    using Confirm = std::function<bool(const QString& title, const QString& question)>;
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    // The question asked before an action.
    static QString question(kor910::settings::ProfileAction action);

public slots:
    void run(kor910::settings::ProfileAction action);

private:
    GlobalParams* params_;
    QWidget* window_;
    std::function<void()> stopRun_;
    Confirm confirm_;
};
