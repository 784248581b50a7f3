// The base of the program's non-visual components: a name, a tag, and an
// owner that frees the components it owns when it is freed itself. A
// component made without an owner belongs to whoever created it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nota {

class TComponentBase;

// The plain "something happened" event: (Sender).
using TNotifyEvent = std::function<void(TComponentBase* Sender)>;

class TComponentBase {
public:
    explicit TComponentBase(TComponentBase* owner = nullptr);
    // Frees the owned components, the last made first, then leaves the
    // owner's list.
    virtual ~TComponentBase();

    TComponentBase(const TComponentBase&) = delete;
    TComponentBase& operator=(const TComponentBase&) = delete;

    TComponentBase* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponentBase* Components(int index) const { return components_.at(static_cast<size_t>(index)); }

    std::string Name;
    intptr_t Tag = 0;

private:
    TComponentBase* owner_;
    std::vector<TComponentBase*> components_;
};

}  // namespace nota
