// One copy per user, as two real processes: this test is the first copy
// (the real guard, a minimised window), the program itself the second. The
// second copy must bring the first one's window back and end by itself with
// exit code 0, showing nothing (a message box would keep it running).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/closing_notices.h"
#include "app/connecting_window.h"
#include "app/data_module.h"
#include "app/single_instance.h"
#include "core/dialogs.h"
#include "core/ui_dispatcher.h"
#include "mail/mail_sender.h"
#include "mail/mail_sender_thread.h"
#include "support/fake_smtp_server.h"
#include "ui/qt_ui_dispatcher.h"
#include "db/db.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

TMyConnection& Admin() {
    static TMyConnection c;
    static const bool configured = [] {
        c.SetServer(Env("NOTA_DB_HOST"));
        c.SetPort(std::atoi(Env("NOTA_DB_PORT").c_str()));
        c.SetUsername(Env("NOTA_DB_USER"));
        c.SetPassword(Env("NOTA_DB_PASSWORD"));
        return true;
    }();
    (void)configured;
    return c;
}

// A database server that takes the connection and never says a word: the
// login waits for its greeting until the connection's time-out, as with a
// server that hangs. Release() hangs up on every client.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { Release(); }
    int Port() const { return port_; }
    void Release() {
        if (fd_ < 0) return;
        // Clients still in the backlog are taken and hung up on too.
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Env("NOTA_DB_PORT").empty()) << "start the private server (scripts/db.sh) and export NOTA_DB_*";
        ASSERT_TRUE(dir_.isValid());
        runtime_ = dir_.filePath("runtime");
        ::mkdir(runtime_.toLocal8Bit().constData(), 0700);
        const std::string name = "nota_single_" + std::to_string(getpid());
        Admin().ExecSQL("DROP DATABASE IF EXISTS " + name);
        Admin().ExecSQL("CREATE DATABASE " + name);
        database_ = name;
        std::ifstream ddl(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql");
        std::stringstream text;
        text << ddl.rdbuf();
        Admin().ExecSQL("USE " + database_ + ";\n" + text.str());

        // The program beside an Admin.ini of its own, as a store installs it.
        program_ = dir_.filePath("cancelamento-notas");
        ASSERT_TRUE(QFile::copy(PROGRAM_PATH, program_));
        WriteIni(Env("NOTA_DB_PORT"));
    }
    void WriteIni(const std::string& port) {
        std::ofstream(dir_.filePath("Admin.ini").toStdString())
            << "[LOCAL]\nPORTA=" << port << "\nSERVIDOR=" << Env("NOTA_DB_HOST") << "\nBANCO=" << database_
            << "\n[CANCELAMENTO]\nDBUSUARIO=" << Env("NOTA_DB_USER") << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD") << "\n";
    }
    void TearDown() override {
        if (!database_.empty()) Admin().ExecSQL("DROP DATABASE IF EXISTS " + database_);
    }

    // Runs the program to its end while this process keeps serving its own
    // events; false when it is still running after `ms`.
    bool RunSecondCopy(int ms, int& exitCode) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        p.start(program_, {"suite-argument", "MARIA"});
        loop.exec();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
        exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return true;
    }

    QTemporaryDir dir_;
    QString runtime_;
    QString program_;
    std::string database_;
};

// The second copy hands over before its own database login: with the
// database up, refusing, or taking the connection and never answering, it
// ends at once (a login error would show a box and keep it running; a
// silent server would hold it for the two-minute time-out).
TEST_F(SingleInstanceTest, SecondCopyRaisesTheFirstAndEndsWhateverTheDatabase) {
    SilentServer silent;
    struct Case {
        const char* name;
        std::string port;
    };
    const Case cases[] = {
        {"database up", Env("NOTA_DB_PORT")},
        {"nothing listening", "1"},
        {"server that never answers", std::to_string(silent.Port())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.port);
        TSingleInstance first("cancelamento-notas", runtime_);
        ASSERT_FALSE(first.IsSecondCopy());
        QWidget window;
        window.setWindowTitle("Cancelamento de Notas");
        window.showMinimized();
        first.WindowLoaded(&window);
        ASSERT_TRUE(window.isMinimized());

        int exitCode = -1;
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(RunSecondCopy(30000, exitCode)) << "the second copy did not end by itself";
        EXPECT_EQ(exitCode, 0);
        EXPECT_LT(took.elapsed(), 20000) << "it waited for the database";
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isMinimized()) << "the first copy's window was not restored";
        EXPECT_TRUE(window.isVisible());
    }
}

