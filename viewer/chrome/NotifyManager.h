// The toast queue: at most four notices at once, stacked upwards from the bottom centre of the
// screen; a fifth pushes the oldest out, and the rest slide down when one disappears.
#pragma once

#include "core/GlobalParams.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QQueue>
#include <QString>

class Notify;

class NotifyManager : public QObject, public kor910::Notifier {
    Q_OBJECT

public:
    static constexpr int kMaxCount = 4;
    static constexpr int kDisplayTime = 3000;
    static constexpr int kMoveMs = 300;

    explicit NotifyManager(QObject* parent = nullptr);
    ~NotifyManager() override;

    void notify(const QString& title, const QString& body, const QString& iconPath, const QString& link) override;

    // The notices on screen, oldest first.
    QList<Notify*> visibleNotices() const { return visible_; }
    int queuedCount() const { return queue_.size(); }

    // Where the notice with this stacking index appears, and where it slides to.
    static QPoint showPosition(int index);
    static QPoint stackPosition(int index);

private:
    struct Pending {
        QString icon;
        QString title;
        QString body;
        QString url;
    };

    void showNext();
    void onDisappeared(Notify* notice);

    QQueue<Pending> queue_;
    QList<Notify*> visible_;
};
