/*
 * Each component is kept in a list by its owner. Destroying an owner first deletes the components
 * it owns, newest first, then takes itself out of its own owner's list.
 */
#include "base/Component.h"

#include <algorithm>

namespace cpugauge {

TComponent::TComponent(TComponent *owner) : owner_(owner)
{
    // Registration means the owner will delete this object, so an owned component must come from
    // new.
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    while (!components_.empty())
        delete components_.back(); // its destructor removes it from our list
    if (owner_) {
        auto &siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

} // namespace cpugauge
