// One copy per user, as two real processes: this test is the first copy
// (the real guard, a minimised window), the program itself the second. The
// second copy must bring the first one's window back and end by itself with
// exit code 0, showing nothing (a message box would keep it running).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/single_instance.h"
#include "db/db.h"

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
        std::ofstream(dir_.filePath("Admin.ini").toStdString())
            << "[LOCAL]\nPORTA=" << Env("NOTA_DB_PORT") << "\nSERVIDOR=" << Env("NOTA_DB_HOST") << "\nBANCO=" << database_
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

TEST_F(SingleInstanceTest, SecondCopyRaisesTheFirstAndEnds) {
    TSingleInstance first("cancelamento-notas", runtime_);
    ASSERT_FALSE(first.IsSecondCopy());
    QWidget window;
    window.setWindowTitle("Cancelamento de Notas");
    window.showMinimized();
    first.WindowLoaded(&window);
    ASSERT_TRUE(window.isMinimized());

    int exitCode = -1;
    ASSERT_TRUE(RunSecondCopy(30000, exitCode)) << "the second copy did not end by itself";
    EXPECT_EQ(exitCode, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized()) << "the first copy's window was not restored";
    EXPECT_TRUE(window.isVisible());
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

// Environment variables changed for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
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

// Without XDG_RUNTIME_DIR, the shared temporary folder once held the lock:
// another user could create its name first (here: a folder in its place)
// and keep the program from ever starting. Now the program starts, with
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
