// The program as the store runs it, with database objects of its own still
// in use when main returns: a connection made before any other database
// object (so it goes after all of them), a pooled connection taken and never
// given back, and a text print job left open. The test around it decides how
// the program ends (closed window, a second copy handing over, an error at
// start-up). Whatever order the process's objects go away in, nothing may be
// used after it is gone (the sanitizer build aborts on that) and every
// connection must be closed before the process ends.
//
//   exit_probe ARGUMENT OPERATOR      (Admin.ini beside the executable, NOTA_DB_* set)
//
// Answers every message box, printing "box: TEXT", prints "shown" when the
// main window is shown and closes it then. Exits with the program's code, or:
//   4  a socket to the database was still open at the very end
//   5  the probe's own connections were no longer open when the program ended
//   6  bad arguments or settings
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/program.h"
#include "db/db.h"
#include "textprint/text_printer.h"

namespace {

int DbPort() {
    const char* port = std::getenv("NOTA_DB_PORT");
    return port ? std::atoi(port) : 0;
}

// Sockets of this process whose peer is the database port.
int OpenDatabaseSockets() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return 0;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(dir)) continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        int port = 0;
        if (peer.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
        if (peer.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
        if (port == DbPort()) ++count;
    }
    closedir(dir);
    return count;
}

// Registered before anything else, so it runs after every object made in
// main (and every exit handler registered later) is gone.
void CheckNothingLeftOpen() {
    const int open = OpenDatabaseSockets();
    if (open == 0) return;
    std::fprintf(stderr, "exit_probe: %d database connection(s) still open at the end of the process\n", open);
    std::fflush(stderr);
    _exit(4);
}

void Configure(nota::TMyConnection& c) {
    c.SetServer(std::getenv("NOTA_DB_HOST") ? std::getenv("NOTA_DB_HOST") : "127.0.0.1");
    c.SetPort(DbPort());
    c.SetUsername(std::getenv("NOTA_DB_USER") ? std::getenv("NOTA_DB_USER") : "root");
    c.SetPassword(std::getenv("NOTA_DB_PASSWORD") ? std::getenv("NOTA_DB_PASSWORD") : "");
}

// Function-local statics on purpose: made after the exit check is
// registered (so gone before it runs) but before the client API object and
// the pool manager exist, the order that once closed a connection through a
// destroyed API object.
nota::TMyConnection& Early() {
    static nota::TMyConnection c;
    return c;
}

nota::TMyConnection& PooledOut() {
    static nota::TMyConnection c;
    return c;
}

nota::TTextPrinter& OpenJobPrinter() {
    static nota::TTextPrinter printer;
    return printer;
}

// Answers every message box as the operator would, once the application
// exists (the program makes it).
void AnswerBoxes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("box: %s\n", box->text().toUtf8().constData());
            std::fflush(stdout);
            box->done(QMessageBox::Ok);
        }
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(CheckNothingLeftOpen);
    if (argc < 3 || DbPort() == 0) {
        std::fprintf(stderr, "usage: exit_probe ARGUMENT OPERATOR (NOTA_DB_* set)\n");
        return 6;
    }

    Early();
    PooledOut();
    Configure(Early());
    Early().Open();
    Configure(PooledOut());
    PooledOut().Pooling = true;
    PooledOut().Open();
    (void)OpenJobPrinter().Abrir();  // left open on purpose: the exit must cope
    OpenJobPrinter().Imp(1, 1, "deixado aberto");

    qAddPreRoutine(AnswerBoxes);
    nota::TProgramHooks hooks;
    hooks.OnWindowShown = [](nota::TCancelamentoNota& window) {
        std::printf("shown\n");
        std::fflush(stdout);
        window.close();
    };
    const int rc = nota::RunProgram(argc, argv, hooks);

    if (!Early().Connected() || !PooledOut().Connected()) return 5;
    return rc;
}
