/*
 * Turns the command line into one message on a TMailSender, sends it and maps the outcome to an
 * exit code. ParseArguments only records the texts it is given. RunMailTool then picks the
 * password source, converts the typed UTF-8 texts to Windows-1252 and reads the body and
 * attachment files; any problem with options or files becomes an EArgumentError and exit code 2.
 * The OnMailProcess and OnMailException callbacks fill local state (done, error, loginProblem)
 * during the send, and that state alone decides between exit codes 0, 1 and 3 once SendMail has
 * returned.
 */
#include "mail_tool.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/numfmt.h"
#include "core/text.h"
#include "core/ui_dispatcher.h"
#include "mail/mime/content_type.h"
#include "mail/mail.h"
#include "terminal_secret.h"
#include "version_option.h"

namespace nota::mailtool {
namespace {

// Printed for --help, and after the message of every argument or file error.
const char* const kUsage =
    "usage: nota-mail --from ADDRESS --to RECIPIENT [options]\n"
    "  --host NAME         SMTP server (127.0.0.1)\n"
    "  --port PORT         SMTP port (25)\n"
    "  --ssl               implicit TLS from the first byte (usually port 465)\n"
    "  --tls               STARTTLS when the server offers it\n"
    "  --user NAME         login name\n"
    "  --password          ask for the login password on the terminal\n"
    "  --password-file F   the login password is the first line of file F\n"
    "                      (without either: the NOTA_SMTP_PASSWORD variable;\n"
    "                      --password TEXT works too, but every user of the\n"
    "                      machine can read TEXT while the tool runs)\n"
    "  --from ADDRESS      sender address\n"
    "  --from-name NAME    sender display name\n"
    "  --to RECIPIENT      address, \"Name <address>\" or a list split by ; , or |\n"
    "                      (repeatable)\n"
    "  --subject TEXT      subject\n"
    "  --text FILE         plain-text body, a Windows-1252 file\n"
    "  --html FILE         HTML body, a Windows-1252 file\n"
    "  --cc RECIPIENT      copy recipient, like --to (repeatable)\n"
    "  --bcc ADDRESS       blind-copy recipient (repeatable)\n"
    "  --attach FILE       attach a file (repeatable)\n"
    "  --timeout MS        bound of every wait: connect, handshake, each reply,\n"
    "                      each send (default: 60000, as for the reply)\n"
    "  --attempts N        tries of each step, 1 to 255 (3)\n"
    "  --verify            check the server's certificate and host name\n"
    "  --ca FILE           also trust the authority in this PEM file\n"
    "  --sni NAME          server name to send, and to check with --verify\n"
    "                      (default: the host, when it is a name)\n"
    "  --pin sha256:HEX    accept only the server certificate with this\n"
    "                      fingerprint (printed after every TLS send)\n"
    "  --background        send on a worker thread, as the program does\n"
    "Prints every stage of the send. Exit codes: 0 the server took the message\n"
    "and closed the dialogue; 1 the send failed; 2 wrong options or files;\n"
    "3 the message went out, but without the login that was asked for (the\n"
    "server refused the password or offered no login).\n";

// The lines of a body file, without their line ends; a last line end adds
// no empty line.
std::vector<std::string> ReadLines(const std::string& path) {
    // Binary mode keeps each CR byte, so the CR LF handling below sees the file exactly as
    // written.
    std::ifstream in(path, std::ios::binary);
    // RunMailTool catches EArgumentError and ends with exit code 2.
    if (!in) throw EArgumentError("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t start = 0;
    // Example: "a\r\n\nb" gives "a", "" and "b". "a\n" gives only "a", because start reaches the
    // size and the loop stops. An empty file gives no lines at all.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only a CR just before the LF, or at the very end of the text, is removed; a CR inside a
        // line stays.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Each --to or --cc text goes to the component's own reader of recipient
// lists: several addresses split by ; , or |, each bare or "Name <address>".
void AddRecipient(TMailSender& mail, const std::string& utf8) { mail.AddRecipient(Utf8ToCp1252(utf8), ""); }

// Copy recipients take the same forms as --to; the component adds "To"
// entries only, so they are made there and moved to the copy list.
void AddCopyRecipient(TMailSender& mail, const std::string& utf8) {
    // The count of existing entries marks where this call's new entries begin. Example: ToList
    // holds 2 entries and "a;b" adds 2 more; entries 2 and 3 are copied to CCList, and resize(2)
    // restores ToList.
    std::vector<std::string>& to = mail.Header().ToList;
    const size_t before = to.size();
    AddRecipient(mail, utf8);
    std::vector<std::string>& cc = mail.Header().CCList;
    // The copy must come before the resize, because the resize drops the new entries from ToList.
    cc.insert(cc.end(), to.begin() + static_cast<std::ptrdiff_t>(before), to.end());
    to.resize(before);
}

// Both bounds are inclusive: "--attempts 255" passes, while "0", "256" and "3x" raise an error
// that names the range.
int WholeNumber(const std::string& name, const std::string& value, int lowest, int highest) {
    int n = 0;
    if (!TryStrToInt(value, n) || n < lowest || n > highest)
        throw EArgumentError("option " + name + " needs a whole number from " + std::to_string(lowest) + " to " +
                             std::to_string(highest));
    return n;
}

// Error texts from the server or the component end lines with CR LF.
std::string ForTerminal(const std::string& ansi) {
    // Converts to UTF-8 first, then drops every CR, so CR LF becomes LF and a lone CR vanishes.
    std::string out;
    for (char c : Cp1252ToUtf8(ansi))
        if (c != '\r') out += c;
    return out;
}

}  // namespace

// Later occurrences of a single-valued option replace earlier ones; --to, --cc, --bcc and --attach
// collect every occurrence in order. A bare word that is not an option's value is reported as an
// unknown option.
TToolOptions ParseArguments(const std::vector<std::string>& args) {
    TToolOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // The split is at the first '=', so "--subject=a=b" gives the subject "a=b". A short
        // option such as "-h=x" is never split, so it is reported as unknown.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Rejects the inline form for switches, for example "--ssl=1".
        const auto flag = [&](bool& target) {
            if (inlineValue) throw EArgumentError("option " + name + " takes no value");
            target = true;
        };
        // An inline value is returned even when empty, so "--host=" sets an empty host. Otherwise
        // the next argument is taken whatever it is: "--subject --ssl" makes "--ssl" the subject.
        const auto text = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw EArgumentError("option " + name + " needs a value");
            return args[++i];
        };
        if (name == "--host")
            o.Host = text();
        else if (name == "--port")
            o.Port = text();
        else if (name == "--ssl")
            flag(o.Ssl);
        else if (name == "--tls")
            flag(o.Tls);
        else if (name == "--user")
            o.User = text();
        else if (name == "--password") {
            // Clearing the file means a later --password overrides an earlier --password-file,
            // because RunMailTool checks PasswordFile first.
            o.PasswordFile.clear();
            // Alone (the end, or another option next) it asks.
            if (!inlineValue && (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)) {
                o.AskPassword = true;
                o.PasswordGiven = false;
            } else {
                o.Password = text();
                o.PasswordGiven = true;
                o.AskPassword = false;
            }
        } else if (name == "--password-file") {
            // Setting PasswordGiven keeps the environment variable out of use. Any earlier
            // --password TEXT is replaced by the file's contents in RunMailTool.
            o.PasswordFile = text();
            o.PasswordGiven = true;
            o.AskPassword = false;
        } else if (name == "--from")
            o.From = text();
        else if (name == "--from-name")
            o.FromName = text();
        else if (name == "--to")
            o.To.push_back(text());
        else if (name == "--subject")
            o.Subject = text();
        else if (name == "--text")
            o.TextFile = text();
        else if (name == "--html")
            o.HtmlFile = text();
        else if (name == "--attach")
            o.Attach.push_back(text());
        else if (name == "--cc")
            o.Cc.push_back(text());
        else if (name == "--bcc")
            o.Bcc.push_back(text());
        else if (name == "--timeout")
            o.TimeoutMs = WholeNumber(name, text(), 1, 3600000);
        else if (name == "--attempts")
            o.Attempts = WholeNumber(name, text(), 1, 255);
        else if (name == "--verify")
            flag(o.Verify);
        else if (name == "--ca")
            o.CaFile = text();
        else if (name == "--sni")
            o.Sni = text();
        else if (name == "--pin")
            o.Pin = text();
        else if (name == "--background")
            flag(o.Background);
        else if (name == "--help" || name == "-h")
            flag(o.Help);
        else
            throw EArgumentError("unknown option " + name);
    }
    return o;
}

int RunMailTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Answered only when "--version" is the sole argument; "--version --to x" falls through to the
    // parser as an unknown option.
    if (AnswerVersion(args, "nota-mail", out)) return 0;
    // Both are declared outside the try because the send after the catch still uses them.
    TToolOptions o;
    TMailSender mail;
    try {
        o = ParseArguments(args);
        if (o.Help) {
            out << kUsage;
            return 0;
        }
        // Only a recipient is required here; an empty --from is passed on unchecked.
        if (o.To.empty()) throw EArgumentError("no recipient (--to)");
        // Priority: the file, then the terminal, then a password already given as text, and the
        // environment variable only when no password option appeared at all.
        if (!o.PasswordFile.empty())
            o.Password = tools::ReadSecretFromFile(o.PasswordFile);
        else if (o.AskPassword)
            o.Password = tools::ReadSecretFromTerminal("Password: ");
        else if (!o.PasswordGiven)
            if (const char* fromEnvironment = std::getenv("NOTA_SMTP_PASSWORD")) o.Password = fromEnvironment;
        mail.SetHost(o.Host);
        mail.SetPort(o.Port);
        mail.SetSSL(o.Ssl);
        mail.SetTLS(o.Tls);
        mail.SetVerifyCert(o.Verify);
        mail.SetCAFile(o.CaFile);
        mail.SetSNIHost(o.Sni);
        mail.SetCertificatePin(o.Pin);
        mail.TimeOut = o.TimeoutMs;
        // Attempts is 1 to 255 from WholeNumber, or 3 by default, so it fits uint8_t unchanged.
        mail.SetAttempts(static_cast<uint8_t>(o.Attempts));
        mail.SetUsername(o.User);
        mail.SetPassword(o.Password);
        // The sender address goes over as typed; only the display name and the subject are
        // converted.
        mail.From = o.From;
        mail.FromName = Utf8ToCp1252(o.FromName);
        mail.Subject = Utf8ToCp1252(o.Subject);
        for (const std::string& to : o.To) AddRecipient(mail, to);
        for (const std::string& cc : o.Cc) AddCopyRecipient(mail, cc);
        // Blind copies go straight into the list, not through the component's list reader, so
        // "a;b" stays one entry.
        for (const std::string& bcc : o.Bcc) mail.BccList.push_back(Utf8ToCp1252(bcc));
        if (!o.TextFile.empty()) mail.TextBody = ReadLines(o.TextFile);
        if (!o.HtmlFile.empty()) {
            mail.HtmlBody = ReadLines(o.HtmlFile);
            // Both bodies are sent when both files are given; IsHTML is set only by --html.
            mail.IsHTML = true;
        }
        // Without a body the message would be a multipart with no part,
        // which strict readers report as broken: send an empty text.
        if (mail.TextBody.empty() && mail.HtmlBody.empty()) mail.TextBody = {""};
        for (const std::string& path : o.Attach) {
            // The attachment is added before loading. A load failure ends the run with code 2
            // before any send, so the half-filled entry is never used.
            TMailAttachment& file = mail.Attachments.Add();
            try {
                file.LoadFromFile(path);
            } catch (const Exception&) {
                // Every load Exception becomes the same text, and the component's own message is
                // dropped.
                throw EArgumentError("cannot read " + path);
            }
            // The path is UTF-8 on this system; the message's texts are
            // Windows-1252 like every other text the component is given.
            file.FileName = Utf8ToCp1252(path);
            file.Description = Utf8ToCp1252(FileNameOfPath(path));
            file.Inline = false;
        }
    } catch (const EArgumentError& e) {
        // Argument and file errors end here, before any callback is installed or any connection is
        // made.
        err << "nota-mail: " << e.Message() << "\n" << kUsage;
        return 2;
    }

