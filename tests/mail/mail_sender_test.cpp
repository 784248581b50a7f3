// The component itself: its defaults, the settings it keeps in the SMTP
// client and the header, Attempts, recipients, copying and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/component.h"
#include "core/text.h"
#include "mail/mail.h"
#include "mail/mime/mime.h"
#include "mail/transport/transport.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using Lines = std::vector<std::string>;

// These are the defaults of a new component. Priority starts at MP_normal, while a send or
// ClearMessage leaves it at MP_unknown; TimeOut starts at 0 and Attempts at 3.
TEST(MailSender, StartsWithTheDesignDefaults) {
    TMailSender mail;
    EXPECT_EQ(mail.Host(), "127.0.0.1");
    EXPECT_EQ(mail.Port(), "25");
    EXPECT_EQ(mail.Username(), "");
    EXPECT_EQ(mail.Password(), "");
    EXPECT_FALSE(mail.UsesImplicitTls());
    EXPECT_FALSE(mail.RequiresStartTls());
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_normal);
    EXPECT_FALSE(mail.ReadingConfirmation);
    EXPECT_FALSE(mail.DeliveryConfirmation);
    EXPECT_FALSE(mail.IsHTML);
    EXPECT_FALSE(mail.UseThread);
    EXPECT_EQ(mail.TimeOut, 0);
    EXPECT_EQ(mail.Attempts(), 3);
    EXPECT_EQ(mail.From, "");
    EXPECT_EQ(mail.FromName, "");
    EXPECT_EQ(mail.Subject, "");
    EXPECT_EQ(mail.DefaultCharset, TMimeChar::UTF_8);
    EXPECT_EQ(mail.IDECharset, TMimeChar::CP1252);
    EXPECT_FALSE(mail.OnMailProcess);
}

// Each setter writes straight into the SMTP client or the header, and each getter reads back from
// there.
TEST(MailSender, ServerSettingsLiveInTheSmtpClientAndPriorityInTheHeader) {
    TMailSender mail;
    mail.SetHost("smtp.loja.example");
    mail.SetPort("465");
    mail.SetUsername("loja=loja.example");
    mail.SetPassword("abcdefgh1234");
    mail.SetSSL(true);
    mail.SetTLS(true);
    mail.SetPriority(TMessPriority::MP_high);
    const TSmtpClient& smtp = mail.Smtp();
    EXPECT_EQ(smtp.TargetHost, "smtp.loja.example");
    EXPECT_EQ(smtp.TargetPort, "465");
    EXPECT_EQ(smtp.UserName, "loja=loja.example");
    EXPECT_EQ(smtp.Password, "abcdefgh1234");
    EXPECT_TRUE(smtp.FullSSL);
    EXPECT_TRUE(smtp.AutoTLS);
    EXPECT_EQ(mail.Header().Priority, TMessPriority::MP_high);

    // And the other way round: the component has no copy of its own.
    mail.Smtp().TargetHost = "10.0.0.1";
    mail.Smtp().FullSSL = false;
    mail.Header().Priority = TMessPriority::MP_low;
    EXPECT_EQ(mail.Host(), "10.0.0.1");
    EXPECT_FALSE(mail.UsesImplicitTls());
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_low);
}

// Attempts is a uint8_t. 0 is raised to 1, and any value from 1 to 255 is kept.
TEST(MailSender, AttemptsNeverGoBelowOne) {
    struct Case {
        uint8_t start, set, expected;
    };
    const Case cases[] = {{3, 0, 1}, {3, 3, 3}, {3, 7, 7}, {1, 0, 1}, {3, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " <- " + std::to_string(c.set));
        TMailSender mail;
        // Setting start first means each case tests the second call from a known value; for
        // example, 3 then 0 ends at 1, not 3.
        mail.SetAttempts(c.start);
        mail.SetAttempts(c.set);
        EXPECT_EQ(mail.Attempts(), c.expected);
    }
}

