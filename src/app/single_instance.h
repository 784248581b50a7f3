// One running copy per user. At process start the guard takes a per-user
// lock named after the executable (upper case, as the suite names its
// locks); holding it makes this the first copy, which then listens on a
// local channel beside the lock. A second copy, once its main window is
// built, asks the first over that channel to come to the front (restored
// when minimised), shows nothing, and ends at its first loop turn.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <memory>

class QWidget;

namespace nota {

class TSingleInstance {
public:
    // `runtimeDir`: where the lock and the channel live; empty for the
    // user's runtime directory.
    explicit TSingleInstance(const QString& executableName, const QString& runtimeDir = {});
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    bool IsSecondCopy() const { return second_; }

    // The main window's components are loaded. First copy: `window` is
    // what a later copy raises. Second copy: raise the first copy's window
    // and have the application quit at its first loop turn.
    void WindowLoaded(QWidget* window);

    // Second copy: asks the first copy to show itself; false when no first
    // copy answered.
    bool RaiseFirstCopy();

private:
    void Listen(QWidget* window);

    QString lockPath_;
    QString channelPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    bool second_ = false;
};

}  // namespace nota
