#include "app/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nota {
namespace {

constexpr char kRaise[] = "RAISE\n";
// A peer that sends more than this without a line break is not one of us.
constexpr size_t kMaxLine = 64;

void BringToFront(QWidget* window) {
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

// False when the path does not fit a socket address (the channel is then
// left out, as a local server refuses such a name too).
bool ChannelAddress(const QString& path, sockaddr_un& address) {
    if (path.isEmpty()) return false;  // no private folder: no channel
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

// A folder only this user can reach: a real directory (not a link) owned
// by the user, with no permission for group or others. In a shared folder
// another user could take the lock's name first and keep the program from
// starting, or answer on its channel.
bool PrivateFolder(const QString& dir) {
    struct stat st;
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return QFile::decodeName(home);
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return QFile::decodeName(pw->pw_dir);
    return {};
}

// Where the lock and the channel go: the folder asked for, else the
// user's runtime folder, else one of our own under the home folder, made
// 0700; the first that is private. Empty when none is.
QString LockFolder(const QString& requested) {
    if (!requested.isEmpty()) return PrivateFolder(requested) ? requested : QString();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const QString dir = QFile::decodeName(runtime);
        if (PrivateFolder(dir)) return dir;
    }
    const QString home = HomeFolder();
    if (home.isEmpty()) return {};
    const QString dir = QDir(home).filePath(".cancelamento-notas");
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return PrivateFolder(dir) ? dir : QString();
}

}  // namespace

struct TSingleInstance::Connection {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string pending;
};

TSingleInstance::TSingleInstance(const QString& executableName, const QString& runtimeDir) {
    const QString dir = LockFolder(runtimeDir);
    // No private folder at all (no home, say): the program runs without
    // the guard rather than trust a shared one.
    if (dir.isEmpty()) return;
    const QString name = executableName.toUpper();
    lockPath_ = QDir(dir).filePath(name + ".lock");
    channelPath_ = QDir(dir).filePath(name + ".channel");
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // A lock left by a copy that died is taken over: QLockFile checks
    // whether its owner still runs.
    locking_ = std::async(std::launch::async, [lock = lock_.get()] { return lock->tryLock(0); });
}

TSingleInstance::~TSingleInstance() {
    CloseChannel();
    (void)IsSecondCopy();  // the lock is released only once it is settled
}

void TSingleInstance::Release() {
    CloseChannel();
    if (!IsSecondCopy()) lock_->unlock();
    window_ = nullptr;
}

bool TSingleInstance::IsSecondCopy() const {
    if (locking_.valid()) second_ = !locking_.get();
    return second_;
}

void TSingleInstance::Serve(QWidget* window) {
    if (IsSecondCopy()) return;
    window_ = window;
    if (serverFd_ < 0) Listen(window);
}

void TSingleInstance::WindowLoaded(QWidget* window) {
    if (!IsSecondCopy()) {
        Serve(window);
        return;
    }
    RaiseFirstCopy();
    // The window is still shown as usual; the loop ends at its first turn.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void TSingleInstance::Listen(QWidget* window) {
    window_ = window;
    sockaddr_un address;
    if (!ChannelAddress(channelPath_, address)) return;
    // We hold the lock, so a channel left behind belongs to a copy that died.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Only this user may talk to the first copy: the socket is created
    // without group or other permissions.
    const mode_t previous = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    serverFd_ = fd;
    serverNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, serverNotifier_.get(), [this] { Accept(); });
}

void TSingleInstance::Accept() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // nothing more waiting (or the peer gave up already)
        }
        Connection& c = connections_.emplace_back();
        c.fd = fd;
        c.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(c.notifier.get(), &QSocketNotifier::activated, c.notifier.get(), [this, &c] { Read(c); });
    }
}

void TSingleInstance::Read(Connection& c) {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) break;  // the peer hung up (it does after its line) or failed
        c.pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = c.pending.find('\n')) != std::string::npos) {
            const bool raise = c.pending.compare(0, end + 1, kRaise) == 0;
            c.pending.erase(0, end + 1);
            if (raise && window_) BringToFront(window_);
        }
        if (c.pending.size() > kMaxLine) break;
    }
    Drop(c);
}

void TSingleInstance::Drop(Connection& c) {
    // Called from the connection's own notifier: it goes after its signal
    // has returned, and stops watching before its descriptor is closed.
    c.notifier->setEnabled(false);
    c.notifier.release()->deleteLater();
    ::close(c.fd);
    connections_.remove_if([&c](const Connection& other) { return &other == &c; });
}

void TSingleInstance::CloseChannel() {
    for (Connection& c : connections_) {
        c.notifier.reset();
        ::close(c.fd);
    }
    connections_.clear();
    if (serverFd_ < 0) return;
    serverNotifier_.reset();
    ::close(serverFd_);
    serverFd_ = -1;
    ::unlink(QFile::encodeName(channelPath_).constData());
}

bool TSingleInstance::RaiseFirstCopy() {
    sockaddr_un address;
    if (!ChannelAddress(channelPath_, address)) return false;
    // The first copy may still be starting (its channel opens with its
    // window): a few tries over about three seconds.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const ssize_t n = ::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL);
            ::close(fd);
            return n == static_cast<ssize_t>(sizeof kRaise - 1);
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return false;
}

}  // namespace nota
