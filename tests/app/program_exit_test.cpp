// The program ending in each way it can end while connections are still
// open: the operator closes the window, a second copy hands over to the
// first, an error at start-up is reported (the program going on, or ending
// at once when the settings hold no login). The probe (the real program with
// a few database objects of its own left open at exit) must end with its code
// and say nothing on stderr: in the sanitizer build a use of a destroyed
// process-wide object or a leak ends it otherwise, and in every build the
// probe itself fails when a database socket is still open at its very end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/single_instance.h"
#include "db/db.h"
#include "support/db_settings.h"

namespace nota::test {
namespace {

struct ProbeRun {
    bool ended = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct Ending {
    const char* name;
    // Another copy holds the lock and shows a minimised window.
    bool firstCopyRunning;
    // What the database named in Admin.ini holds: the retail schema, nothing,
    // or no server at all on the port.
    enum { Schema, Empty, NoServer } database;
    // A part of the error box's text; nullptr when no box may appear.
    const char* box;
    // Admin.ini without the database login: the program reports it and ends
    // with code 1 before any window.
    bool withoutLogin = false;
};

// Test names and failure messages show the ending by its name.
void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class ProgramExitTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        db_ = DbSettings::Read();
        ASSERT_TRUE(db_.FromEnvironment) << kDbSettingsMissing;
        ASSERT_TRUE(dir_.isValid());
        runtime_ = dir_.filePath("runtime");
        ::mkdir(runtime_.toLocal8Bit().constData(), 0700);
        admin_.SetServer(db_.Host);
        admin_.SetPort(db_.Port);
        admin_.SetUsername(db_.User);
        admin_.SetPassword(db_.Password);
        database_ = "nota_exit_" + std::to_string(getpid());
        admin_.ExecSQL("DROP DATABASE IF EXISTS " + database_);
        admin_.ExecSQL("CREATE DATABASE " + database_);
        // The probe beside an Admin.ini of its own, as a store installs the program.
        probe_ = dir_.filePath(QFileInfo(PROBE_PATH).fileName());
        ASSERT_TRUE(QFile::copy(PROBE_PATH, probe_));
    }
    void TearDown() override { admin_.ExecSQL("DROP DATABASE IF EXISTS " + database_); }

    void LoadSchema() {
        std::ifstream ddl(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql");
        std::stringstream text;
        text << ddl.rdbuf();
        admin_.ExecSQL("USE " + database_ + ";\n" + text.str());
        admin_.ExecSQL("INSERT INTO " + database_ + ".configuracao (Nome) VALUES ('LOJA CENTRO')");
    }

    void WriteSettings(int port, bool withLogin) {
        std::ofstream ini(dir_.filePath("Admin.ini").toStdString());
        ini << "[LOCAL]\nPORTA=" << port << "\nSERVIDOR=" << db_.Host << "\nBANCO=" << database_ << "\n";
        if (withLogin) ini << "[CANCELAMENTO]\nDBUSUARIO=" << db_.User << "\nDBSENHA=" << db_.Password << "\n";
    }

    // Runs the probe to its end while this process keeps serving its own
    // events (a first copy has to answer the second).
    ProbeRun RunProbe(int ms) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        p.start(probe_, {"suite-argument", "MARIA"});
        loop.exec();
        ProbeRun run;
        run.ended = p.state() == QProcess::NotRunning;
        if (!run.ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = p.readAllStandardOutput().toStdString();
        run.err = p.readAllStandardError().toStdString();
        return run;
    }

    // A port on loopback where nothing listens: bound, never listened on.
    int DeadPort() {
        deadSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(deadSocket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
        ::getsockname(deadSocket_, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }

    ~ProgramExitTest() override {
        if (deadSocket_ >= 0) ::close(deadSocket_);
    }

    DbSettings db_;
    TMyConnection admin_;
    QTemporaryDir dir_;
    QString runtime_;
    QString probe_;
    std::string database_;
    int deadSocket_ = -1;
};

TEST_P(ProgramExitTest, EndsCleanlyWithConnectionsStillOpen) {
    const Ending& ending = GetParam();
    if (ending.database == Ending::Schema) LoadSchema();
    if (ending.database == Ending::NoServer) {
        const int port = DeadPort();
        ASSERT_NE(port, 0);
        WriteSettings(port, !ending.withoutLogin);
    } else {
        WriteSettings(db_.Port, !ending.withoutLogin);
    }

    std::unique_ptr<TSingleInstance> first;
    std::unique_ptr<QWidget> window;
    if (ending.firstCopyRunning) {
        first = std::make_unique<TSingleInstance>(QFileInfo(probe_).fileName(), runtime_);
        ASSERT_FALSE(first->IsSecondCopy());
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Cancelamento de Notas");
        window->showMinimized();
        first->WindowLoaded(window.get());
    }

    const ProbeRun run = RunProbe(120000);
    ASSERT_TRUE(run.ended) << "the program did not end by itself\n" << run.out << run.err;
    EXPECT_EQ(run.exitCode, ending.withoutLogin ? 1 : 0) << run.out << run.err;
    for (const char* report : {"runtime error", "Sanitizer", "exit_probe:"})
        EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
    if (ending.box) {
        EXPECT_NE(run.out.find("box: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(ending.box), std::string::npos) << run.out;
    } else {
        EXPECT_EQ(run.out.find("box: "), std::string::npos) << run.out;
    }
    if (ending.firstCopyRunning) {
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isMinimized()) << "the first copy's window was not restored";
    } else if (ending.withoutLogin) {
        EXPECT_EQ(run.out.find("shown"), std::string::npos) << "a window opened without settings\n" << run.out;
    } else {
        EXPECT_NE(run.out.find("shown"), std::string::npos) << "the window never opened\n" << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnding, ProgramExitTest,
    ::testing::Values(Ending{"ClosedByTheOperator", false, Ending::Schema, nullptr},
                      Ending{"SecondCopyHandsOver", true, Ending::Schema, nullptr},
                      Ending{"TableMissingAtStartUp", false, Ending::Empty, "configuracao"},
                      Ending{"ServerUnreachableAtStartUp", false, Ending::NoServer, "Can't connect"},
                      Ending{"LoginMissingFromTheSettings", false, Ending::Schema, "DBUSUARIO", true}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
