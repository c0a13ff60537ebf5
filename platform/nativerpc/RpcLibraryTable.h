#pragma once
// What every client-library table (NativeRpcLibrary.h, hotkey/HotKeyRpcLibrary.h) has besides its
// functions: why its library did not load, and the process-wide table of its type, which is also the test
// seam of everything that calls the library. A table derives from RpcLibraryTable<itself> and has
// `static Table Load(const std::string& path)` and `static std::string DefaultPath()`.
#include <memory>
#include <mutex>
#include <string>

namespace Velmo::Platform::NativeRpc {

template <class Table>
struct RpcLibraryTable {
    // Empty when the library is loaded; otherwise why it is not (the path and the loader's reason).
    std::string Error;
    bool Loaded() const { return Error.empty(); }

    // The table calls go through: the replacement a test installed, else the library at
    // Table::DefaultPath(), loaded on first use.
    static std::shared_ptr<const Table> Default() {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (state.replacement) return state.replacement;
        if (!state.loaded) state.loaded = std::make_shared<const Table>(Table::Load(Table::DefaultPath()));
        return state.loaded;
    }

    // Installs a replacement (null restores the loaded library); returns the replacement it displaces
    // (null when none was installed).
    static std::shared_ptr<const Table> SetDefault(std::shared_ptr<const Table> table) {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        auto previous = std::move(state.replacement);
        state.replacement = std::move(table);
        return previous;
    }

    // Installs a replacement for the life of the object.
    class ScopedOverride {
    public:
        explicit ScopedOverride(Table table) : previous_(SetDefault(std::make_shared<const Table>(std::move(table)))) {}
        ~ScopedOverride() { SetDefault(std::move(previous_)); }
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::shared_ptr<const Table> previous_;
    };

private:
    struct DefaultState {
        std::mutex mutex;
        std::shared_ptr<const Table> loaded;
        std::shared_ptr<const Table> replacement;
    };

    static DefaultState& State() {
        static auto* state = new DefaultState;  // never destroyed: calls may come during exit
        return *state;
    }
};

}  // namespace Velmo::Platform::NativeRpc
