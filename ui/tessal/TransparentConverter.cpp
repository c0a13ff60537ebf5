/*
 * Both conversion directions share one helper that unboxes the colour, changes only its alpha and
 * boxes a new object, so the value passed in stays as it was.
 */
#include "ui/tessal/TransparentConverter.h"

#include <mutex>
#include <stdexcept>

#include "platform/xaml/Markup.h"

namespace QX::ReactNativeTessal::Utils::Converters {

namespace {
Xaml::ObjectPtr WithAlpha(const Xaml::ObjectPtr& value, std::uint8_t alpha) {
    auto* boxed = dynamic_cast<const Xaml::Boxed<Xaml::Color>*>(value.get());
    // A null value ends here too, because the cast of a null pointer gives null.
    if (!boxed) throw std::invalid_argument("The value to convert is not a colour.");
    auto c = boxed->Value();
    c.A = alpha;
    return Xaml::Box(c, "Color");
}
}  // namespace

Xaml::ObjectPtr TransparentConverter::Convert(const Xaml::ObjectPtr& value, std::string_view, const Xaml::ObjectPtr&,
                                              std::string_view) {
    return WithAlpha(value, 0);
}

Xaml::ObjectPtr TransparentConverter::ConvertBack(const Xaml::ObjectPtr& value, std::string_view,
                                                  const Xaml::ObjectPtr&, std::string_view) {
    // The earlier alpha is not remembered: #80FF0000 converts to #00FF0000 and comes back as
    // #FFFF0000.
    return WithAlpha(value, 255);
}

void TransparentConverter::RegisterType() {
    static std::once_flag once;
    // Repeated or concurrent calls register once; if Register throws, the next call tries again.
    std::call_once(once, [] {
        Xaml::XamlTypeRegistry::Register(Xaml::XamlTypeInfo{std::string(StaticTypeName), "",
                                                            [] { return std::make_shared<TransparentConverter>(); }});
    });
}

}  // namespace QX::ReactNativeTessal::Utils::Converters
