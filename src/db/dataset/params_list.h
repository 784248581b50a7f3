// A dataset's parameters: the names its statement text uses, in order of
// appearance, each with a data type and a value. Rebuilding the list from a
// new text keeps the values of the names that survive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/wire/params.h"

namespace nota {

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TDbParam& operator[](int index) { return items_[index]; }
    const TDbParam& operator[](int index) const { return items_[index]; }
    std::vector<TDbParam>::iterator begin() { return items_.begin(); }
    std::vector<TDbParam>::iterator end() { return items_.end(); }
    std::vector<TDbParam>::const_iterator begin() const { return items_.begin(); }
    std::vector<TDbParam>::const_iterator end() const { return items_.end(); }

    // Case-insensitive; nullptr when there is no such parameter.
    TDbParam* FindParam(std::string_view name);
    const TDbParam* FindParam(std::string_view name) const;
    // Raises EDatabaseError "Parameter '%s' not found" (named after `owner`).
    TDbParam& ParamByName(std::string_view name, std::string_view owner = {});

    // One parameter per distinct name of `names` (the first spelling wins),
    // in order; parameters of names already present keep type and value.
    void Rebuild(const std::vector<std::string>& names);
    TDbParam& Add(std::string name);
    void Clear() { items_.clear(); }

    // The values for the statement's placeholders: one entry per name of
    // `names` (a name used twice gets its value twice), NULL for a name
    // without a parameter.
    TDbParams ForPlaceholders(const std::vector<std::string>& names) const;

private:
    std::vector<TDbParam> items_;
};

}  // namespace nota
