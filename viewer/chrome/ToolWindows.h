// The registry of tool windows: a name and a factory per window. Each window registers itself in
// its own source file; the main window opens windows by name (its device tree entries, the
// "--open NAME" command-line option), creates each on first use, tells it of language changes
// and deletes it when it reports that it has closed.
//
//     // in MyWindow.cpp
//     static const bool registered = kor910::ToolWindows::add(
//         {"my-window", "what it is for", [](const kor910::ToolWindowContext& c) {
//              return new MyWindow(c.params, c.parent);
//          }});
//
// Conventions the main window relies on (found by name, so a window needs nothing else):
// a slot ChangeLanguge(QString) is connected to the main window's language change, and the
// first signal named close…() with no arguments means "I have closed, delete me".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class GlobalParams;
class QWidget;

namespace kor910 {

class Platform;

struct ToolWindowContext {
    GlobalParams* params = nullptr;
    const Platform* platform = nullptr;
    QWidget* parent = nullptr;  // the main window
};

struct ToolWindowEntry {
    QString name;
    QString description;
    std::function<QWidget*(const ToolWindowContext&)> create;
};

class ToolWindows {
public:
    // False (nothing registered) when the name is empty or taken, or there is no factory.
    static bool add(ToolWindowEntry entry);
    // Null when no window has this name.
    static const ToolWindowEntry* find(const QString& name);
    // The registered names, sorted.
    static QStringList names();

private:
    static std::vector<ToolWindowEntry>& entries();
};

}  // namespace kor910
