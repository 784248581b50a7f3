// One running copy per user. At process start the guard takes a per-user
// lock named after the executable (upper case, as the suite names its
// locks); holding it makes this the first copy, which then listens on a
// local channel beside the lock. A second copy asks the first over that
// channel to come to the front (restored when minimised), shows nothing,
// and ends. The program asks before it logs in to the database, so a
// second start hands over at once whatever the state of the database; the
// first copy serves from its first window on (the "Conectando ao
// servidor" window while its own login waits, then the main window).
//
// The channel is a Unix-domain stream socket of our own, readable and
// writable by the user only; a copy sends the line "RAISE\n" and hangs up.
// Lock and channel live only in a folder the user owns with mode 0700
// ($XDG_RUNTIME_DIR, else ~/.cancelamento-notas), never in a shared one
// such as /tmp, where another user could take the names first.
#pragma once

#include <QLockFile>
#include <QPointer>
#include <QString>
#include <future>
#include <list>
#include <memory>
#include <string>

class QSocketNotifier;
class QWidget;

namespace nota {

class TSingleInstance {
public:
    // `runtimeDir`: where the lock and the channel live, if it is private to
    // the user; empty for the user's runtime directory or the home folder.
    // Without any private folder the guard lets every copy run.
    explicit TSingleInstance(const QString& executableName, const QString& runtimeDir = {});
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    bool IsSecondCopy() const;

    // First copy: opens the channel (on the first call) and makes `window`
    // the one a later copy raises. A second copy does nothing here.
    void Serve(QWidget* window);

    // The main window's components are loaded. First copy: as Serve.
    // Second copy: raise the first copy's window and have the application
    // quit at its first loop turn.
    void WindowLoaded(QWidget* window);

    // Second copy: asks the first copy to show itself; false when no first
    // copy answered.
    bool RaiseFirstCopy();

    // The main window has closed but the process still has work to finish:
    // lets go of the lock and the channel, so that a copy started now runs
    // as the first copy instead of raising a window that is gone.
    void Release();

private:
    struct Connection;

    void Listen(QWidget* window);
    void Accept();
    void Read(Connection& c);
    void Drop(Connection& c);
    void CloseChannel();

    QString lockPath_;
    QString channelPath_;
    std::unique_ptr<QLockFile> lock_;
    // Taking the lock syncs the lock file to disk, which can take a while
    // on a busy disk; it runs beside the rest of start-up and is settled
    // the first time the answer is needed.
    mutable std::future<bool> locking_;
    mutable bool second_ = false;
    QPointer<QWidget> window_;
    int serverFd_ = -1;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    std::list<Connection> connections_;
};

}  // namespace nota
