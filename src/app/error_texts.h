// The Portuguese sentence that opens every error the operator sees: what
// failed and what to check (the database server and port from Admin.ini,
// the mail server, the printer queue). The original error text follows it
// unchanged, so support staff still find the number and the server's words.
// Runs without a display; the error report and the print windows call it.
#pragma once

#include <exception>

#include "core/text.h"

namespace nota {

struct TAdminSettings;

// The sentence for an exception that ends an action.
AnsiString ErrorPreface(const std::exception& error, const TAdminSettings& settings);

// The sentence for an error of the text print engine (a spooler's
// "Error <status> - <reason>", "Erro #03 - I/O ..." of a port, and the
// engine's own "Erro #0n").
AnsiString PrintErrorPreface(const AnsiString& error);

// `preface`, an empty line, then `original` as it was.
AnsiString WithPreface(const AnsiString& preface, const AnsiString& original);

}  // namespace nota
