/*
 * Turns the schema declarations into the persistent field objects a dataset carries. MakeField
 * builds one field of the class matching the declared kind, names it and applies any display mask;
 * DeclareFields names the dataset and hands it each built field, as calculated or data by the
 * declaration's origin.
 */
#include "app/dataset_fields.h"

namespace nota {

using schema::FieldKind;
using schema::FieldOrigin;

std::unique_ptr<TField> MakeField(const schema::FieldDecl& f) {
    std::unique_ptr<TField> field;
    switch (f.kind) {
        case FieldKind::Integer:
            // Integer declarations split on auto_increment: an auto-increment column gets
            // TAutoIncField, any other TIntegerField.
            if (f.auto_increment)
                field = std::make_unique<TAutoIncField>();
            else
                field = std::make_unique<TIntegerField>();
            break;
        case FieldKind::Smallint: field = std::make_unique<TSmallintField>(); break;
        case FieldKind::Word: field = std::make_unique<TWordField>(); break;
        case FieldKind::Float: field = std::make_unique<TFloatField>(); break;
        case FieldKind::Currency: field = std::make_unique<TCurrencyField>(); break;
        // String is the only kind built with the declared size.
        case FieldKind::String: field = std::make_unique<TStringField>(f.size); break;
        case FieldKind::Date: field = std::make_unique<TDateField>(); break;
        case FieldKind::DateTime: field = std::make_unique<TDateTimeField>(); break;
        case FieldKind::Memo: field = std::make_unique<TMemoField>(); break;
        case FieldKind::Blob: field = std::make_unique<TBlobField>(); break;
    }
    field->SetFieldName(std::string(f.name));
    // An empty display_format leaves the field's own format as it is.
    if (!f.display_format.empty()) field->SetDisplayFormat(std::string(f.display_format));
    return field;
}

void DeclareFields(TDataSet& ds, const schema::DatasetDecl& decl) {
    ds.Name = std::string(decl.dataset);
    for (const schema::FieldDecl& f : decl.fields)
        ds.DeclareField(MakeField(f), f.origin == FieldOrigin::Calculated ? fkCalculated : fkData);
}

}  // namespace nota
