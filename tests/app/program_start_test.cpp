// The program as the suite starts it, before it reaches a database: no
// password is built in, so without the login in Admin.ini it stops with a
// message naming the file and the keys, and no server hears a login. It
// also runs without core dumps, which would hold every password it read.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fake_server.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The "Max core file size" line of /proc/PID/limits: its soft limit.
std::string CoreLimit(qint64 pid) {
    std::istringstream limits(ReadFile("/proc/" + std::to_string(pid) + "/limits"));
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(18));
            std::string soft;
            fields >> soft;
            return soft;
        }
    return "(none)";
}

TEST(ProgramStart, WithoutItsLoginSettingsItStopsBeforeAnyLogin) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("cancelamento-notas");
    ASSERT_TRUE(QFile::copy(PROGRAM_PATH, program));
    const std::string ini = dir.filePath("Admin.ini").toStdString();
    QDir().mkdir(dir.filePath("runtime"));
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TFakeServer server;  // what the program would log in to
    server.Send(Packet(0, Greeting()));
    server.ReceivePacket();
    server.Start();
    std::ofstream(ini) << "[LOCAL]\nPORTA=" << server.Port() << "\nSERVIDOR=127.0.0.1\nBANCO=loja\n"
                       << "[GERAL]\nEMAIL1=gerente@loja.test\n";

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {"suite-argument", "MARIA"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The message box holds the program until someone reads it; the same
    // text is on stderr for whoever started it.
    std::string err;
    for (int i = 0; i < 100 && err.find("DBSENHA") == std::string::npos; ++i) {
        p.waitForReadyRead(200);
        err += p.readAllStandardError().toStdString();
    }
    EXPECT_NE(err.find("defina DBUSUARIO e DBSENHA na seção [CANCELAMENTO] do arquivo de configuração " + ini),
              std::string::npos)
        << err;
    EXPECT_EQ(CoreLimit(p.processId()), "0");
    p.kill();
    p.waitForFinished(5000);

    // Release the recorder if nobody came, and see what it got.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(server.Port()));
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    server.Join();
    EXPECT_TRUE(server.Packets().empty()) << "the program sent a login without settings";
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
