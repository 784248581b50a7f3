/*
 * Runs a real `openssl s_server` as a child process for the TLS tests. The constructor makes a
 * temporary directory and a one-day self-signed RSA certificate for localhost and 127.0.0.1. It
 * then forks the server on a port the system picks, with stdin on a pipe and its output in a file.
 * It reads that file until the server reports the port it accepted on. The destructor closes the
 * pipe, terminates and reaps the child, and deletes the files. PermissiveOpenSslConfig writes,
 * once per process, an OpenSSL config with TLSv1 as the minimum protocol and security level 0, for
 * the child to use.
 */
#include "support/openssl_s_server.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace nota::test {
namespace {

std::string TempDir() {
    char dir[] = "/tmp/nota-sserver-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("s_server directory");
    return dir;
}

void Run(const std::string& command) {
    // Any non-zero status from the shell, including an openssl that cannot be found, becomes an
    // exception.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

const std::string& PermissiveOpenSslConfig() {
    // The file is written once on first use and its path is reused afterwards; nothing removes it.
    static const std::string path = [] {
        const std::string file = TempDir() + "/permissive.cnf";
        std::ofstream out(file);
        out << "openssl_conf = default_conf\n"
               "[default_conf]\nssl_conf = ssl_sect\n"
               "[ssl_sect]\nsystem_default = system_default_sect\n"
               "[system_default_sect]\nMinProtocol = TLSv1\nCipherString = DEFAULT@SECLEVEL=0\n";
        return file;
    }();
    return path;
}

TOpenSslSServer::TOpenSslSServer(const std::vector<std::string>& options, const std::string& config) {
    dir_ = TempDir();
    cert_ = dir_ + "/cert.pem";
    key_ = dir_ + "/key.pem";
    Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key_ + " -out " + cert_ +
        " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost 2>/dev/null");
    const std::string outFile = dir_ + "/out.txt";
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("s_server pipe");
    // Port 0 lets the system choose a free port; the actual number is read back from the server's
    // output.
    std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert_, "-key", key_};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
        // The read end of the pipe becomes stdin, so the server runs until the parent closes the
        // write end.
        dup2(in[0], 0);
        FILE* out = std::freopen(outFile.c_str(), "w", stdout);
        if (out == nullptr) _exit(127);
        // Stderr joins the output file, so errors appear next to the ACCEPT line.
        dup2(1, 2);
        close(in[0]);
        close(in[1]);
        // OPENSSL_CONF is set only in the child, so this process's own OpenSSL settings are
        // unchanged.
        if (!config.empty()) setenv("OPENSSL_CONF", config.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("openssl", argv.data());
        // Reached only when execvp fails; _exit skips the parent's atexit handlers and stdio
        // flushing in the forked copy.
        _exit(127);
    }
    close(in[0]);
    // s_server ends when its standard input closes: keep it open.
    stdin_ = in[1];
    for (int i = 0; i < 500 && port_ == 0; ++i) {
        std::ifstream read(outFile);
        std::string line;
        while (std::getline(read, line))
            if (line.rfind("ACCEPT ", 0) == 0) port_ = std::stoi(line.substr(line.rfind(':') + 1));
        if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ == 0) throw std::runtime_error("openssl s_server did not start");
}

TOpenSslSServer::~TOpenSslSServer() {
    // Closing stdin is the first signal to stop. SIGTERM follows, and waitpid reaps the child so
    // it does not stay a zombie.
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // Only these three files are removed, then the directory, which rmdir removes only when it is
    // empty.
    for (const std::string& file : {cert_, key_, dir_ + "/out.txt"}) unlink(file.c_str());
    rmdir(dir_.c_str());
}

}  // namespace nota::test
