/*
 * Holds the process's single window object, whose current cursor and cursor history are read and
 * changed under one mutex, so the two stay in step.
 */
#include "platform/winrt/CoreWindow.h"

namespace Velmo::Platform::WinRT {

const char* CoreCursorTypeName(CoreCursorType type) {
    // Indexed by the enum's value, so the order must follow CoreCursorType: 13 gives "Wait".
    static constexpr const char* names[] = {"Arrow",          "Cross",
                                            "Custom",         "Hand",
                                            "Help",           "IBeam",
                                            "SizeAll",        "SizeNortheastSouthwest",
                                            "SizeNorthSouth", "SizeNorthwestSoutheast",
                                            "SizeWestEast",   "UniversalNo",
                                            "UpArrow",        "Wait"};
    auto i = static_cast<std::int32_t>(type);
    return i >= 0 && i < 14 ? names[i] : "Unknown";
}

CoreWindow& CoreWindow::Current() {
    // Allocated and never destroyed, so it stays usable during process exit.
    static CoreWindow* window = new CoreWindow();
    return *window;
}

CoreCursor CoreWindow::PointerCursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

void CoreWindow::PointerCursor(CoreCursor cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
    // Setting the same cursor twice adds two entries.
    history_.push_back(cursor);
}

std::vector<CoreCursor> CoreWindow::CursorHistory() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void CoreWindow::ResetForTesting() {
    std::lock_guard lock(mutex_);
    cursor_ = CoreCursor{};
    history_.clear();
}

}  // namespace Velmo::Platform::WinRT
