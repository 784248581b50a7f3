// Persistent fields from the declarations of schema_fields.h: every dataset
// of the module declares its fields through this one helper.
#pragma once

#include <memory>

#include "app/schema_fields.h"
#include "db/datasets.h"

namespace nota {

// The field object of one declaration (class, size, display mask, name).
std::unique_ptr<TField> MakeField(const schema::FieldDecl& decl);

// Declares every field of `decl` on the closed dataset `ds`, calculated ones
// as calculated fields, and names the dataset after its component.
void DeclareFields(TDataSet& ds, const schema::DatasetDecl& decl);

}  // namespace nota
