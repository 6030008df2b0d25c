// Fixtures a benchmark program keeps for its whole run. main() releases
// them when the benchmarks are done, before the application object: a
// store must close its connection while Qt SQL's global state still exists,
// which a static destroyed at exit would outlive.
#pragma once

#include <memory>
#include <vector>

namespace BenchFixture {

inline std::vector<std::shared_ptr<void>>& held()
{
    static std::vector<std::shared_ptr<void>> all;
    return all;
}

// Holds `value` (a store, a fixture's owner, a map of them) until the run
// ends; the reference stays good until then.
template <typename T>
T& keep(T value)
{
    auto kept = std::make_shared<T>(std::move(value));
    held().push_back(kept);
    return *kept;
}

// The last kept goes first.
inline void releaseAll()
{
    auto& all = held();
    while (!all.empty())
        all.pop_back();
}

} // namespace BenchFixture
