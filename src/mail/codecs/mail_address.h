// Mail addresses as people type them, and the one reader of them.
//
// A recipient text may hold several addresses separated by ";", "," or "|",
// each bare ("ana@loja.com.br") or with a display name ("Ana <ana@...>",
// "\"Silva, Ana\" <ana@...>"). The reader keeps the name and the address
// apart: whatever a name holds (quotes, angle brackets, an "@", control
// characters) stays in the name and can never become an address. Only a
// text that is an address by the rules below is ever taken as one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

struct TMailbox {
    std::string Name;     // display name, unquoted; may be empty
    std::string Address;  // local@domain, checked with IsMailAddress
};

// One item of a recipient text: a mailbox, or the text that is not one.
struct TAddressItem {
    TMailbox Mailbox;
    bool Valid = false;
    std::string Text;  // the item as typed, trimmed (for error messages)
};

// Splits `text` into its items. A separator ends an item only once the item
// holds an address ("@" or a closed "<...>"), so a name with a comma
// ("Silva, Ana <ana@x>") stays whole; empty items are dropped.
std::vector<TAddressItem> ParseAddressList(std::string_view text);

// One mailbox: "address", "Name <address>", "\"Name\" <address>" (backslash
// escapes inside the quotes) or "address (Name)".
TAddressItem ParseMailbox(std::string_view text);

// local@domain: a dot-atom local part of at most 64 characters, and a domain
// name (IsDomainName) or an address literal ("[192.0.2.1]"). No blanks, no
// control characters, no bytes above 126, nothing that ends an address on
// the SMTP command line.
bool IsMailAddress(std::string_view address);

// Labels of letters, digits and hyphens (no hyphen first or last, 1 to 63
// characters each) joined by dots, at most 253 characters: what EHLO, a
// Message-ID or an address may carry. An underscore is not allowed.
bool IsDomainName(std::string_view name);

// The entry a recipient list holds: `"name" <address>`, the name's quotes
// and backslashes escaped and its control characters made blanks, or the
// bare address when the name is empty.
std::string FormatMailbox(std::string_view name, std::string_view address);

}  // namespace nota
