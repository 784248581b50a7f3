// Errors of the dataset layer. A dataset error names the dataset it happened
// on: "MySaida: Field 'X' not found". A dataset without a name, and the few
// messages that never carry one, raise the bare text.
#pragma once

#include <string>
#include <string_view>

#include "db/wire/errors.h"

namespace nota {

// Raises EDatabaseError with "<component>: <message>", or the bare message
// when the component has no name.
[[noreturn]] void DatabaseError(std::string_view message, std::string_view component = {});

// printf-style formatting of the fixed message texts below ("%s", "%d").
std::string FormatMessage(std::string_view format, std::string_view arg);
std::string FormatMessage(std::string_view format, std::string_view arg1, std::string_view arg2,
                          std::string_view arg3 = {});

// The texts users see. Kept in one place so the exact wording is easy to find.
namespace dbmsg {
inline constexpr const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* DataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* NotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* DataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* FieldNotFound = "Field '%s' not found";
inline constexpr const char* FieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* FieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* InvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
inline constexpr const char* FieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* FieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s";
inline constexpr const char* ParamNotFound = "Parameter '%s' not found";
inline constexpr const char* DuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* FetchRowsRange = "FetchRows must be 1..10000";
inline constexpr const char* NotQuery = "Query must return exactly result set - use Execute";
inline constexpr const char* TableNameNotDefined = "TableName must be defined";
inline constexpr const char* NoConnection = "Connection is not defined";
inline constexpr const char* UpdateFailed = "Update failed. Found %d records";
inline constexpr const char* RefreshFailed = "Refresh failed. Found %d records";
inline constexpr const char* KeyFieldsNotFound = "Key fields not found";
inline constexpr const char* KeyFieldNotFound = "%s: Key field '%s' not found";
inline constexpr const char* WrongUpdatingTable = "Wrong UpdatingTable value - table %s is unknown";
inline constexpr const char* TableInfoMissing = "TableInfo name must be provided";
inline constexpr const char* NoFieldForParam = "Not found field corresponding parameter %s";
}  // namespace dbmsg

}  // namespace nota