    // Both modes run these on this thread: the background worker hands
    // them over and waits.
    bool done = false;
    // Filled by OnMailException, or in the foreground by the exception SendMail throws.
    std::string error;
    // Set at pmsStartSends. When it is not empty after a completed send, the exit code is 3
    // instead of 0.
    std::string loginProblem;
    std::vector<std::string> notes;
    // AMail is the copy a background send works on: what it learnt about
    // the link is read from it while it exists.
    mail.OnMailProcess = [&](TMailSender& sending, TMailStatus status) {
        out << static_cast<int>(status) << ' ' << MailStatusName(status) << std::endl;
        if (status == pmsStartSends) {
            loginProblem = sending.LoginProblem();
            if (!loginProblem.empty()) out << "warning: " << ForTerminal(loginProblem) << std::endl;
            if (sending.LoginWithoutTls()) out << "warning: the login went over a link without TLS" << std::endl;
            if (sending.CertificateUnchecked())
                out << "warning: the server's certificate was not checked (--verify or --pin)" << std::endl;
            if (!sending.CertificateFingerprint().empty())
                out << "certificate: " << sending.CertificateFingerprint() << std::endl;
        }
        if (status == pmsDone) {
            done = true;
            out << "Message-ID: <" << sending.MessageID() << ">" << std::endl;
        }
        // A pmsError clears done, even when it comes after a pmsDone.
        if (status == pmsError) done = false;
    };
    // Only the last exception's message is kept; the bool& argument is left as it was.
    mail.OnMailException = [&](TMailSender&, const Exception& e, bool&) { error = e.Message(); };

    if (o.Background) {
        // The dispatcher is made global so the worker thread can queue its callbacks.
        // WaitAndProcess(50) runs them on this thread while the wait for the sender threads lasts.
        TQueuedUiDispatcher dispatcher;
        SetUiDispatcher(&dispatcher);
        mail.SendMail(true);
        WaitForMailSenderThreads(-1, [&] { dispatcher.WaitAndProcess(50); });
        // Reset before dispatcher leaves scope, so the global never points at a destroyed object.
        SetUiDispatcher(nullptr);
    } else {
        try {
            mail.SendMail(false);
        } catch (const Exception& e) {
            if (error.empty()) error = e.Message();
            done = false;
        }
    }
    // Checked before plain success: a completed send with a login problem exits with 3, not 0.
    if (done && !loginProblem.empty()) {
        err << "nota-mail: the message went out without the login asked for: " << ForTerminal(loginProblem)
            << std::endl;
        return 3;
    }
    if (done) {
        out << "Mail sent." << std::endl;
        return 0;
    }
    // The fallback text covers a send that ended without pmsDone and with no error recorded.
    err << "nota-mail: " << ForTerminal(error.empty() ? std::string("the send did not finish") : error) << std::endl;
    return 1;
}

}  // namespace nota::mailtool
