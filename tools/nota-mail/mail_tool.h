// nota-mail: sends one message through TMailSender with the settings given
// on the command line, prints every stage of the send as it happens and the
// error text at the end. It answers one question for support staff: does
// this machine's mail configuration work?
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace nota::mailtool {

struct TToolOptions {
    std::string Host = "127.0.0.1";
    std::string Port = "25";
    bool Ssl = false;  // implicit TLS
    bool Tls = false;  // STARTTLS
    std::string User;
    std::string Password;
    bool PasswordGiven = false;  // --password TEXT or --password-file FILE
    bool AskPassword = false;    // --password alone: ask on the terminal
    std::string PasswordFile;    // --password-file
    std::string From;
    std::string FromName;         // UTF-8, as typed
    std::vector<std::string> To;  // "address", "a;b" or "Name <address>", UTF-8
    std::string Subject;          // UTF-8
    std::string TextFile;         // Windows-1252 text
    std::string HtmlFile;         // Windows-1252 HTML
    std::vector<std::string> Attach;
    std::vector<std::string> Cc;   // like --to
    std::vector<std::string> Bcc;  // bare addresses
    int TimeoutMs = 0;             // 0: the component's own bound
    int Attempts = 3;
    bool Verify = false;  // certificate and host name check
    std::string CaFile;   // extra trust anchor (PEM)
    std::string Sni;      // server name sent and checked
    std::string Pin;      // "sha256:<hex>" of the server's certificate
    bool Background = false;
    bool Help = false;
};

// Parses the options ("--name value" or "--name=value"). "--password" with
// no value after it (the end, or another option next) asks for it on the
// terminal. Raises EArgumentError for an unknown option or a missing value.
TToolOptions ParseArguments(const std::vector<std::string>& args);

// Runs the tool: 0 when the send ended with pmsDone, 1 when it failed, 2 for
// bad arguments or unreadable files, 3 when the message went out without
// the login that was asked for. The password comes from --password,
// --password-file or the terminal, else from NOTA_SMTP_PASSWORD.
int RunMailTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nota::mailtool
