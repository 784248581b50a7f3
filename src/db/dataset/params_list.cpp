/*
 * Holds a dataset's parameters in a vector and finds them by name without regard to case. Rebuild
 * replaces the list from the names of a new text, and ForPlaceholders turns the list into one
 * value per placeholder for sending.
 */
#include "db/dataset/params_list.h"

#include "core/text.h"
#include "db/dataset/dataset_error.h"

namespace nota {

TDbParam* TParams::FindParam(std::string_view name) {
    for (auto& p : items_) {
        if (AnsiSameText(p.Name, name)) return &p;
    }
    return nullptr;
}

const TDbParam* TParams::FindParam(std::string_view name) const {
    for (const auto& p : items_) {
        if (AnsiSameText(p.Name, name)) return &p;
    }
    return nullptr;
}

TDbParam& TParams::ParamByName(std::string_view name, std::string_view owner) {
    TDbParam* p = FindParam(name);
    if (!p) DatabaseError(FormatMessage(dbmsg::ParamNotFound, name), owner);
    return *p;
}

// Add appends without checking for a name already present. Like any vector element, the returned
// reference stays valid only until the vector grows.
TDbParam& TParams::Add(std::string name) {
    TDbParam p;
    p.Name = std::move(name);
    items_.push_back(std::move(p));
    return items_.back();
}

// Given names ["a", "B", "b"] where an old "b" holds 5, the result is "a" with a new parameter and
// "B" holding 5. The later "b" is dropped as a duplicate.
void TParams::Rebuild(const std::vector<std::string>& names) {
    std::vector<TDbParam> rebuilt;
    for (const std::string& name : names) {
        bool seen = false;
        for (const auto& p : rebuilt) seen = seen || AnsiSameText(p.Name, name);
        if (seen) continue;
        if (const TDbParam* old = FindParam(name)) {
            TDbParam kept = *old;
            // The kept parameter takes the new text's spelling of the name.
            kept.Name = name;
            rebuilt.push_back(std::move(kept));
        } else {
            TDbParam p;
            p.Name = name;
            rebuilt.push_back(std::move(p));
        }
    }
    items_ = std::move(rebuilt);
}

// Given names ["x", "y", "x"] where only x exists, the result is x, NULL named y, then x again.
TDbParams TParams::ForPlaceholders(const std::vector<std::string>& names) const {
    TDbParams out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        if (const TDbParam* p = FindParam(name)) {
            out.push_back(*p);
        } else {
            TDbParam missing;
            missing.Name = name;
            missing.Value = TVariant::Null();
            out.push_back(std::move(missing));
        }
    }
    return out;
}

}  // namespace nota
