// Public header of the database library: the connection component, commands,
// record sets and the values they carry. Texts are CP1252 bytes (AnsiString).
// The protocol layers below them (transport, framing, session, the
// protocol connection) have headers of their own in db/wire/ for the tests
// and tools that need to reach them.
#pragma once

#include "core/text.h"
#include "db/connection.h"
#include "db/wire/column_to_field.h"
#include "db/wire/command.h"
#include "db/wire/errors.h"
#include "db/wire/field_types.h"
#include "db/wire/params.h"
#include "db/wire/record_store.h"
#include "db/wire/recordset.h"
#include "db/wire/value_from_wire.h"
#include "db/wire/value_to_literal.h"
#include "db/wire/variant.h"
