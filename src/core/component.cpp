#include "core/component.h"

#include <algorithm>

namespace nota {

TComponentBase::TComponentBase(TComponentBase* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponentBase::~TComponentBase() {
    // Children leave the list themselves as they go, so take them from the
    // back one at a time.
    while (!components_.empty()) delete components_.back();
    if (owner_ != nullptr) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

}  // namespace nota
