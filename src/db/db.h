// Public header of the database library: the connection component, commands,
// record sets and the values they carry. The protocol layers below them
// (transport, framing, session, API) have headers of their own for tests and
// tools that need to reach them.
#pragma once

#include "db/command.h"
#include "db/connection.h"
#include "db/convert.h"
#include "db/errors.h"
#include "db/field_desc.h"
#include "db/field_types.h"
#include "db/literals.h"
#include "db/mysql_connection.h"
#include "db/params.h"
#include "db/record_store.h"
#include "db/recordset.h"
#include "db/variant.h"
