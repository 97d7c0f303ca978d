#pragma once

#include <cstddef>
#include <vector>

namespace cpugauge {

// Base of the measuring components: an owner frees what it owns, last created first.
class TComponent {
public:
    explicit TComponent(TComponent *owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return owner_; }
    std::size_t ComponentCount() const { return components_.size(); }
    TComponent *Components(std::size_t index) const { return components_.at(index); }

private:
    TComponent *owner_;
    std::vector<TComponent *> components_;
};

} // namespace cpugauge
