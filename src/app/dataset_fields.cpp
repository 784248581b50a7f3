#include "app/dataset_fields.h"

namespace nota {

using schema::FieldKind;
using schema::FieldOrigin;

std::unique_ptr<TField> MakeField(const schema::FieldDecl& f) {
    std::unique_ptr<TField> field;
    switch (f.kind) {
        case FieldKind::kInteger:
            if (f.auto_increment) field = std::make_unique<TAutoIncField>();
            else field = std::make_unique<TIntegerField>();
            break;
        case FieldKind::kSmallint: field = std::make_unique<TSmallintField>(); break;
        case FieldKind::kWord: field = std::make_unique<TWordField>(); break;
        case FieldKind::kFloat: field = std::make_unique<TFloatField>(); break;
        case FieldKind::kCurrency: field = std::make_unique<TCurrencyField>(); break;
        case FieldKind::kString: field = std::make_unique<TStringField>(f.size); break;
        case FieldKind::kDate: field = std::make_unique<TDateField>(); break;
        case FieldKind::kDateTime: field = std::make_unique<TDateTimeField>(); break;
        case FieldKind::kMemo: field = std::make_unique<TMemoField>(); break;
        case FieldKind::kBlob: field = std::make_unique<TBlobField>(); break;
    }
    field->SetFieldName(std::string(f.name));
    if (!f.display_format.empty()) field->SetDisplayFormat(std::string(f.display_format));
    return field;
}

void DeclareFields(TDataSet& ds, const schema::DatasetDecl& decl) {
    ds.Name = std::string(decl.dataset);
    for (const schema::FieldDecl& f : decl.fields)
        ds.DeclareField(MakeField(f), f.origin == FieldOrigin::kCalculated ? fkCalculated : fkData);
}

}  // namespace nota
