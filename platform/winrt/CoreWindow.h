#pragma once
// The application window's core: its bounds and the pointer cursor it shows. There is one per process; it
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

struct Rect {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

class CoreWindow {
public:
    static constexpr double DefaultWidth = 1280;
    static constexpr double DefaultHeight = 720;

    // The process's window.
    static CoreWindow& Current();

    CoreCursor PointerCursor() const;
    void PointerCursor(CoreCursor cursor);
    // Every cursor set since the last reset, in order.
    std::vector<CoreCursor> CursorHistory() const;

    Rect Bounds() const;
    void Bounds(Rect bounds);

    // The arrow cursor, the default bounds and an empty history.
    void ResetForTesting();

private:
    CoreWindow() = default;
    mutable std::mutex mutex_;
    CoreCursor cursor_;
    std::vector<CoreCursor> history_;
    Rect bounds_{0, 0, DefaultWidth, DefaultHeight};
};

}  // namespace Velmo::Platform::WinRT