// The first copy's login against a server that does not answer: the
// "Conectando ao servidor" window comes up with the time counting, a second
// start raises it, and when the server hangs up the login's error comes out
// with the window gone.
TEST_F(SingleInstanceTest, LoginWindowShowsTheWaitAndASecondStartRaisesIt) {
    SilentServer silent;
    WriteIni(std::to_string(silent.Port()));
    TSingleInstance first("cancelamento-notas", runtime_);
    ASSERT_FALSE(first.IsSecondCopy());
    TAppContext context("MARIA", Dialogs());
    TDM dm(context, dir_.filePath("Admin.ini").toStdString());

    QString message, firstElapsed, laterElapsed;
    bool restored = false;
    int exitCode = -1;
    bool secondEnded = false;
    QTimer script;
    int step = 0;
    QObject::connect(&script, &QTimer::timeout, [&] {
        auto* w =
            dynamic_cast<TConnectingWindow*>(QApplication::activeWindow() ? QApplication::activeWindow() : nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!w) w = dynamic_cast<TConnectingWindow*>(top);
        if (!w || !w->isVisible()) return;
        if (step == 0) {
            message = w->Message->text();
            firstElapsed = w->Elapsed->text();
            w->grab().save(QString::fromStdString(::testing::TempDir()) + "connecting_window.png");
            w->showMinimized();
            step = 1;
            return;
        }
        if (step == 1) {
            // The second start, while the login still waits.
            secondEnded = RunSecondCopy(30000, exitCode);
            QCoreApplication::processEvents();
            restored = !w->isMinimized() && w->isVisible();
            step = 2;
            return;
        }
        // The clock goes on (given up to five seconds to show it).
        laterElapsed = w->Elapsed->text();
        if (laterElapsed == firstElapsed && ++step < 100) return;
        script.stop();
        silent.Release();
    });
    script.start(50);
    const std::string error =
        ErrorOf<std::exception>([&] { CreateDataModuleShowingLogin(dm, &first, std::chrono::milliseconds(100)); });
    EXPECT_EQ(message, QString("Conectando ao servidor " + QString::fromStdString(Env("NOTA_DB_HOST")) + "..."));
    EXPECT_TRUE(firstElapsed.startsWith("Tempo: 0:0")) << firstElapsed.toStdString();
    EXPECT_NE(laterElapsed, firstElapsed) << "the time counts";
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(restored) << "the second start did not bring the login window back";
    EXPECT_NE(error, "(no error)") << "the hung-up login must fail";
    EXPECT_FALSE(dm.tbConfiguracao.Active());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TConnectingWindow*>(top), nullptr) << "the login window is gone";
}

TEST_F(SingleInstanceTest, TheLockIsPerExecutableNameAndFreedWithItsHolder) {
    {
        TSingleInstance first("cancelamento-notas", runtime_);
        EXPECT_FALSE(first.IsSecondCopy());
        TSingleInstance again("CANCELAMENTO-NOTAS", runtime_);  // the name is taken in upper case
        EXPECT_TRUE(again.IsSecondCopy());
        TSingleInstance other("nota-sql", runtime_);
        EXPECT_FALSE(other.IsSecondCopy());
    }
    TSingleInstance next("cancelamento-notas", runtime_);
    EXPECT_FALSE(next.IsSecondCopy());
}

