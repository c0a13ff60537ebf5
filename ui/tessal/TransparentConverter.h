#pragma once
// The value converter the library's markup names: Convert gives the colour with alpha 0, ConvertBack with
// alpha 255; a value that is not a colour is an error. It is the library's one type known to markup.
#include "platform/xaml/Resources.h"

namespace QX::ReactNativeTessal::Utils::Converters {

namespace Xaml = ::Velmo::Platform::Xaml;

class TransparentConverter final : public Xaml::IValueConverter {
public:
    static constexpr std::string_view StaticTypeName = "QX.ReactNativeTessal.Utils.Converters.TransparentConverter";
    std::string_view TypeName() const override { return StaticTypeName; }
    Xaml::ObjectPtr Convert(const Xaml::ObjectPtr& value, std::string_view targetType, const Xaml::ObjectPtr& parameter,
                            std::string_view language) override;
    Xaml::ObjectPtr ConvertBack(const Xaml::ObjectPtr& value, std::string_view targetType,
                                const Xaml::ObjectPtr& parameter, std::string_view language) override;

    // Makes the converter known to the markup reader (once).
    static void RegisterType();
};

}  // namespace QX::ReactNativeTessal::Utils::Converters
