/*
 * Checks how TComponent frees what it owns. Tracked is a subclass that appends its name to a
 * shared log when destroyed, so the log records the order of destruction. One test destroys an
 * owner holding three components, one of which owns a fourth. The other deletes one component
 * directly and expects it to be gone from its owner's list.
 */
#include "base/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cpugauge::TComponent;

namespace {

class Tracked : public TComponent {
public:
    Tracked(TComponent *owner, std::string name, std::vector<std::string> &log)
        : TComponent(owner), name_(std::move(name)), log_(log)
    {}
    ~Tracked() override { log_.push_back(name_); }

private:
    std::string name_;
    // A reference, so the vector must outlive every Tracked. Both tests declare it before the
    // owner, so it is still alive when the owner frees its components.
    std::vector<std::string> &log_;
};

} // namespace

// A component's own destructor runs before it frees what it owns.
TEST(Component, OwnerFreesWhatItOwnsLastCreatedFirst)
{
    std::vector<std::string> freed;
    {
        TComponent form;
        new Tracked(&form, "CPU_Speed", freed);
        auto *cpu = new Tracked(&form, "CPU32", freed);
        new Tracked(cpu, "inner", freed);
        new Tracked(&form, "WHETSTONE", freed);
        // Only direct children count: "inner" belongs to CPU32, so the form holds 3.
        EXPECT_EQ(form.ComponentCount(), 3u);
        EXPECT_EQ(cpu->Owner(), &form);
    }
    // Tracked's destructor body logs before the base destructor frees its children, so "inner"
    // comes right after "CPU32".
    EXPECT_EQ(freed, (std::vector<std::string>{"WHETSTONE", "CPU32", "inner", "CPU_Speed"}));
}

TEST(Component, FreedComponentLeavesItsOwner)
{
    std::vector<std::string> freed;
    TComponent form;
    auto *first = new Tracked(&form, "first", freed);
    auto *second = new Tracked(&form, "second", freed);
    delete first;
    ASSERT_EQ(form.ComponentCount(), 1u);
    EXPECT_EQ(form.Components(0), second);
    EXPECT_EQ(freed, std::vector<std::string>{"first"});
}
