/*
 * Queues notice requests and shows up to kMaxCount parentless Notify windows, placing each by its
 * index in visible_ (index 0 is the oldest and the lowest). notify always enqueues first. When the
 * screen is full, it evicts the oldest notice, whose disappeared signal leads through
 * onDisappeared to showNext, which dequeues the waiting one. After each removal the remaining
 * notices slide to the positions of their new indices.
 */
#include "chrome/NotifyManager.h"

#include "chrome/Notify.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

namespace {

QRect availableArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to an 800x600 area when there is no primary screen.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

}  // namespace

NotifyManager::NotifyManager(QObject* parent) : QObject(parent) {}

NotifyManager::~NotifyManager() {
    // Visible notices are deleted directly, while queued requests are simply dropped.
    for (Notify* notice : visible_) {
        notice->disconnect(this);
        delete notice;
    }
}

QPoint NotifyManager::showPosition(int index) {
    const QRect area = availableArea();
    // Index 0 sits 70 px above the bottom, and each further index sits 80 px higher. Example: area
    // (0,0,1920,1040), index 1 gives (800, 890).
    return {area.x() + area.width() / 2 - Notify::kWidth / 2, area.y() + area.height() - 70 - index * 80};
}

QPoint NotifyManager::stackPosition(int index) {
    const QRect area = availableArea();
    return {area.x() + area.width() / 2 - 165, area.y() + area.height() - 70 - index * 80};
}

void NotifyManager::notify(const QString& title, const QString& body, const QString& iconPath, const QString& link) {
    queue_.enqueue(Pending{iconPath, title, body, link});
    if (visible_.size() >= kMaxCount) {
        // The oldest makes room at once; its disappeared() shows the queued one.
        visible_.first()->disappearNow();
        return;
    }
    showNext();
}

void NotifyManager::showNext() {
    while (visible_.size() < kMaxCount && !queue_.isEmpty()) {
        const Pending pending = queue_.dequeue();
        auto* notice = new Notify(kDisplayTime, pending.icon, pending.title, pending.body, pending.url);
        notice->move(showPosition(visible_.size()));
        visible_.append(notice);
        // The lambda captures the notice so that onDisappeared can remove that exact entry; its
        // context object is this manager.
        connect(notice, &Notify::disappeared, this, [this, notice] { onDisappeared(notice); });
        notice->showNotice();
    }
}

void NotifyManager::onDisappeared(Notify* notice) {
    visible_.removeOne(notice);
    for (int i = 0; i < visible_.size(); ++i) {
        // The slide animation is parented to the notice and deleted when it stops.
        auto* slide = new QPropertyAnimation(visible_[i], "pos", visible_[i]);
        slide->setDuration(kMoveMs);
        slide->setStartValue(visible_[i]->pos());
        slide->setEndValue(stackPosition(i));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    showNext();
}