TEST(MailSender, AddRecipientAddsOneEntryPerAddressWithTheNameOnTheFirst) {
    struct Case {
        const char* email;
        const char* name;
        Lines expected;
    };
    // The separators ';', ',' and '|' can be mixed freely. Spaces around an address are trimmed,
    // but a given name keeps its spaces (" Ana "), and a name of only spaces counts as none. The
    // name argument goes on the first address only and replaces one typed there ("Contato" becomes
    // "Gerente"). Inside a name a quote is escaped and a CR LF pair leaves one space.
    const Case cases[] = {
        {"gerente@loja.example", "Gerente", {"\"Gerente\" <gerente@loja.example>"}},
        // A store that types two e-mails into one field reaches both.
        {"a@x.example;b@x.example", "Gerente", {"\"Gerente\" <a@x.example>", "b@x.example"}},
        {" a@x.example ", " Ana ", {"\" Ana \" <a@x.example>"}},
        {"a@x.example;b@x.example", "", {"a@x.example", "b@x.example"}},
        {"a@x.example;b@x.example", "   ", {"a@x.example", "b@x.example"}},
        {"  a@x.example  ", "", {"a@x.example"}},
        {"a@x.example, b@x.example", "", {"a@x.example", "b@x.example"}},
        {"a@x.example|b@x.example", "", {"a@x.example", "b@x.example"}},
        {"a@x.example;b@x.example,c@x.example|d@x.example",
         "",
         {"a@x.example", "b@x.example", "c@x.example", "d@x.example"}},
        // Each address may carry its own name; the bare one first is not
        // swallowed by the name that follows, nor the other way round.
        {"Gerente <g@x.example>; auditor@x.example", "", {"\"Gerente\" <g@x.example>", "auditor@x.example"}},
        {"auditor@x.example; Gerente <g@x.example>", "", {"auditor@x.example", "\"Gerente\" <g@x.example>"}},
        {"Contato <a@x.example>, b@x.example", "Gerente", {"\"Gerente\" <a@x.example>", "b@x.example"}},
        // A separator before any address belongs to the name.
        {"Silva, Ana <ana@x.example>", "", {"\"Silva, Ana\" <ana@x.example>"}},
        {"\"Silva; Ana\" <ana@x.example>|b@x.example", "", {"\"Silva; Ana\" <ana@x.example>", "b@x.example"}},
        // Empty items add nothing.
        {";a@x.example", "", {"a@x.example"}},
        {"a@x.example;", "", {"a@x.example"}},
        {"a@x.example;;b@x.example", "", {"a@x.example", "b@x.example"}},
        {"", "", {}},
        {"", "Gerente", {}},
        // What is not an address stays as typed, for the send to refuse.
        {"a@x.example; caixa da loja", "", {"a@x.example", "caixa da loja"}},
        {"Ana <a@x.example> <b@x.example>", "", {"Ana <a@x.example> <b@x.example>"}},
        // Whatever a name holds stays in the name.
        {"a@x.example", "LOJA\" <diretoria@spoof.test>", {"\"LOJA\\\" <diretoria@spoof.test>\" <a@x.example>"}},
        {"a@x.example", "Ana <spoof@evil.test>", {"\"Ana <spoof@evil.test>\" <a@x.example>"}},
        {"a@x.example", "Ana\r\nBcc: spoof@evil.test", {"\"Ana Bcc: spoof@evil.test\" <a@x.example>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.email + "] [" + c.name + "]");
        TMailSender mail;
        // Each case uses a fresh component, since AddRecipient appends to ToList.
        mail.AddRecipient(c.email, c.name);
        EXPECT_EQ(mail.Header().ToList, c.expected);
    }

    // Calls append: the second call's two addresses follow the first call's entry, and its empty
    // name leaves them bare.
    TMailSender mail;
    mail.AddRecipient("a@x.example", "Ana");
    mail.AddRecipient("b@x.example;c@x.example", "");
    EXPECT_EQ(mail.Header().ToList, (Lines{"\"Ana\" <a@x.example>", "b@x.example", "c@x.example"}));
    // Accented names (Windows-1252) are kept byte for byte.
    TMailSender accented;
    accented.AddRecipient(Ansi("Gerente Ação <gerente@loja.test>; auditor@loja.test"), "");
    EXPECT_EQ(accented.Header().ToList, (Lines{Ansi("\"Gerente Ação\" <gerente@loja.test>"), "auditor@loja.test"}));
}

// Every setting and message part gets a value other than its default. This lets the Assign and
// ClearMessage tests tell copied or kept values from untouched ones.
void FillEverything(TMailSender& mail) {
    mail.SetHost("smtp.loja.example");
    mail.SetPort("587");
    mail.SetUsername("user");
    mail.SetPassword("secret");
    mail.SetSSL(true);
    mail.SetTLS(true);
    mail.SetPriority(TMessPriority::MP_high);
    mail.ReadingConfirmation = true;
    mail.DeliveryConfirmation = true;
    mail.IsHTML = true;
    mail.UseThread = true;
    mail.TimeOut = 1234;
    mail.SetAttempts(5);
    mail.From = "loja@loja.example";
    mail.FromName = "Loja";
    mail.Subject = "Assunto";
    mail.DefaultCharset = TMimeChar::ISO_8859_1;
    mail.IDECharset = TMimeChar::CP1250;
    mail.Tag = 42;
    mail.Name = "MailSender1";
    mail.TextBody = {"texto"};
    mail.HtmlBody = {"<p>html</p>"};
    mail.ReplyToList = {"responder@loja.example"};
    mail.BccList = {"oculto@loja.example"};
    mail.Header().ToList = {"para@loja.example"};
    mail.Header().CCList = {"copia@loja.example"};
    mail.Header().Organization = "Loja Centro";
    mail.Header().CustomHeaders = {"X-Loja: 1"};
    mail.Header().Date = 45000.5;
    mail.Header().XMailer = "Outro";
    TMailAttachment& file = mail.Attachments.Add();
    file.FileName = "/tmp/nota.pdf";
    file.Description = "nota";
    // The string is built with an explicit length, so the data holds an embedded NUL, six bytes in
    // all, which a copy must keep.
    file.Data = std::string("%PDF\0x", 6);
    file.Inline = false;
}

TEST(MailSender, AssignCopiesWhatASendNeeds) {
    TMailSender source;
    FillEverything(source);
    int calls = 0;
    // Each handler adds its own power of ten, so the total of 1111 below shows that all four were
    // copied and each ran once.
    source.OnBeforeMailProcess = [&](TComponentBase*) { calls += 1; };
    source.OnMailProcess = [&](TMailSender&, TMailStatus) { calls += 10; };
    source.OnAfterMailProcess = [&](TComponentBase*) { calls += 100; };
    source.OnMailException = [&](TMailSender&, const Exception&, bool&) { calls += 1000; };

    TMailSender copy;
    // Stale content in the copy is replaced, not added to. Afterwards ToList holds one entry and
    // there is one attachment.
    copy.Header().ToList = {"stale@loja.example"};
    copy.Attachments.Add();
    copy.Assign(&source);

    EXPECT_EQ(copy.Host(), "smtp.loja.example");
    EXPECT_EQ(copy.Port(), "587");
    EXPECT_EQ(copy.Username(), "user");
    EXPECT_EQ(copy.Password(), "secret");
    EXPECT_TRUE(copy.UsesImplicitTls());
    EXPECT_TRUE(copy.RequiresStartTls());
    EXPECT_EQ(copy.Priority(), TMessPriority::MP_high);
    EXPECT_TRUE(copy.ReadingConfirmation);
    EXPECT_TRUE(copy.DeliveryConfirmation);
    EXPECT_TRUE(copy.IsHTML);
    EXPECT_TRUE(copy.UseThread);
    EXPECT_EQ(copy.TimeOut, 1234);
    EXPECT_EQ(copy.Attempts(), 5);
    EXPECT_EQ(copy.From, "loja@loja.example");
    EXPECT_EQ(copy.FromName, "Loja");
    EXPECT_EQ(copy.Subject, "Assunto");
    EXPECT_EQ(copy.DefaultCharset, TMimeChar::ISO_8859_1);
    EXPECT_EQ(copy.IDECharset, TMimeChar::CP1250);
    EXPECT_EQ(copy.Tag, 42);
    EXPECT_EQ(copy.TextBody, Lines{"texto"});
    EXPECT_EQ(copy.HtmlBody, Lines{"<p>html</p>"});
    EXPECT_EQ(copy.ReplyToList, Lines{"responder@loja.example"});
    EXPECT_EQ(copy.BccList, Lines{"oculto@loja.example"});
    EXPECT_EQ(copy.Header().ToList, Lines{"para@loja.example"});
    EXPECT_EQ(copy.Header().CCList, Lines{"copia@loja.example"});
    EXPECT_EQ(copy.Header().Organization, "Loja Centro");
    EXPECT_EQ(copy.Header().CustomHeaders, Lines{"X-Loja: 1"});
    EXPECT_EQ(copy.Header().Date, 45000.5);
    EXPECT_EQ(copy.Header().XMailer, "Outro");
    ASSERT_EQ(copy.Attachments.Count(), 1);
    EXPECT_EQ(copy.Attachments.Items(0).FileName, "/tmp/nota.pdf");
    EXPECT_EQ(copy.Attachments.Items(0).Description, "nota");
    EXPECT_EQ(copy.Attachments.Items(0).Data, std::string("%PDF\0x", 6));
    EXPECT_FALSE(copy.Attachments.Items(0).Inline);

    // The copy's handlers are the source's; its attachments are its own.
    bool throwIt = true;
    copy.OnBeforeMailProcess(&copy);
    copy.OnMailProcess(copy, pmsDone);
    copy.OnAfterMailProcess(&copy);
    copy.OnMailException(copy, Exception("x"), throwIt);
    EXPECT_EQ(calls, 1111);
    // Changing and then clearing the source's attachment leaves the copy's data as it was,
    // embedded NUL included.
    source.Attachments.Items(0).Data = "changed";
    source.Attachments.Clear();
    EXPECT_EQ(copy.Attachments.Items(0).Data, std::string("%PDF\0x", 6));
}

TEST(MailSender, AssignTakesOnlyAMailSender) {
    TMailSender mail;
    TComponentBase other;
    // A component of another class and a null pointer both raise the same message.
    const TComponentBase* const sources[] = {&other, nullptr};
    for (const TComponentBase* source : sources) {
        EXPECT_EQ(ErrorOf([&] { mail.Assign(source); }), "Source must be TMailSender");
    }
}

TEST(MailSender, ClearMessageEmptiesTheMessageAndKeepsTheSettings) {
    TMailSender mail;
    FillEverything(mail);
    mail.ClearMessage();
    EXPECT_EQ(mail.Subject, "");
    EXPECT_TRUE(mail.TextBody.empty());
    EXPECT_TRUE(mail.HtmlBody.empty());
    EXPECT_TRUE(mail.ReplyToList.empty());
    EXPECT_TRUE(mail.BccList.empty());
    EXPECT_TRUE(mail.Header().ToList.empty());
    EXPECT_TRUE(mail.Header().CCList.empty());
    EXPECT_TRUE(mail.Header().CustomHeaders.empty());
    EXPECT_EQ(mail.Header().Organization, "");
    // ClearMessage also resets Date to 0 and Priority to MP_unknown, not to the MP_normal default.
    EXPECT_EQ(mail.Header().Date, 0);
    EXPECT_EQ(mail.Attachments.Count(), 0);
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_unknown);

    // The server settings, sender, format, Attempts and charsets are all kept.
    EXPECT_EQ(mail.Host(), "smtp.loja.example");
    EXPECT_EQ(mail.Port(), "587");
    EXPECT_EQ(mail.Username(), "user");
    EXPECT_TRUE(mail.UsesImplicitTls());
    EXPECT_EQ(mail.From, "loja@loja.example");
    EXPECT_EQ(mail.FromName, "Loja");
    EXPECT_TRUE(mail.IsHTML);
    EXPECT_EQ(mail.Attempts(), 5);
    EXPECT_EQ(mail.DefaultCharset, TMimeChar::ISO_8859_1);
    EXPECT_EQ(mail.IDECharset, TMimeChar::CP1250);
}

TEST(ComponentBase, TheOwnerFreesWhatItOwns) {
    struct Probe : TComponentBase {
        Probe(TComponentBase* owner, int& alive) : TComponentBase(owner), alive_(alive) { ++alive_; }
        ~Probe() override { --alive_; }
        int& alive_;
    };
    int alive = 0;
    {
        TComponentBase owner;
        auto* first = new Probe(&owner, alive);
        // The grandchild is counted in alive but not in the owner's ComponentCount, which counts
        // direct children only.
        new Probe(first, alive);  // owned by the first, freed with it
        auto* second = new Probe(&owner, alive);
        EXPECT_EQ(owner.ComponentCount(), 2);
        EXPECT_EQ(second->Owner(), &owner);
        EXPECT_EQ(alive, 3);
        delete second;  // a child freed early leaves its owner's list
        EXPECT_EQ(owner.ComponentCount(), 1);
        EXPECT_EQ(alive, 2);
        // A TMailSender can be given an owner like any component. It is not a Probe, so alive does
        // not count it.
        new TMailSender(&owner);
    }
    // Leaving the block destroys owner, which frees first and, through it, the grandchild,
    // bringing alive back to 0.
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace nota::test
