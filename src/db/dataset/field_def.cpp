/*
 * Builds the column definitions in order and looks them up by name without regard to case.
 */
#include "db/dataset/field_def.h"

#include "core/text.h"

namespace nota {

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    TFieldDef def;
    def.ActualName = name;
    def.Name = std::move(name);
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    // FieldNo is 1-based from the position, so the third Add gets 3.
    def.FieldNo = static_cast<int>(defs_.size()) + 1;
    defs_.push_back(std::move(def));
    return defs_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < defs_.size(); ++i) {
        // The first match wins, so a duplicate name is only ever found at its first position.
        if (AnsiSameText(defs_[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[i];
}

}  // namespace nota
