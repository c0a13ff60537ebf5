#pragma once
// The application window's core: the pointer cursor it shows. There is one per process; it
// exists whether or not the application host runs, so that views shown by any code can reach it. The
// cursor's changes are kept in order, so a test can see a cursor that was shown only for a moment.
#include <cstdint>
#include <mutex>
#include <vector>

namespace Velmo::Platform::WinRT {

enum class CoreCursorType : std::int32_t {
    Arrow = 0,
    Cross = 1,
    Custom = 2,
    Hand = 3,
    Help = 4,
    IBeam = 5,
    SizeAll = 6,
    SizeNortheastSouthwest = 7,
    SizeNorthSouth = 8,
    SizeNorthwestSoutheast = 9,
    SizeWestEast = 10,
    UniversalNo = 11,
    UpArrow = 12,
    Wait = 13,
};
// The member's name ("Wait"), or its number.
const char* CoreCursorTypeName(CoreCursorType type);

struct CoreCursor {
    CoreCursorType Type = CoreCursorType::Arrow;
    std::uint32_t Id = 0;
    bool operator==(const CoreCursor&) const = default;
};

class CoreWindow {
public:
    // The process's window.
    static CoreWindow& Current();

    CoreCursor PointerCursor() const;
    void PointerCursor(CoreCursor cursor);
    // Every cursor set since the last reset, in order.
    std::vector<CoreCursor> CursorHistory() const;

    // The arrow cursor and an empty history.
    void ResetForTesting();

private:
    CoreWindow() = default;
    mutable std::mutex mutex_;
    CoreCursor cursor_;
    std::vector<CoreCursor> history_;
};

}  // namespace Velmo::Platform::WinRT
