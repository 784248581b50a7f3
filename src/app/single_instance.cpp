#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace nota {
namespace {

constexpr char kRaise[] = "RAISE\n";

void BringToFront(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    else window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& executableName, const QString& runtimeDir) {
    QString dir = runtimeDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeDir;
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    const QString name = executableName.toUpper();
    lockPath_ = QDir(dir).filePath(name + ".lock");
    channelPath_ = QDir(dir).filePath(name + ".channel");
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // A lock left by a copy that died is taken over: QLockFile checks
    // whether its owner still runs.
    second_ = !lock_->tryLock(0);
}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
}

void TSingleInstance::WindowLoaded(QWidget* window) {
    if (!second_) {
        Listen(window);
        return;
    }
    RaiseFirstCopy();
    // The window is still shown as usual; the loop ends at its first turn.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void TSingleInstance::Listen(QWidget* window) {
    // We hold the lock, so a channel left behind belongs to a copy that died.
    QLocalServer::removeServer(channelPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QPointer<QWidget> target(window);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, target] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, target] {
                while (socket->canReadLine()) {
                    if (socket->readLine() == kRaise && target) BringToFront(target);
                }
            });
        }
    });
    server_->listen(channelPath_);
}

bool TSingleInstance::RaiseFirstCopy() {
    // The first copy may still be starting (its channel opens with its
    // window): a few tries over about three seconds.
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(channelPath_);
        if (socket.waitForConnected(100)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

}  // namespace nota