// The window closed while a notice is still on its way (a relay that says
// nothing until the mail time-out): "Enviando aviso..." shows until the
// delivery has ended, and meanwhile a new start is a first copy of its own,
// not sent to the window that is gone.
TEST_F(SingleInstanceTest, ClosingWithANoticeOnItsWayShowsItAndLetsANewStartRun) {
    TSingleInstance first("cancelamento-notas", runtime_);
    ASSERT_FALSE(first.IsSecondCopy());
    QWidget window;
    first.WindowLoaded(&window);

    FinishNoticesAfterClose(&first);  // nothing pending: returns at once
    TSingleInstance stillSecond("cancelamento-notas", runtime_);
    EXPECT_TRUE(stillSecond.IsSecondCopy()) << "nothing to wait for: the lock stays until the process ends";

    test::FakeSmtpConfig config;
    config.greeting = test::kSilent;
    test::FakeSmtpServer relay(config);
    TQtUiDispatcher dispatcher;
    SetUiDispatcher(&dispatcher);
    std::vector<TMailStatus> ended;
    TMailSender mail;
    mail.SetHost("127.0.0.1");
    mail.SetPort(relay.Port());
    mail.SetSSL(false);
    mail.SetTLS(false);
    mail.SetAttempts(1);
    mail.TimeOut = 1500;
    mail.From = "avisos@loja.test";
    mail.AddRecipient("gerente@loja.test");
    mail.Subject = "Cancelamento de Notas";
    mail.TextBody.push_back("aviso");
    mail.OnMailProcess = [&](TMailSender&, TMailStatus s) {
        if (s == pmsDone || s == pmsError) ended.push_back(s);
    };
    mail.SendMail(true);

    QString shown;
    bool newStartIsFirst = false;
    QTimer::singleShot(400, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "EnviandoAviso" && w->isVisible())
                for (QLabel* l : w->findChildren<QLabel*>()) shown = l->text();
        TSingleInstance next("cancelamento-notas", runtime_);
        newStartIsFirst = !next.IsSecondCopy();
    });
    QElapsedTimer clock;
    clock.start();
    FinishNoticesAfterClose(&first);
    EXPECT_GE(clock.elapsed(), 1000) << "it waited for the delivery";
    EXPECT_TRUE(shown.startsWith("Enviando aviso...")) << shown.toStdString();
    EXPECT_TRUE(newStartIsFirst);
    EXPECT_EQ(ended, std::vector<TMailStatus>{pmsError}) << "the delivery's end reached its handler";
    SetUiDispatcher(nullptr);
}

// Environment variables changed for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name),
          had_(qEnvironmentVariableIsSet(name)),
          old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The lock and the channel only ever live in a folder the user owns with
// mode 0700: a runtime folder others can reach is passed over for one under
// the home folder, where the guard keeps working.
TEST_F(SingleInstanceTest, AFolderOthersCanReachIsNeverUsed) {
    const QString shared = dir_.filePath("shared");
    ASSERT_EQ(::mkdir(shared.toLocal8Bit().constData(), 0700), 0);
    ::chmod(shared.toLocal8Bit().constData(), 0777);
    const QString home = dir_.filePath("home");
    ASSERT_EQ(::mkdir(home.toLocal8Bit().constData(), 0700), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", shared);
    ScopedEnv homeVariable("HOME", home);
    {
        TSingleInstance first("cancelamento-notas");
        EXPECT_FALSE(first.IsSecondCopy());
        TSingleInstance second("cancelamento-notas");
        EXPECT_TRUE(second.IsSecondCopy()) << "the guard works in the home folder";
        EXPECT_TRUE(QFile::exists(home + "/.cancelamento-notas/CANCELAMENTO-NOTAS.lock"));
        struct stat st;
        ASSERT_EQ(::stat((home + "/.cancelamento-notas").toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        TSingleInstance asked("nota-sql", shared);  // asked for by name, still not used
        EXPECT_FALSE(asked.IsSecondCopy());
    }
    EXPECT_TRUE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Without XDG_RUNTIME_DIR the lock must not sit in the shared temporary
// folder: another user could create its name first (here: a folder in its
// place) and keep the program from ever starting. The program starts, with
// its lock under the home folder.
TEST_F(SingleInstanceTest, ALockPlantedInTheTemporaryFolderDoesNotStopTheProgram) {
    const QString tmp = dir_.filePath("tmp");
    QDir().mkpath(tmp + "/CANCELAMENTO-NOTAS.lock");
    const passwd* pw = ::getpwuid(::geteuid());
    std::ofstream((tmp + "/runtime-" + QString::fromLocal8Bit(pw ? pw->pw_name : "root")).toStdString()) << "x";
    const QString home = dir_.filePath("home");
    QDir().mkpath(home);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp);
    env.insert("HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program_, {"suite-argument", "MARIA"});
    ASSERT_TRUE(p.waitForStarted(10000));
    bool locked = false;
    for (int i = 0; i < 100 && !locked && p.state() == QProcess::Running; ++i) {
        p.waitForFinished(100);
        locked = QFile::exists(home + "/.cancelamento-notas/CANCELAMENTO-NOTAS.lock");
    }
    EXPECT_TRUE(locked);
    p.waitForFinished(2000);  // a second copy would have ended by now
    EXPECT_EQ(p.state(), QProcess::Running) << "the program took itself for a second copy";
    p.kill();
    p.waitForFinished(5000);
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
