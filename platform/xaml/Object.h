#pragma once
// The root of every object the element tree holds: elements, brushes, styles, templates, dictionaries and
// boxed values. Each object has a process-unique reference number (its "ref" in tree descriptions).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Velmo::Platform::Xaml {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() : ref_(NextRef()) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The platform's type name ("Button", "SolidColorBrush").
    virtual std::string_view TypeName() const = 0;
    std::uint64_t Ref() const { return ref_; }

    template <class T>
    std::shared_ptr<T> SharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    static std::uint64_t NextRef() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t ref_;
};

using ObjectPtr = std::shared_ptr<Object>;

// A value held where an object is expected (a resource, a content, a setter value).
template <class T>
class Boxed final : public Object {
public:
    explicit Boxed(T value, std::string_view typeName) : value_(std::move(value)), typeName_(typeName) {}
    std::string_view TypeName() const override { return typeName_; }
    const T& Value() const { return value_; }

private:
    T value_;
    std::string_view typeName_;
};

template <class T>
ObjectPtr Box(T value, std::string_view typeName) {
    return std::make_shared<Boxed<T>>(std::move(value), typeName);
}

inline ObjectPtr BoxString(std::string text) { return Box(std::move(text), "String"); }

// The text of a boxed string, or nothing.
inline const std::string* UnboxString(const ObjectPtr& o) {
    auto* b = dynamic_cast<const Boxed<std::string>*>(o.get());
    return b ? &b->Value() : nullptr;
}

}  // namespace Velmo::Platform::Xaml
